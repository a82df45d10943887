#include "lib/eapiimplgpiotolmar.h"

#include "include/EApi.h"

void TolmarGpioInit() {}
uint32_t EApiGPIOGetLevelImplTolmar(uint32_t, uint32_t, uint32_t*) {
    return EAPI_STATUS_UNSUPPORTED;
}
uint32_t EApiGPIOSetLevelImplTolmar(uint32_t, uint32_t, uint32_t) {
    return EAPI_STATUS_UNSUPPORTED;
}
uint32_t EApiGPIOGetDirectionImplTolmar(uint32_t, uint32_t, uint32_t*) {
    return EAPI_STATUS_UNSUPPORTED;
}
uint32_t EApiGPIOSetDirectionImplTolmar(uint32_t, uint32_t, uint32_t) {
    return EAPI_STATUS_UNSUPPORTED;
}
uint32_t EApiGPIOGetDirectionCapsImplTolmar(uint32_t, uint32_t*, uint32_t*) {
    return EAPI_STATUS_UNSUPPORTED;
}
