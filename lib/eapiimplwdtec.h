// The watchdog on the EC: a reset stage only, timed in whole seconds.
#pragma once

#include <cstdint>

#include "lib/ecregaccess.h"

// Kept for the life of the process: library teardown neither stops the watchdog nor forgets
// that this library started it.
struct WdtEcState {
    uint32_t running = 0;  // 0, or 0xFFFFFFFF once this library has started the watchdog
    uint8_t seconds = 0;   // the timeout written at start, written again by every trigger
    EcRegRequest request;
};

constexpr uint32_t kWdtEcRunning = 0xFFFFFFFF;

// Shared by both watchdog back ends, which have the same limits: no delay, no event stage,
// a reset stage of at most 255000 ms in whole seconds.
void WDogWriteCaps(uint32_t* pMaxDelay, uint32_t* pMaxEventTimeout, uint32_t* pMaxResetTimeout);
// The start's checks in their order (running flag, delay, event timeout, reset timeout),
// reported under operation; EAPI_STATUS_SUCCESS when all pass.
uint32_t WDogStartChecks(uint32_t running, uint32_t Delay, uint32_t EventTimeout,
                         uint32_t ResetTimeout, const char* operation);
// The reset timeout in seconds, rounded up (at most 255 for a checked timeout).
uint8_t WDogSeconds(uint32_t ResetTimeout);

uint32_t EApiWDogGetCapImpl(uint32_t* pMaxDelay, uint32_t* pMaxEventTimeout,
                            uint32_t* pMaxResetTimeout);
uint32_t EApiWDogStartImpl(uint32_t Delay, uint32_t EventTimeout, uint32_t ResetTimeout);
uint32_t EApiWDogTriggerImpl();
uint32_t EApiWDogStopImpl();
