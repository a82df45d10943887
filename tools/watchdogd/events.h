// The daemon's one way to wait: until a deadline, a stop signal (SIGTERM, SIGINT, SIGHUP) or
// the end of a child process. The signals stay blocked and are taken with sigtimedwait, so
// none of them interrupts a library call halfway.
#pragma once

#include <spawn.h>

#include <chrono>

namespace eapi_watchdogd {

using Clock = std::chrono::steady_clock;

enum class Wake {
    kDeadline,
    kStop,
    kChild,
};

// Blocks the signals the daemon waits for; call before anything else starts.
void BlockSignals();

// The signal mask a child process starts with: nothing blocked, default actions.
void ResetSignalsForChild(posix_spawnattr_t* attributes);

Wake WaitUntil(Clock::time_point deadline);

// The signal that asked the daemon to stop ("SIGTERM"), once one has.
const char* StopSignalName();

}  // namespace eapi_watchdogd
