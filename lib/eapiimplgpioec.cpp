#include "lib/eapiimplgpioec.h"

#include "include/EApi.h"

uint32_t EApiGPIOGetLevelImpl(uint32_t, uint32_t, uint32_t*) { return EAPI_STATUS_UNSUPPORTED; }
uint32_t EApiGPIOSetLevelImpl(uint32_t, uint32_t, uint32_t) { return EAPI_STATUS_UNSUPPORTED; }
uint32_t EApiGPIOGetDirectionImpl(uint32_t, uint32_t, uint32_t*) { return EAPI_STATUS_UNSUPPORTED; }
uint32_t EApiGPIOSetDirectionImpl(uint32_t, uint32_t, uint32_t) { return EAPI_STATUS_UNSUPPORTED; }
uint32_t EApiGPIOGetDirectionCapsImpl(uint32_t, uint32_t*, uint32_t*) {
    return EAPI_STATUS_UNSUPPORTED;
}
