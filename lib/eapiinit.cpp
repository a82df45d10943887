#include "lib/eapiinit.h"

#include "include/EApi.h"

uint32_t EApiLibInitializeImpl() { return EAPI_STATUS_ERROR; }
uint32_t EApiLibUnInitializeImpl() { return EAPI_STATUS_NOT_INITIALIZED; }
void ComInitForWmi() {}
win::Handle HelvacOpenDevice() { return win::kInvalidHandle; }
void HelvacInstallService() {}
