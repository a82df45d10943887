// Library initialisation and teardown.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

struct LibState {
    uint32_t initialised = 0;
    uint32_t comAndDisplay = 0;
    win::Handle ecHandle = 0;
    win::Handle tolmarHandle = 0;
};

uint32_t EApiLibInitializeImpl();
uint32_t EApiLibUnInitializeImpl();

void ComInitForWmi();
win::Handle HelvacOpenDevice();
void HelvacInstallService();
