#include "lib/eapiimplbacklight.h"

#include "include/EApi.h"

void BacklightOpenDisplay() {}
void BacklightCloseDisplay() {}
uint32_t EApiVgaGetBacklightEnableImpl(uint32_t, uint32_t*) { return EAPI_STATUS_UNSUPPORTED; }
uint32_t EApiVgaSetBacklightEnableImpl(uint32_t, uint32_t) { return EAPI_STATUS_UNSUPPORTED; }
uint32_t EApiVgaGetBacklightBrightnessImpl(uint32_t, uint32_t*) { return EAPI_STATUS_UNSUPPORTED; }
uint32_t EApiVgaSetBacklightBrightnessImpl(uint32_t, uint32_t) { return EAPI_STATUS_UNSUPPORTED; }
