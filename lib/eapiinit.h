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

uint32_t EApiLibInitializeImpl();
uint32_t EApiLibUnInitializeImpl();

void ComInitForWmi();
