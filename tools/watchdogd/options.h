// eapi-watchdogd's settings and the rules that keep a healthy system from being reset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eapi_watchdogd {

struct Options {
    uint32_t timeoutMs = 60000;       // the board resets this long after the last trigger
    uint32_t intervalMs = 0;          // time between triggers; 0: a third of the timeout
    bool noWayOut = false;            // a clean stop leaves the watchdog running
    std::vector<std::string> checks;  // shell commands that must succeed before each trigger
    uint32_t checkTimeoutMs = 10000;  // a check that takes longer has failed
};

// The watchdogs count whole seconds; a shorter timeout would be rounded to no time at all.
inline constexpr uint32_t kMinTimeoutMs = 1000;
inline constexpr uint32_t kMinIntervalMs = 10;

// Fills in the default interval and returns what is wrong with the settings, or "" when they
// hold: between two triggers lie the interval and every check at its longest, which must be
// less than the timeout.
std::string Validate(Options* options);

// Refuses a timeout above the watchdog's longest (from EApiWDogGetCap); "" when it fits.
std::string CheckAgainstCaps(const Options& options, uint32_t maxResetTimeoutMs);

}  // namespace eapi_watchdogd
