// The flat-panel backlight through the display brightness control.
#pragma once

#include <cstdint>

struct BacklightState {};

void BacklightOpenDisplay();
void BacklightCloseDisplay();
uint32_t EApiVgaGetBacklightEnableImpl(uint32_t Id, uint32_t* pEnable);
uint32_t EApiVgaSetBacklightEnableImpl(uint32_t Id, uint32_t Enable);
uint32_t EApiVgaGetBacklightBrightnessImpl(uint32_t Id, uint32_t* pBright);
uint32_t EApiVgaSetBacklightBrightnessImpl(uint32_t Id, uint32_t Bright);
