// The I2C front end's encoding: the bus address byte and the prefix bytes (low byte of a
// 10-bit address, command bytes) sent ahead of the caller's data.
#pragma once

#include <cstdint>

constexpr uint32_t kI2cMaxPrefix = 3;

struct I2cPrefix {
    uint8_t address = 0;                // the address byte on the bus
    uint8_t bytes[kI2cMaxPrefix] = {};  // sent after the address byte, before the data
    uint32_t length = 0;
};

// Address and command as the API encodes them; pass EAPI_I2C_NO_CMD for an address alone.
I2cPrefix I2cBuildPrefix(uint32_t Addr, uint32_t Cmd);
