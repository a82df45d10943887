/*
 * Runs health-check shell commands one at a time through /bin/sh -c and reduces each to a
 * CheckResult. Each check is spawned in its own process group, then polled with waitpid between
 * calls to WaitUntil, which wakes for the child's end, the check deadline, the next systemd ping
 * or a stop signal. Keep-alive pings are sent from inside that loop. A timeout or a stop kills the
 * whole group and reaps the child before returning.
 */
#include "tools/watchdogd/checks.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "tools/watchdogd/events.h"

extern char** environ;

namespace eapi_watchdogd {

namespace {

constexpr const char* kShell = "/bin/sh";

// Turns a waitpid status into the detail text: exit code 2 gives "exit status 2", and a SIGSEGV
// death gives "killed by SIGSEGV". A signal without an abbreviation falls back to its number.
std::string StatusText(int status) {
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        const char* name = sigabbrev_np(WTERMSIG(status));
        return std::string("killed by ") +
               (name != nullptr ? std::string("SIG") + name : std::to_string(WTERMSIG(status)));
    }
    return "status " + std::to_string(status);
}

// The check in a process group of its own, so that a timeout ends everything it started;
// standard input from /dev/null, output to the daemon's (the journal under systemd).
pid_t SpawnCheck(const std::string& command, int* error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 makes the child's process group id equal to its pid, which is what lets KillCheck
    // signal -pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    ResetSignalsForChild(&attributes);
    std::string shell = kShell;
    std::string dashC = "-c";
    std::string text = command;
    // posix_spawn takes non-const char* arguments, hence the writable copies above.
    char* argv[] = {shell.data(), dashC.data(), text.data(), nullptr};
    pid_t pid = 0;
    *error = posix_spawn(&pid, kShell, &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // On failure, error holds posix_spawn's error number, which the caller puts in the message.
    return *error == 0 ? pid : -1;
}

void KillCheck(pid_t pid) {
    kill(-pid, SIGKILL);
    int status = 0;
    // Reaping after the kill leaves no zombie behind.
    waitpid(pid, &status, 0);
}

CheckResult RunCheck(const std::string& command, std::chrono::milliseconds timeout,
                     Notifier& notifier) {
    CheckResult result;
    result.command = command;
    int error = 0;
    const pid_t pid = SpawnCheck(command, &error);
    if (pid < 0) {
        result.outcome = CheckResult::kFailed;
        result.detail = std::string("could not be started: ") + std::strerror(error);
        return result;
    }
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            result.outcome = passed ? CheckResult::kPassed : CheckResult::kFailed;
            result.detail = StatusText(status);
            return result;
        }
        if (Clock::now() >= deadline) {
            KillCheck(pid);
            result.outcome = CheckResult::kTimedOut;
            result.detail = "took longer than " + std::to_string(timeout.count()) + " ms";
            return result;
        }
        // Any wake other than a stop goes back to the top, where waitpid notices an ended child
        // and the deadline check notices a passed deadline.
        const Wake wake = WaitUntil(std::min(deadline, notifier.NextPing()));
        notifier.PingIfDue();
        if (wake == Wake::kStop) {
            KillCheck(pid);
            result.outcome = CheckResult::kStopped;
            result.detail = std::string("interrupted by ") + StopSignalName();
            return result;
        }
    }
}

}  // namespace

CheckResult RunChecks(const std::vector<std::string>& commands, std::chrono::milliseconds timeout,
                      Notifier& notifier) {
    for (const std::string& command : commands) {
        CheckResult result = RunCheck(command, timeout, notifier);
        if (result.outcome != CheckResult::kPassed) {
            return result;
        }
    }
    // When all checks passed, or there were none, the result is a default one: kPassed with an
    // empty command.
    return {};
}

}  // namespace eapi_watchdogd
