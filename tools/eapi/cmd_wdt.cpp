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

struct StartOptions {
    uint32_t resetTimeout = 0;
    uint32_t delay = 0;
    uint32_t eventTimeout = 0;
    uint32_t triggerEvery = 0;
    uint32_t triggers = 0;
};

struct WatchdogCaps {
    uint32_t maxDelay = 0;
    uint32_t maxEventTimeout = 0;
    uint32_t maxResetTimeout = 0;
};

// The library triggers only a watchdog that it started itself in the same process.
constexpr const char* kTriggerHint =
    "a watchdog can only be triggered by the run that started it: use 'eapi wdt start MS "
    "--trigger-every MS --triggers N' to keep one alive";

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
    return Refused(std::string(what) + " " + std::to_string(value) +
                   " ms is more than the watchdog takes (" + std::to_string(cap) + " ms)");
}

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
    for (uint32_t i = 0; i < options.triggers; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(options.triggerEvery));
        const EApiStatus_t triggered = EApiWDogTrigger();
        if (triggered != EAPI_STATUS_SUCCESS) {
            return Failed("EApiWDogTrigger", triggered);
        }
    }
    return kExitOk;
}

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
    CLI::App* wdt = app.add_subcommand("wdt", "The watchdog: start, trigger, stop, caps.");
    wdt->require_subcommand(1);

    CLI::App* caps = wdt->add_subcommand("caps",
                                         "Show the longest delay, event timeout and "
                                         "reset timeout the watchdog takes, in ms.");
    OnChosen(caps, cli, [&cli] { return RunWithLibrary([&cli] { return ShowCaps(cli.json); }); });

    auto options = std::make_shared<StartOptions>();
    CLI::App* start = wdt->add_subcommand(
        "start",
        "Start the watchdog: the board resets RESET_MS after the start unless it is triggered "
        "or stopped. The watchdog keeps running after eapi ends.");
    start->add_option("RESET_MS", options->resetTimeout, "Reset timeout in milliseconds")
        ->required()
        ->transform(NumberIn(0, UINT32_MAX));
    start->add_option("--delay", options->delay, "Delay before the timeouts run, in ms")
        ->transform(NumberIn(0, UINT32_MAX));
    start
        ->add_option("--event-timeout", options->eventTimeout,
                     "Time to the event stage, in ms (0: none)")
        ->transform(NumberIn(0, UINT32_MAX));
    CLI::Option* every =
        start
            ->add_option("--trigger-every", options->triggerEvery,
                         "Stay and trigger the watchdog after every MS milliseconds")
            ->transform(NumberIn(0, UINT32_MAX));
    CLI::Option* triggers =
        start->add_option("--triggers", options->triggers, "How many triggers to send")
            ->transform(NumberIn(1, UINT32_MAX));
    every->needs(triggers);
    triggers->needs(every);
    OnChosen(start, cli,
             [options] { return RunWithLibrary([options] { return Start(*options); }); });

    CLI::App* trigger =
        wdt->add_subcommand("trigger",
                            "Trigger (reload) the watchdog. The library triggers only a watchdog "
                            "started by the same run: see 'start --trigger-every'.");
    OnChosen(trigger, cli, [] { return RunWithLibrary(Trigger); });

    CLI::App* stop = wdt->add_subcommand("stop", "Stop the watchdog.");
    OnChosen(stop, cli, [] { return RunWithLibrary(Stop); });
}

}  // namespace eapi_cli
