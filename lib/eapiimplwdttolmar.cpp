#include "lib/eapiimplwdttolmar.h"

#include "include/EApi.h"
#include "lib/eapitrace.h"
#include "lib/tolmarclient.h"
#include "lib/velmarstate.h"
#include "lib/wdogrules.h"

uint32_t EApiWDogGetCapImplTolmar(uint32_t* pMaxDelay, uint32_t* pMaxEventTimeout,
                                  uint32_t* pMaxResetTimeout) {
    WDogWriteCaps(pMaxDelay, pMaxEventTimeout, pMaxResetTimeout);
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiWDogStartImplTolmar(uint32_t Delay, uint32_t EventTimeout, uint32_t ResetTimeout) {
    WdtTolmarState& wdt = Velmar().wdtTolmar;
    const uint32_t checked =
        WDogStartChecks(wdt.running, Delay, EventTimeout, ResetTimeout, __func__);
    if (checked != EAPI_STATUS_SUCCESS) {
        return checked;
    }
    const win::Handle handle = Velmar().lib.tolmarHandle;
    // The driver keeps the count it took last: a start after a refused timeout would arm the
    // watchdog with some other time, so it is not sent.
    if (TolmarWdtSetTimeout(handle, WDogSeconds(ResetTimeout), sarnok::kWdtUnitSeconds) == 0 ||
        TolmarWdtEnable(handle, 1) == 0) {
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
