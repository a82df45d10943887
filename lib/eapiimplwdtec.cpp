#include "lib/eapiimplwdtec.h"

#include "include/EApi.h"
#include "lib/eapitrace.h"
#include "lib/velmarstate.h"

namespace {

// EC watchdog registers.
constexpr uint16_t kEcWdtEnable = 0x0040;   // 1 = run, 0 = stop
constexpr uint16_t kEcWdtTimeout = 0x0041;  // reset timeout, whole seconds

// Neither watchdog has a pre-delay or an event stage; one byte of seconds bounds the reset.
constexpr uint32_t kMaxDelayMs = 0;
constexpr uint32_t kMaxEventTimeoutMs = 0;
constexpr uint32_t kMaxResetTimeoutMs = 255000;

#define WDOG_REPORT_ERR(operation, status, text) \
    EApiReport('E', __FILE__, (operation), __LINE__, (status), "%s\n", (text))

uint32_t WdtEcWrite(uint16_t address, uint8_t value) {
    WdtEcState& wdt = Velmar().wdtEc;
    EcRegSetAddress(&wdt.request, address);
    wdt.request.data = value;
    return EcRegWrite(Velmar().lib.ecHandle, &wdt.request);
}

}  // namespace

void WDogWriteCaps(uint32_t* pMaxDelay, uint32_t* pMaxEventTimeout, uint32_t* pMaxResetTimeout) {
    *pMaxDelay = kMaxDelayMs;
    *pMaxEventTimeout = kMaxEventTimeoutMs;
    *pMaxResetTimeout = kMaxResetTimeoutMs;
}

uint32_t WDogStartChecks(uint32_t running, uint32_t Delay, uint32_t EventTimeout,
                         uint32_t ResetTimeout, const char* operation) {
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

uint8_t WDogSeconds(uint32_t ResetTimeout) {
    // Round up, so the board never resets earlier than the caller asked.
    return static_cast<uint8_t>(ResetTimeout / 1000 + (ResetTimeout % 1000 != 0 ? 1 : 0));
}

uint32_t EApiWDogGetCapImpl(uint32_t* pMaxDelay, uint32_t* pMaxEventTimeout,
                            uint32_t* pMaxResetTimeout) {
    WDogWriteCaps(pMaxDelay, pMaxEventTimeout, pMaxResetTimeout);
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiWDogStartImpl(uint32_t Delay, uint32_t EventTimeout, uint32_t ResetTimeout) {
    WdtEcState& wdt = Velmar().wdtEc;
    const uint32_t checked =
        WDogStartChecks(wdt.running, Delay, EventTimeout, ResetTimeout, __func__);
    if (checked != EAPI_STATUS_SUCCESS) {
        return checked;
    }
    wdt.seconds = WDogSeconds(ResetTimeout);

    // Without its timeout the watchdog would run with whatever the EC held (0 after power-up:
    // an immediate reset), so a failed timeout write fails the start before the enable.
    if (WdtEcWrite(kEcWdtTimeout, wdt.seconds) == 0 || WdtEcWrite(kEcWdtEnable, 1) == 0) {
        return EAPI_STATUS_ERROR;
    }
    wdt.running = kWdtEcRunning;
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiWDogTriggerImpl() {
    WdtEcState& wdt = Velmar().wdtEc;
    if (wdt.running == 0) {
        EAPI_REPORT_ERR(EAPI_STATUS_ERROR, "Watchdog Disabled therefore not possible to trigger");
        return EAPI_STATUS_ERROR;
    }
    // Rewriting the timeout is what reloads the EC's countdown.
    if (WdtEcWrite(kEcWdtTimeout, wdt.seconds) == 0) {
        return EAPI_STATUS_ERROR;
    }
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiWDogStopImpl() {
    WdtEcState& wdt = Velmar().wdtEc;
    // Always sent: the EC may be running a watchdog this process did not start.
    if (WdtEcWrite(kEcWdtEnable, 0) == 0) {
        return EAPI_STATUS_ERROR;
    }
    wdt.running = 0;
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}
