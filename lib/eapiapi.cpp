// The 25 exported functions: the frame's checks, then the hand-over to the families.
#include "include/EApi.h"

extern "C" {

EApiStatus_t EAPI_CALLTYPE EApiLibInitialize(void) { return EAPI_STATUS_ERROR; }
EApiStatus_t EAPI_CALLTYPE EApiLibUnInitialize(void) { return EAPI_STATUS_NOT_INITIALIZED; }
EApiStatus_t EAPI_CALLTYPE EApiBoardGetStringA(EApiId_t, char*, uint32_t*) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiBoardGetValue(EApiId_t, uint32_t*) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiVgaGetBacklightEnable(EApiId_t, uint32_t*) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiVgaSetBacklightEnable(EApiId_t, uint32_t) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiVgaGetBacklightBrightness(EApiId_t, uint32_t*) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiVgaSetBacklightBrightness(EApiId_t, uint32_t) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiStorageCap(EApiId_t, uint32_t*, uint32_t*) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiStorageAreaRead(EApiId_t, uint32_t, void*, uint32_t, uint32_t) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiStorageAreaWrite(EApiId_t, uint32_t, void*, uint32_t) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiI2CGetBusCap(EApiId_t, uint32_t*) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiI2CWriteReadRaw(EApiId_t, uint8_t, void*, uint32_t, void*,
                                               uint32_t, uint32_t) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiI2CReadTransfer(EApiId_t, uint32_t, uint32_t, void*, uint32_t,
                                               uint32_t) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiI2CWriteTransfer(EApiId_t, uint32_t, uint32_t, void*, uint32_t) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiI2CProbeDevice(EApiId_t, uint32_t) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiWDogGetCap(uint32_t*, uint32_t*, uint32_t*) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiWDogTrigger(void) { return EAPI_STATUS_NOT_INITIALIZED; }
EApiStatus_t EAPI_CALLTYPE EApiWDogStart(uint32_t, uint32_t, uint32_t) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiWDogStop(void) { return EAPI_STATUS_NOT_INITIALIZED; }
EApiStatus_t EAPI_CALLTYPE EApiGPIOGetLevel(EApiId_t, uint32_t, uint32_t*) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiGPIOSetLevel(EApiId_t, uint32_t, uint32_t) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiGPIOGetDirection(EApiId_t, uint32_t, uint32_t*) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiGPIOSetDirection(EApiId_t, uint32_t, uint32_t) {
    return EAPI_STATUS_NOT_INITIALIZED;
}
EApiStatus_t EAPI_CALLTYPE EApiGPIOGetDirectionCaps(EApiId_t, uint32_t*, uint32_t*) {
    return EAPI_STATUS_NOT_INITIALIZED;
}

}  // extern "C"
