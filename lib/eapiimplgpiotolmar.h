// GPIO on TOLMAR.
#pragma once

#include <cstdint>

struct GpioTolmarState {};

void TolmarGpioInit();
uint32_t EApiGPIOGetLevelImplTolmar(uint32_t Id, uint32_t Bitmask, uint32_t* pLevel);
uint32_t EApiGPIOSetLevelImplTolmar(uint32_t Id, uint32_t Bitmask, uint32_t Level);
uint32_t EApiGPIOGetDirectionImplTolmar(uint32_t Id, uint32_t Bitmask, uint32_t* pDirection);
uint32_t EApiGPIOSetDirectionImplTolmar(uint32_t Id, uint32_t Bitmask, uint32_t Direction);
uint32_t EApiGPIOGetDirectionCapsImplTolmar(uint32_t Id, uint32_t* pInputs, uint32_t* pOutputs);
