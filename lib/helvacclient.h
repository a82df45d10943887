// The client of the Helvac device "\\.\HELVAC": opening it (starting, and when needed
// installing, the HELVAC service) and the EC register access through it, one device request
// per byte.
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

// The EC driver's service name (also its display name), driver file, the executable path the
// service records, the copy destination below the system directory, and the caption of the
// installation notice. The device path is the driver's own (helvac_ioctl.h).
constexpr const char* kHelvacServiceName = "HELVAC";
constexpr const char* kHelvacDriverFile = "helvac.sys";
constexpr const char* kHelvacImagePath = "System32\\Drivers\\helvac.sys";
constexpr const char* kHelvacDriversSubPath = "\\Drivers\\helvac.sys";
constexpr const char* kInstallCaption = "PRESKA";

// Opens the device, starting the HELVAC service (installed first when it does not exist)
// when the device is not there yet. win::kInvalidHandle when there is no device.
win::Handle HelvacOpenDevice();
// Copies helvac.sys to the system's driver folder, creates the service and tells the user.
void HelvacInstallService();
