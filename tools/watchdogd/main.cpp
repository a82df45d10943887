// eapi-watchdogd: keeps the board's hardware watchdog alive while the system is healthy. It
// starts the watchdog, triggers it at a fraction of its timeout after the health checks
// passed, stops triggering when one fails (so the board resets as a hung system's would),
// and stops the watchdog on SIGTERM or SIGINT unless it runs with --no-way-out. Under
// systemd it reports readiness and its status, and sends keep-alive pings when the unit
// sets WatchdogSec=. It uses the library's public EApi functions only.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "include/EApi.h"
#include "tools/eapi/status_names.h"
#include "tools/watchdogd/checks.h"
#include "tools/watchdogd/events.h"
#include "tools/watchdogd/notifier.h"
#include "tools/watchdogd/options.h"

namespace eapi_watchdogd {

namespace {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailed = 1,   // an EApi function failed; stderr names it and its status
    kExitUsage = 2,    // bad arguments, refused before the watchdog was touched
    kExitNoBoard = 3,  // the library could not be initialised
};

// The library's mark of a value that no source has filled in.
constexpr uint32_t kNoValue = 0xFFFFFFFF;

constexpr const char* kFooter = R"(Exit status:
  0  stopped by SIGTERM, SIGINT or SIGHUP (the watchdog stopped, or left running with
     --no-way-out)
  1  an EApi function failed; stderr names it and its status
  2  bad arguments, refused before the watchdog was touched
  3  the library could not be initialised (no board device)

Environment:
  EAPI_ROOT      the system root with the board's registry and drivers (default /var/lib/eapi)
  EAPI_DEBUG     set to 1 for the library's and the drivers' debug lines on stderr
  NOTIFY_SOCKET  set by systemd (Type=notify): readiness, status and keep-alive pings

See eapi-watchdogd(1).)";

void Log(const std::string& line) {
    std::fprintf(stderr, "eapi-watchdogd: %s\n", line.c_str());
    std::fflush(stderr);
}

std::string Failure(const char* function, uint32_t status) {
    return std::string(function) + " failed: " + eapi_cli::DescribeStatus(status);
}

// The boot counter, when the board has one.
std::optional<uint32_t> ReadBootCount() {
    uint32_t value = 0;
    if (EApiBoardGetValue(EAPI_ID_BOARD_BOOT_COUNTER_VAL, &value) != EAPI_STATUS_SUCCESS ||
        value == kNoValue) {
        return std::nullopt;
    }
    return value;
}

class Daemon {
  public:
    explicit Daemon(const Options& options) : options_(options) {}

    // Starts the watchdog and keeps it alive until a stop signal; the library is initialised.
    int Run() {
        uint32_t maxDelay = 0;
        uint32_t maxEventTimeout = 0;
        uint32_t maxResetTimeout = 0;
        const EApiStatus_t caps = EApiWDogGetCap(&maxDelay, &maxEventTimeout, &maxResetTimeout);
        if (caps != EAPI_STATUS_SUCCESS) {
            Log(Failure("EApiWDogGetCap", caps));
            return kExitFailed;
        }
        const std::string refused = CheckAgainstCaps(options_, maxResetTimeout);
        if (!refused.empty()) {
            Log(refused);
            return kExitUsage;
        }
        bootCount_ = ReadBootCount();
        const EApiStatus_t started = EApiWDogStart(0, 0, options_.timeoutMs);
        if (started != EAPI_STATUS_SUCCESS) {
            Log(Failure("EApiWDogStart", started));
            return kExitFailed;
        }
        Log("started the watchdog: " + Summary());
        notifier_.Ready(Summary());

        Clock::time_point nextTrigger = Clock::now() + Interval();
        for (;;) {
            const Wake wake = WaitUntil(std::min(nextTrigger, notifier_.NextPing()));
            notifier_.PingIfDue();
            if (wake == Wake::kStop) {
                break;
            }
            if (Clock::now() < nextTrigger) {
                continue;
            }
            if (!Round()) {
                break;
            }
            nextTrigger = Clock::now() + Interval();
        }
        return Stop();
    }

  private:
    std::chrono::milliseconds Interval() const {
        return std::chrono::milliseconds(options_.intervalMs);
    }

    std::string Summary() const {
        std::string text = "triggering every " + std::to_string(options_.intervalMs) +
                           " ms, the board resets " + std::to_string(options_.timeoutMs) +
                           " ms after the last trigger";
        if (!options_.checks.empty()) {
            text += "; " + std::to_string(options_.checks.size()) + " check(s) before each";
        }
        return text;
    }

    // One round: look for a reset, run the checks, trigger. False when a stop signal came
    // while a check ran.
    bool Round() {
        NoticeReset();
        if (!triggering_) {
            return true;
        }
        const CheckResult checked = RunChecks(
            options_.checks, std::chrono::milliseconds(options_.checkTimeoutMs), notifier_);
        if (checked.outcome == CheckResult::kStopped) {
            return false;
        }
        if (checked.outcome != CheckResult::kPassed) {
            triggering_ = false;
            const std::string text =
                "check '" + checked.command + "' failed (" + checked.detail +
                "): no longer triggering the watchdog, the board resets within " +
                std::to_string(options_.timeoutMs) + " ms";
            Log(text);
            notifier_.Status(text);
            return true;
        }
        Trigger();
        return true;
    }

