#include "lib/eapiimplwdttolmar.h"

#include "include/EApi.h"

uint32_t EApiWDogGetCapImplTolmar(uint32_t*, uint32_t*, uint32_t*) {
    return EAPI_STATUS_UNSUPPORTED;
}
uint32_t EApiWDogStartImplTolmar(uint32_t, uint32_t, uint32_t) {
    return EAPI_STATUS_UNSUPPORTED;
}
uint32_t EApiWDogTriggerImplTolmar() {
    return EAPI_STATUS_UNSUPPORTED;
}
uint32_t EApiWDogStopImplTolmar() {
    return EAPI_STATUS_UNSUPPORTED;
}
