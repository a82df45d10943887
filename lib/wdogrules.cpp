/*
 * Holds the watchdog limits that both back ends share and applies them. WDogWriteCaps reports the
 * limits, and WDogStartChecks refuses a start that breaks them. WDogSeconds turns an accepted
 * reset timeout into a one-byte count of seconds. A start should run WDogStartChecks before
 * WDogSeconds, because only a checked timeout is sure to fit in that byte.
 */
#include "lib/wdogrules.h"

#include "include/EApi.h"
#include "lib/eapitrace.h"

namespace {

// Neither watchdog has a pre-delay or an event stage; one byte of seconds bounds the reset.
constexpr uint32_t kMaxDelayMs = 0;
constexpr uint32_t kMaxEventTimeoutMs = 0;
constexpr uint32_t kMaxResetTimeoutMs = 255000;

#define WDOG_REPORT_ERR(operation, status, text) \
    EApiReport('E', __FILE__, (operation), __LINE__, (status), "%s\n", (text))

}  // namespace

void WDogWriteCaps(uint32_t* pMaxDelay, uint32_t* pMaxEventTimeout, uint32_t* pMaxResetTimeout) {
    *pMaxDelay = kMaxDelayMs;
    *pMaxEventTimeout = kMaxEventTimeoutMs;
    *pMaxResetTimeout = kMaxResetTimeoutMs;
}

uint32_t WDogStartChecks(uint32_t running, uint32_t Delay, uint32_t EventTimeout,
                         uint32_t ResetTimeout, const char* operation) {
    // The first check that fails is reported and returned, and the later checks are not looked at.
    if (running != 0) {
        WDOG_REPORT_ERR(operation, EAPI_STATUS_RUNNING,
                        "Watchdog alread runing, need to stop before starting");
        return EAPI_STATUS_RUNNING;
    }
    if (Delay > kMaxDelayMs) {
        WDOG_REPORT_ERR(operation, EAPI_STATUS_INVALID_PARAMETER, "(Delay>pMaxDelay)");
        return EAPI_STATUS_INVALID_PARAMETER;
    }
    if (EventTimeout > kMaxEventTimeoutMs) {
        WDOG_REPORT_ERR(operation, EAPI_STATUS_INVALID_PARAMETER,
                        "(EventTimeout>pMaxEventTimeout)");
        return EAPI_STATUS_INVALID_PARAMETER;
    }
    if (ResetTimeout > kMaxResetTimeoutMs) {
        WDOG_REPORT_ERR(operation, EAPI_STATUS_INVALID_PARAMETER,
                        "(ResetTimeout>pMaxResetTimeout)");
        return EAPI_STATUS_INVALID_PARAMETER;
    }
    return EAPI_STATUS_SUCCESS;
}

// For example, 1500 ms gives 1 + 1 = 2 seconds, 999 gives 1, 0 gives 0, and 255000 gives exactly
// 255.
uint8_t WDogSeconds(uint32_t ResetTimeout) {
    // Round up, so the board never resets earlier than the caller asked.
    return static_cast<uint8_t>(ResetTimeout / 1000 + (ResetTimeout % 1000 != 0 ? 1 : 0));
}
