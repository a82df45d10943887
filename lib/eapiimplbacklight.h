// The flat-panel backlight through the display brightness control.
#pragma once

#include <cstdint>

#include "include/EApi.h"
#include "platform/wintypes.h"

// One backlight the library knows about.
struct BacklightEntry {
    uint32_t id = EAPI_ID_BACKLIGHT_1;
    uint32_t enable = 0;          // 0 on, 0xFFFFFFFF off; derived at each enable query
    uint32_t currentLevel = 0;    // the display's level as last read or set
    uint32_t savedLevel = 0;      // the level before the last switch-off
    uint32_t maximumLevel = 100;  // the display's highest supported level
};

// Lives for the whole process: the saved level survives a teardown.
struct BacklightState {
    BacklightEntry table[1];
    win::Handle display = win::kInvalidHandle;  // "\\.\LCD", open while COM and display are up
};

void BacklightOpenDisplay();
void BacklightCloseDisplay();
uint32_t EApiVgaGetBacklightEnableImpl(uint32_t Id, uint32_t* pEnable);
uint32_t EApiVgaSetBacklightEnableImpl(uint32_t Id, uint32_t Enable);
uint32_t EApiVgaGetBacklightBrightnessImpl(uint32_t Id, uint32_t* pBright);
uint32_t EApiVgaSetBacklightBrightnessImpl(uint32_t Id, uint32_t Bright);
