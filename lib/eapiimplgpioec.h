// GPIO on the EC.
#pragma once

#include <cstdint>

struct GpioEcState {};

uint32_t EApiGPIOGetLevelImpl(uint32_t Id, uint32_t Bitmask, uint32_t* pLevel);
uint32_t EApiGPIOSetLevelImpl(uint32_t Id, uint32_t Bitmask, uint32_t Level);
uint32_t EApiGPIOGetDirectionImpl(uint32_t Id, uint32_t Bitmask, uint32_t* pDirection);
uint32_t EApiGPIOSetDirectionImpl(uint32_t Id, uint32_t Bitmask, uint32_t Direction);
uint32_t EApiGPIOGetDirectionCapsImpl(uint32_t Id, uint32_t* pInputs, uint32_t* pOutputs);
