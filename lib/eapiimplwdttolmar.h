// The watchdog on TOLMAR.
#pragma once

#include <cstdint>

struct WdtTolmarState {};

uint32_t EApiWDogGetCapImplTolmar(uint32_t* pMaxDelay, uint32_t* pMaxEventTimeout,
                                  uint32_t* pMaxResetTimeout);
uint32_t EApiWDogStartImplTolmar(uint32_t Delay, uint32_t EventTimeout, uint32_t ResetTimeout);
uint32_t EApiWDogTriggerImplTolmar();
uint32_t EApiWDogStopImplTolmar();
