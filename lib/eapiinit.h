// Library initialisation and teardown: COM and the display device, the Helvac (EC) and
// TOLMAR devices, the board profile, and the preparation of the EC-based families.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

struct LibState {
    uint32_t initialised = 0;    // 1 after a successful EApiLibInitialize
    uint32_t comAndDisplay = 0;  // 1 once COM and the display device were set up
    win::Handle ecHandle = 0;
    win::Handle tolmarHandle = 0;
};

// The EC driver's service name (also its display name), driver file, the executable path the
// service records, the copy destination below the system directory, and the caption of the
// installation notice. The device path is the driver's own (helvac_ioctl.h).
constexpr const char* kHelvacServiceName = "HELVAC";
constexpr const char* kHelvacDriverFile = "helvac.sys";
constexpr const char* kHelvacImagePath = "System32\\Drivers\\helvac.sys";
constexpr const char* kHelvacDriversSubPath = "\\Drivers\\helvac.sys";
constexpr const char* kInstallCaption = "PRESKA";

uint32_t EApiLibInitializeImpl();
uint32_t EApiLibUnInitializeImpl();

void ComInitForWmi();
win::Handle HelvacOpenDevice();
void HelvacInstallService();
