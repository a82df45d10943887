#include "lib/eapiimpli2cec.h"

#include "include/EApi.h"

void I2cReadMaxBlockLength() {}
uint32_t EApiI2CGetBusCapImplEC(uint32_t, uint32_t*) { return EAPI_STATUS_UNSUPPORTED; }
uint32_t EApiI2CWriteReadImplEC(uint32_t, uint8_t, void*, uint32_t, void*, uint32_t) {
    return EAPI_STATUS_UNSUPPORTED;
}
