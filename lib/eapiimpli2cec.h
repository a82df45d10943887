// I2C on the EC: the raw write-then-read transfer through the EC's I2C mailbox.
#pragma once

#include <cstdint>

#include "lib/helvacclient.h"

// Size of each staging area; the EC's data buffer itself has 256 bytes.
constexpr uint32_t kI2cStagingSize = 1024;

struct I2cEcState {
    // Read from the EC at every initialisation; 0 when that read failed.
    uint32_t maxBlockLength = 0;
    EcRegRequest request;
    uint8_t writeStaging[kI2cStagingSize] = {};
    // Keeps the bytes of the last collected read between transfers.
    uint8_t readStaging[kI2cStagingSize] = {};
};

// Reads the maximum block length at initialisation.
void I2cReadMaxBlockLength();
// The largest write or read count (data bytes plus the address byte) a transfer may have.
uint32_t I2cEcCountLimit();
uint32_t EApiI2CGetBusCapImplEC(uint32_t Id, uint32_t* pMaxBlkLen);
uint32_t EApiI2CWriteReadImplEC(uint32_t Id, uint8_t Addr, void* pWBuffer, uint32_t WriteBCnt,
                                void* pRBuffer, uint32_t ReadBCnt);
