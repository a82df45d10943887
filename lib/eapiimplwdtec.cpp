#include "lib/eapiimplwdtec.h"

#include "include/EApi.h"

uint32_t EApiWDogGetCapImpl(uint32_t*, uint32_t*, uint32_t*) { return EAPI_STATUS_UNSUPPORTED; }
uint32_t EApiWDogStartImpl(uint32_t, uint32_t, uint32_t) { return EAPI_STATUS_UNSUPPORTED; }
uint32_t EApiWDogTriggerImpl() { return EAPI_STATUS_UNSUPPORTED; }
uint32_t EApiWDogStopImpl() { return EAPI_STATUS_UNSUPPORTED; }