    void Trigger() {
        const EApiStatus_t status = EApiWDogTrigger();
        if (status != EAPI_STATUS_SUCCESS) {
            // A lasting fault is told once; the next round tries again.
            if (!triggerFailing_) {
                const std::string text = Failure("EApiWDogTrigger", status) + "; trying again in " +
                                         std::to_string(options_.intervalMs) + " ms";
                Log(text);
                notifier_.Status(text);
            }
            triggerFailing_ = true;
        } else if (triggerFailing_) {
            Log("triggering works again");
            notifier_.Status(Summary());
            triggerFailing_ = false;
        }
    }

    // A board that was reset under the daemon (the watchdog fired, or another process
    // restarted it with a shorter timeout) comes back with its watchdog stopped: the daemon
    // says so and starts it again, as the system would after a new boot.
    void NoticeReset() {
        const std::optional<uint32_t> count = ReadBootCount();
        if (!count) {
            return;
        }
        if (!bootCount_ || *count == *bootCount_) {
            bootCount_ = count;
            return;
        }
        std::string text = "the board was reset while the daemon ran (boot counter " +
                           std::to_string(*bootCount_) + " -> " + std::to_string(*count) +
                           "): the watchdog fired, or another process restarted it with a "
                           "shorter timeout; starting the watchdog again";
        bootCount_ = count;
        Log(text);
        EApiWDogStop();
        const EApiStatus_t started = EApiWDogStart(0, 0, options_.timeoutMs);
        if (started != EAPI_STATUS_SUCCESS) {
            text = Failure("EApiWDogStart", started) + " after the board's reset";
            Log(text);
        }
        triggering_ = true;
        notifier_.Status(started == EAPI_STATUS_SUCCESS ? Summary() : text);
    }

    int Stop() {
        const std::string signal = StopSignalName();
        if (options_.noWayOut) {
            const std::string text =
                signal + ": leaving the watchdog running (--no-way-out): the board resets within " +
                std::to_string(options_.timeoutMs) + " ms unless something triggers it";
            Log(text);
            notifier_.Stopping(text);
            return kExitOk;
        }
        const EApiStatus_t stopped = EApiWDogStop();
        if (stopped != EAPI_STATUS_SUCCESS) {
            const std::string text =
                Failure("EApiWDogStop", stopped) + ": the watchdog may still be running";
            Log(text);
            notifier_.Stopping(text);
            return kExitFailed;
        }
        Log(signal + ": stopped the watchdog");
        notifier_.Stopping("stopped the watchdog");
        return kExitOk;
    }

    Options options_;
    Notifier notifier_;
    std::optional<uint32_t> bootCount_;
    bool triggering_ = true;
    bool triggerFailing_ = false;
};

int RunWithLibrary(const Options& options) {
    const EApiStatus_t opened = EApiLibInitialize();
    if (opened != EAPI_STATUS_SUCCESS) {
        Log(Failure("EApiLibInitialize", opened));
        Log("  no board device could be opened: is a board (or a simulated board) installed in "
            "the system root ($EAPI_ROOT, else /var/lib/eapi)?");
        return kExitNoBoard;
    }
    Daemon daemon(options);
    int result = daemon.Run();
    const EApiStatus_t closed = EApiLibUnInitialize();
    if (closed != EAPI_STATUS_SUCCESS) {
        Log(Failure("EApiLibUnInitialize", closed));
        if (result == kExitOk) {
            result = kExitFailed;
        }
    }
    return result;
}

int Run(int argc, char** argv) {
    CLI::App app("Keeps the board's hardware watchdog alive while the system is healthy.",
                 "eapi-watchdogd");
    app.footer(kFooter);
    Options options;
    app.add_option("--timeout", options.timeoutMs,
                   "The board resets this long after the last trigger (whole seconds, rounded up)")
        ->type_name("MS")
        ->capture_default_str();
    app.add_option("--interval", options.intervalMs,
                   "Time between triggers (default: a third of the timeout)")
        ->type_name("MS");
    app.add_flag("--no-way-out", options.noWayOut,
                 "Leave the watchdog running on SIGTERM/SIGINT: the board resets unless another "
                 "program takes over");
    app.add_option("--check", options.checks,
                   "A shell command that must exit with 0 before each trigger (repeatable)")
        ->type_name("CMD")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--check-timeout", options.checkTimeoutMs,
                   "A check still running after this long has failed")
        ->type_name("MS")
        ->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? kExitOk : kExitUsage;
    }
    const std::string invalid = Validate(&options);
    if (!invalid.empty()) {
        Log(invalid);
        return kExitUsage;
    }
    BlockSignals();
    return RunWithLibrary(options);
}

}  // namespace

}  // namespace eapi_watchdogd

int main(int argc, char** argv) {
    try {
        return eapi_watchdogd::Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "eapi-watchdogd: %s\n", error.what());
        return 1;
    }
}
