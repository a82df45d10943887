// The watchdog rules both back ends (EC and TOLMAR) share: the same limits (no delay, no
// event stage, a reset stage of at most 255000 ms in whole seconds), the start's checks and
// the reset timeout in seconds.
#pragma once

#include <cstdint>

// The capabilities, written through the caller's three pointers.
void WDogWriteCaps(uint32_t* pMaxDelay, uint32_t* pMaxEventTimeout, uint32_t* pMaxResetTimeout);
// The start's checks in their order (running flag, delay, event timeout, reset timeout),
// reported under operation; EAPI_STATUS_SUCCESS when all pass.
uint32_t WDogStartChecks(uint32_t running, uint32_t Delay, uint32_t EventTimeout,
                         uint32_t ResetTimeout, const char* operation);
// The reset timeout in seconds, rounded up (at most 255 for a checked timeout).
uint8_t WDogSeconds(uint32_t ResetTimeout);
