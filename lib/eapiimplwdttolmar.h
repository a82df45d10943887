// The watchdog on TOLMAR: a reset stage only, timed in whole seconds. The driver reports
// nothing back, so the library keeps its own running flag.
#pragma once

#include <cstdint>

// Kept for the life of the process: neither teardown nor a new initialisation clears it, and
// it is never compared with the chip.
struct WdtTolmarState {
    uint32_t running = 0;  // 1 from a successful start to a successful stop
};

uint32_t EApiWDogGetCapImplTolmar(uint32_t* pMaxDelay, uint32_t* pMaxEventTimeout,
                                  uint32_t* pMaxResetTimeout);
uint32_t EApiWDogStartImplTolmar(uint32_t Delay, uint32_t EventTimeout, uint32_t ResetTimeout);
uint32_t EApiWDogTriggerImplTolmar();
uint32_t EApiWDogStopImplTolmar();
