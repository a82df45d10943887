// GPIO on the EC: eight pins in one direction and one level register, reached as one bank
// or as single pins.
#pragma once

#include <cstdint>

#include "lib/helvacclient.h"

struct GpioEcState {
    EcRegRequest request;
};

// One row of the pin map. For a single pin the caller's bit space is bit 0 only.
struct EcGpioMapRow {
    uint32_t GpioId;
    uint8_t Kind;      // kEcGpioPin or kEcGpioBank
    uint8_t RegPage;   // EC address high byte of both registers
    uint8_t DirReg;    // direction register, bit n = pin n, 1 = input
    uint8_t LevelReg;  // level register, bit n = pin n, 1 = high
    uint32_t PinMask;  // the row's bits in the registers
    uint32_t OutputCaps;
    uint32_t InputCaps;
};

constexpr uint8_t kEcGpioPin = 0;
constexpr uint8_t kEcGpioBank = 1;

// Nullptr when the id is not in the map.
const EcGpioMapRow* EcGpioFind(uint32_t Id);

uint32_t EApiGPIOGetLevelImpl(uint32_t Id, uint32_t Bitmask, uint32_t* pLevel);
uint32_t EApiGPIOSetLevelImpl(uint32_t Id, uint32_t Bitmask, uint32_t Level);
uint32_t EApiGPIOGetDirectionImpl(uint32_t Id, uint32_t Bitmask, uint32_t* pDirection);
uint32_t EApiGPIOSetDirectionImpl(uint32_t Id, uint32_t Bitmask, uint32_t Direction);
uint32_t EApiGPIOGetDirectionCapsImpl(uint32_t Id, uint32_t* pInputs, uint32_t* pOutputs);
