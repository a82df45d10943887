// The health checks run before each trigger: each a shell command that must end with exit
// status 0 within its time. A check that takes longer is killed with its process group.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tools/watchdogd/notifier.h"

namespace eapi_watchdogd {

struct CheckResult {
    enum Outcome {
        kPassed,
        kFailed,    // ended with another status, or could not be started
        kTimedOut,  // still running at its deadline
        kStopped,   // the daemon was asked to stop meanwhile
    } outcome = kPassed;
    std::string command;  // the check it is about, when not kPassed
    std::string detail;   // "exit status 1", "killed by SIGSEGV", "took longer than 300 ms"
};

// Runs the checks one after the other until one does not pass. systemd's keep-alive pings
// go on while a check runs.
CheckResult RunChecks(const std::vector<std::string>& commands, std::chrono::milliseconds timeout,
                      Notifier& notifier);

}  // namespace eapi_watchdogd
