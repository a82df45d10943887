// What the daemon tells systemd: readiness, its status line, that it is stopping, and the
// keep-alive pings when the unit sets WatchdogSec= (twice per period, as systemd advises).
// Outside systemd (no NOTIFY_SOCKET) every message is dropped.
#pragma once

#include <string>

#include "tools/watchdogd/events.h"

namespace eapi_watchdogd {

class Notifier {
  public:
    Notifier();

    void Ready(const std::string& status);
    void Status(const std::string& status);
    void Stopping(const std::string& status);

    // When the next keep-alive ping is due; far in the future when systemd wants none.
    Clock::time_point NextPing() const { return nextPing_; }
    // Sends the ping when it is due.
    void PingIfDue();

  private:
    Clock::duration pingEvery_{};
    Clock::time_point nextPing_ = Clock::time_point::max();
};

}  // namespace eapi_watchdogd
