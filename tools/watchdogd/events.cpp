/*
 * Keeps the daemon's stop signals and SIGCHLD blocked and takes them synchronously with
 * sigtimedwait, remembering which stop signal arrived so that StopSignalName can report it.
 * BlockSignals must run before any wait. ResetSignalsForChild undoes both the blocking and the
 * ignored SIGPIPE for spawned checks.
 */
#include "tools/watchdogd/events.h"

#include <signal.h>

#include <cerrno>
#include <ctime>

namespace eapi_watchdogd {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

struct SignalState {
    int stopSignal = 0;
};

// Process-wide: which stop signal arrived.
SignalState& Signals() {
    static SignalState state;
    return state;
}

sigset_t WaitedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : kStopSignals) {
        sigaddset(&set, number);
    }
    sigaddset(&set, SIGCHLD);
    return set;
}

}  // namespace

void BlockSignals() {
    const sigset_t set = WaitedSignals();
    sigprocmask(SIG_BLOCK, &set, nullptr);
    // A closed stderr must not end the daemon with the watchdog in an unknown state.
    signal(SIGPIPE, SIG_IGN);
}

// A blocked mask and an ignored disposition both survive exec, so without this a check would start
// with SIGTERM blocked and SIGPIPE ignored.
void ResetSignalsForChild(posix_spawnattr_t* attributes) {
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(attributes, &none);
    sigset_t defaults = WaitedSignals();
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(attributes, &defaults);
}

Wake WaitUntil(Clock::time_point deadline) {
    const sigset_t set = WaitedSignals();
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            return Wake::kDeadline;
        }
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
        timespec timeout{};
        timeout.tv_sec = static_cast<time_t>(left.count() / 1000000000);
        // Splits the remaining time into seconds and nanoseconds, e.g. 1.5 s gives tv_sec 1 and
        // tv_nsec 500000000.
        timeout.tv_nsec = static_cast<long>(left.count() % 1000000000);
        const int number = sigtimedwait(&set, nullptr, &timeout);
        if (number == SIGCHLD) {
            return Wake::kChild;
        }
        if (number > 0) {
            Signals().stopSignal = number;
            return Wake::kStop;
        }
        // EAGAIN means the timeout ran out, and the loop then returns kDeadline at the top. Any
        // other error ends the wait as a deadline.
        if (errno != EINTR && errno != EAGAIN) {
            return Wake::kDeadline;
        }
    }
}

const char* StopSignalName() {
    switch (Signals().stopSignal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

}  // namespace eapi_watchdogd
