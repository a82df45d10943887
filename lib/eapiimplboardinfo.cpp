#include "lib/eapiimplboardinfo.h"

#include "include/EApi.h"

uint32_t EApiBoardGetStringAImpl(uint32_t, char*, uint32_t*) { return EAPI_STATUS_UNSUPPORTED; }
uint32_t EApiBoardGetValueImpl(uint32_t, uint32_t*) { return EAPI_STATUS_UNSUPPORTED; }
