/*
 * Checks the command-line timing options before the watchdog is touched and fills in the default
 * interval. Each function returns an empty string when the options are acceptable and a message
 * for the user otherwise.
 */
#include "tools/watchdogd/options.h"

namespace eapi_watchdogd {

namespace {

constexpr uint32_t kDefaultIntervalDivisor = 3;

std::string Ms(uint64_t ms) {
    return std::to_string(ms) + " ms";
}

}  // namespace

std::string Validate(Options* options) {
    if (options->timeoutMs < kMinTimeoutMs) {
        return "--timeout " + Ms(options->timeoutMs) + " is too short: the watchdog counts whole " +
               "seconds, give at least " + Ms(kMinTimeoutMs);
    }
    if (options->intervalMs == 0) {
        // The default is filled in before the minimum check, so a default that comes out too short
        // is refused too, e.g. a 3000 ms timeout gives a 1000 ms interval.
        options->intervalMs = options->timeoutMs / kDefaultIntervalDivisor;
    }
    if (options->intervalMs < kMinIntervalMs) {
        return "--interval " + Ms(options->intervalMs) + " is too short (at least " +
               Ms(kMinIntervalMs) + ")";
    }
    if (options->checkTimeoutMs == 0) {
        return "--check-timeout must be at least 1 ms";
    }
    // The worst gap between triggers is the interval plus every check running to its timeout, e.g.
    // 1000 + 2 × 300 = 1600 ms, and it must stay below the timeout. The 64-bit product keeps many
    // long checks from wrapping.
    const uint64_t longest = options->intervalMs + static_cast<uint64_t>(options->checks.size()) *
                                                       options->checkTimeoutMs;
    if (longest >= options->timeoutMs) {
        std::string what = "--interval " + Ms(options->intervalMs);
        if (!options->checks.empty()) {
            what += " and " + std::to_string(options->checks.size()) + " check(s) of up to " +
                    Ms(options->checkTimeoutMs) + " each";
        }
        return what + " leave up to " + Ms(longest) +
               " between triggers, not less than --timeout " + Ms(options->timeoutMs) +
               ": the board would reset while all is well" +
               (options->checks.empty() ? "" : "; shorten --interval or --check-timeout");
    }
    return "";
}

std::string CheckAgainstCaps(const Options& options, uint32_t maxResetTimeoutMs) {
    if (options.timeoutMs > maxResetTimeoutMs) {
        return "--timeout " + Ms(options.timeoutMs) + " is more than the watchdog takes (" +
               Ms(maxResetTimeoutMs) + ")";
    }
    return "";
}

}  // namespace eapi_watchdogd
