// eapi wdt: the board's watchdog.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "include/EApi.h"
#include "tools/eapi/commands.h"
#include "tools/eapi/session.h"

namespace eapi_cli {

namespace {

// CLI11 binds these fields to the start command's arguments, and Start reads them when the action
// runs. Any field not given stays 0, so without --triggers the trigger loop in Start runs no
// times.
struct StartOptions {
    uint32_t resetTimeout = 0;
    uint32_t delay = 0;
    uint32_t eventTimeout = 0;
    uint32_t triggerEvery = 0;
    uint32_t triggers = 0;
};

// Holds the three limits from EApiWDogGetCap, in milliseconds, in the order that call fills them.
struct WatchdogCaps {
    uint32_t maxDelay = 0;
    uint32_t maxEventTimeout = 0;
    uint32_t maxResetTimeout = 0;
};

// The library triggers only a watchdog that it started itself in the same process.
constexpr const char* kTriggerHint =
    "a watchdog can only be triggered by the run that started it: use 'eapi wdt start MS "
    "--trigger-every MS --triggers N' to keep one alive";

// Prints the limits either as JSON keys in this order or as aligned text lines. When
// EApiWDogGetCap fails, nothing goes to stdout and the result is kExitFailed.
int ShowCaps(bool json) {
    WatchdogCaps caps;
    const EApiStatus_t status =
        EApiWDogGetCap(&caps.maxDelay, &caps.maxEventTimeout, &caps.maxResetTimeout);
    if (status != EAPI_STATUS_SUCCESS) {
        return Failed("EApiWDogGetCap", status);
    }
    Emit(json,
         {{"maxDelay", caps.maxDelay},
          {"maxEventTimeout", caps.maxEventTimeout},
          {"maxResetTimeout", caps.maxResetTimeout}},
         "Max delay          " + std::to_string(caps.maxDelay) + " ms\n" + "Max event timeout  " +
             std::to_string(caps.maxEventTimeout) + " ms\n" + "Max reset timeout  " +
             std::to_string(caps.maxResetTimeout) + " ms\n");
    return kExitOk;
}

// A time above what the watchdog takes is refused here with its limit, before the start.
int RefuseAboveCap(const char* what, uint32_t value, uint32_t cap) {
    // Goes through Refused, so it prints for example "delay 5000 ms is more than the watchdog
    // takes (4000 ms)" and gives kExitUsage.
    return Refused(std::string(what) + " " + std::to_string(value) +
                   " ms is more than the watchdog takes (" + std::to_string(cap) + " ms)");
}

// Reads the limits before starting, so a time out of range is refused with kExitUsage and the
// watchdog is never started. The checks run in the order delay, event timeout, reset timeout, and
// only the first value over its limit is reported.
int Start(const StartOptions& options) {
    WatchdogCaps caps;
    const EApiStatus_t capsStatus =
        EApiWDogGetCap(&caps.maxDelay, &caps.maxEventTimeout, &caps.maxResetTimeout);
    if (capsStatus != EAPI_STATUS_SUCCESS) {
        return Failed("EApiWDogGetCap", capsStatus);
    }
    if (options.delay > caps.maxDelay) {
        return RefuseAboveCap("delay", options.delay, caps.maxDelay);
    }
    if (options.eventTimeout > caps.maxEventTimeout) {
        return RefuseAboveCap("event timeout", options.eventTimeout, caps.maxEventTimeout);
    }
    if (options.resetTimeout > caps.maxResetTimeout) {
        return RefuseAboveCap("reset timeout", options.resetTimeout, caps.maxResetTimeout);
    }
    const EApiStatus_t started =
        EApiWDogStart(options.delay, options.eventTimeout, options.resetTimeout);
    if (started != EAPI_STATUS_SUCCESS) {
        return Failed("EApiWDogStart", started);
    }
    // Each pass sleeps before it triggers. With --trigger-every 500 --triggers 4 the triggers go
    // out at about 500, 1000, 1500 and 2000 ms, and the command then returns with the watchdog
    // still running. A failed trigger returns at once and also leaves it running.
    for (uint32_t i = 0; i < options.triggers; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(options.triggerEvery));
        const EApiStatus_t triggered = EApiWDogTrigger();
        if (triggered != EAPI_STATUS_SUCCESS) {
            return Failed("EApiWDogTrigger", triggered);
        }
    }
    return kExitOk;
}

// Only EAPI_STATUS_ERROR gets the hint on keeping a watchdog alive; every other failing status is
// reported without one.
int Trigger() {
    const EApiStatus_t status = EApiWDogTrigger();
    return status == EAPI_STATUS_SUCCESS
               ? kExitOk
               : Failed("EApiWDogTrigger", status, status == EAPI_STATUS_ERROR ? kTriggerHint : "");
}

int Stop() {
    const EApiStatus_t status = EApiWDogStop();
    return status == EAPI_STATUS_SUCCESS ? kExitOk : Failed("EApiWDogStop", status);
}

}  // namespace

