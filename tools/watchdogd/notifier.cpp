/*
 * Wraps sd_notify. The constructor reads WatchdogSec= and, when it is set, schedules pings at half
 * the period, the first one due at once. Otherwise nextPing_ stays at its maximum and PingIfDue
 * never sends.
 */
#include "tools/watchdogd/notifier.h"

#include <systemd/sd-daemon.h>

#include <cstdint>

namespace eapi_watchdogd {

Notifier::Notifier() {
    uint64_t watchdogUsec = 0;
    if (sd_watchdog_enabled(0, &watchdogUsec) > 0 && watchdogUsec > 0) {
        pingEvery_ = std::chrono::duration_cast<Clock::duration>(
            std::chrono::microseconds(watchdogUsec / 2));
        nextPing_ = Clock::now();
    }
}

void Notifier::Ready(const std::string& status) {
    sd_notifyf(0, "READY=1\nSTATUS=%s", status.c_str());
    PingIfDue();
}

void Notifier::Status(const std::string& status) {
    sd_notifyf(0, "STATUS=%s", status.c_str());
}

void Notifier::Stopping(const std::string& status) {
    sd_notifyf(0, "STOPPING=1\nSTATUS=%s", status.c_str());
}

void Notifier::PingIfDue() {
    const Clock::time_point now = Clock::now();
    if (now < nextPing_) {
        return;
    }
    sd_notify(0, "WATCHDOG=1");
    // The next ping is counted from this send, e.g. WatchdogSec=10s gives a ping every 5 s.
    nextPing_ = now + pingEvery_;
}

}  // namespace eapi_watchdogd
