// The watchdog on the EC.
#pragma once

#include <cstdint>

struct WdtEcState {};

uint32_t EApiWDogGetCapImpl(uint32_t* pMaxDelay, uint32_t* pMaxEventTimeout,
                            uint32_t* pMaxResetTimeout);
uint32_t EApiWDogStartImpl(uint32_t Delay, uint32_t EventTimeout, uint32_t ResetTimeout);
uint32_t EApiWDogTriggerImpl();
uint32_t EApiWDogStopImpl();
