// I2C on the EC: the raw write-then-read transfer through the EC's I2C mailbox.
#pragma once

#include <cstdint>

struct I2cEcState {};

// Reads the maximum block length at initialisation.
void I2cReadMaxBlockLength();
uint32_t EApiI2CGetBusCapImplEC(uint32_t Id, uint32_t* pMaxBlkLen);
uint32_t EApiI2CWriteReadImplEC(uint32_t Id, uint8_t Addr, void* pWBuffer, uint32_t WriteBCnt,
                                void* pRBuffer, uint32_t ReadBCnt);