void AddWatchdogCommands(CLI::App& app, Cli& cli) {
    CLI::App* wdt = AddCommand(&app, "wdt", "Watchdog: start, trigger, stop, caps");
    wdt->require_subcommand(1);

    CLI::App* caps =
        AddCommand(wdt, "caps", "Show the longest delay and timeouts the watchdog takes");
    OnChosenWithLibrary(caps, cli, [](bool json) { return ShowCaps(json); });

    // Kept behind a shared pointer because the options below bind to its fields, and the start
    // action reads them after this function has returned.
    auto options = std::make_shared<StartOptions>();
    CLI::App* start = AddCommand(
        wdt, "start", "Start the watchdog",
        "The board resets RESET_MS milliseconds after the start unless the watchdog is\n"
        "triggered or stopped; it keeps running after eapi ends. Times above what the watchdog\n"
        "takes (see 'eapi wdt caps') are refused. With --trigger-every and --triggers eapi stays\n"
        "and triggers the watchdog N times, MS milliseconds apart, then leaves it running.");
    start->add_option("RESET_MS", options->resetTimeout, "Reset timeout in milliseconds")
        ->required()
        ->transform(NumberIn(0, UINT32_MAX))
        ->type_name("MS");
    start->add_option("--delay", options->delay, "Delay before the timeouts run, in ms")
        ->transform(NumberIn(0, UINT32_MAX))
        ->type_name("MS");
    start
        ->add_option("--event-timeout", options->eventTimeout,
                     "Time to the event stage, in ms (0: none)")
        ->transform(NumberIn(0, UINT32_MAX))
        ->type_name("MS");
    CLI::Option* every = start
                             ->add_option("--trigger-every", options->triggerEvery,
                                          "Stay and trigger the watchdog every MS milliseconds")
                             ->transform(NumberIn(0, UINT32_MAX))
                             ->type_name("MS");
    // The count starts at 1, so a given --triggers always sends at least one trigger.
    CLI::Option* triggers =
        start->add_option("--triggers", options->triggers, "How many triggers to send")
            ->transform(NumberIn(1, UINT32_MAX))
            ->type_name("N");
    // Together these two lines make --trigger-every and --triggers valid only as a pair: either
    // one alone is a parse error and ends with kExitUsage.
    every->needs(triggers);
    triggers->needs(every);
    // The JSON flag is ignored here, since start prints nothing on success.
    OnChosenWithLibrary(start, cli, [options](bool) { return Start(*options); });

    CLI::App* trigger = AddCommand(
        wdt, "trigger", "Trigger (reload) the watchdog",
        "The library triggers only a watchdog that it started in the same run, so on its own\n"
        "this command fails with EAPI_STATUS_ERROR: use 'eapi wdt start MS --trigger-every MS\n"
        "--triggers N' to keep a watchdog alive.");
    OnChosenWithLibrary(trigger, cli, [](bool) { return Trigger(); });

    CLI::App* stop = AddCommand(wdt, "stop", "Stop the watchdog");
    OnChosenWithLibrary(stop, cli, [](bool) { return Stop(); });
}

}  // namespace eapi_cli
