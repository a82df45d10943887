// Register access to the EC through the Helvac device: one device request per byte.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

// Address high byte (page, below 0x80), address low byte, data byte.
struct EcRegRequest {
    uint8_t addressHigh = 0;
    uint8_t addressLow = 0;
    uint8_t data = 0;
};

// Sets the record's address bytes from a 16-bit EC address.
inline void EcRegSetAddress(EcRegRequest* request, uint16_t address) {
    request->addressHigh = static_cast<uint8_t>(address >> 8);
    request->addressLow = static_cast<uint8_t>(address & 0xFF);
}

uint32_t EcRegRead(win::Handle device, EcRegRequest* request);
uint32_t EcRegWrite(win::Handle device, EcRegRequest* request);
uint32_t EcRegReadRetry(win::Handle device, EcRegRequest* request, uint32_t attempts);
