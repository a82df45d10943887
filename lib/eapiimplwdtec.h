// The watchdog on the EC: a reset stage only, timed in whole seconds.
#pragma once

#include <cstdint>

#include "lib/helvacclient.h"

// Kept for the life of the process: library teardown neither stops the watchdog nor forgets
// that this library started it.
struct WdtEcState {
    uint32_t running = 0;  // 0, or 0xFFFFFFFF once this library has started the watchdog
    uint8_t seconds = 0;   // the timeout written at start, written again by every trigger
    EcRegRequest request;
};

constexpr uint32_t kWdtEcRunning = 0xFFFFFFFF;

uint32_t EApiWDogGetCapImpl(uint32_t* pMaxDelay, uint32_t* pMaxEventTimeout,
                            uint32_t* pMaxResetTimeout);
uint32_t EApiWDogStartImpl(uint32_t Delay, uint32_t EventTimeout, uint32_t ResetTimeout);
uint32_t EApiWDogTriggerImpl();
uint32_t EApiWDogStopImpl();
