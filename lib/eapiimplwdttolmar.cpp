#include "lib/eapiimplwdttolmar.h"

#include "include/EApi.h"
#include "lib/eapitrace.h"
#include "lib/tolmarclient.h"
#include "lib/velmarstate.h"

namespace {

// No pre-delay and no event stage; the driver's count is one byte of seconds here.
constexpr uint32_t kMaxDelayMs = 0;
constexpr uint32_t kMaxEventTimeoutMs = 0;
constexpr uint32_t kMaxResetTimeoutMs = 255000;

// Rounded up, so the board never resets earlier than the caller asked.
uint16_t TolmarWdtSeconds(uint32_t ResetTimeout) {
    const uint32_t seconds = ResetTimeout / 1000 + (ResetTimeout % 1000 != 0 ? 1 : 0);
    return static_cast<uint16_t>(seconds & 0xFF);
}

}  // namespace

uint32_t EApiWDogGetCapImplTolmar(uint32_t* pMaxDelay, uint32_t* pMaxEventTimeout,
                                  uint32_t* pMaxResetTimeout) {
    *pMaxDelay = kMaxDelayMs;
    *pMaxEventTimeout = kMaxEventTimeoutMs;
    *pMaxResetTimeout = kMaxResetTimeoutMs;
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiWDogStartImplTolmar(uint32_t Delay, uint32_t EventTimeout, uint32_t ResetTimeout) {
    WdtTolmarState& wdt = Velmar().wdtTolmar;
    if (wdt.running != 0) {
        EAPI_REPORT_ERR(EAPI_STATUS_RUNNING,
                        "Watchdog alread runing, need to stop before starting");
        return EAPI_STATUS_RUNNING;
    }
    if (Delay > kMaxDelayMs) {
        EAPI_REPORT_ERR(EAPI_STATUS_INVALID_PARAMETER, "(Delay>pMaxDelay)");
        return EAPI_STATUS_INVALID_PARAMETER;
    }
    if (EventTimeout > kMaxEventTimeoutMs) {
        EAPI_REPORT_ERR(EAPI_STATUS_INVALID_PARAMETER, "(EventTimeout>pMaxEventTimeout)");
        return EAPI_STATUS_INVALID_PARAMETER;
    }
    if (ResetTimeout > kMaxResetTimeoutMs) {
        EAPI_REPORT_ERR(EAPI_STATUS_INVALID_PARAMETER, "(ResetTimeout>pMaxResetTimeout)");
        return EAPI_STATUS_INVALID_PARAMETER;
    }

    const win::Handle handle = Velmar().lib.tolmarHandle;
    // Not examined: a driver that cannot take the timeout cannot start either.
    TolmarWdtSetTimeout(handle, TolmarWdtSeconds(ResetTimeout), sarnok::kWdtUnitSeconds);
    if (TolmarWdtEnable(handle, 1) == 0) {
        return EAPI_STATUS_ERROR;
    }
    wdt.running = 1;
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiWDogTriggerImplTolmar() {
    if (Velmar().wdtTolmar.running == 0) {
        EAPI_REPORT_ERR(EAPI_STATUS_ERROR, "Watchdog Disabled therefore not possible to trigger");
        return EAPI_STATUS_ERROR;
    }
    if (TolmarWdtTrigger(Velmar().lib.tolmarHandle) == 0) {
        return EAPI_STATUS_ERROR;
    }
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiWDogStopImplTolmar() {
    // Always sent: the chip may run a watchdog this process did not start.
    if (TolmarWdtEnable(Velmar().lib.tolmarHandle, 0) == 0) {
        return EAPI_STATUS_ERROR;
    }
    Velmar().wdtTolmar.running = 0;
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}
