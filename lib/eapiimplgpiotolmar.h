// GPIO on TOLMAR: the driver's output and input words as EApi pins and one bank. The output
// lines come first, then the input lines; every line's direction is fixed by the hardware.
#pragma once

#include <cstdint>

// One row of the GPIO table.
struct TolmarGpioEntry {
    uint32_t Id;          // the EApi identifier the row answers to
    uint8_t Kind;         // kTolmarGpioPin or kTolmarGpioBank
    uint32_t Bit;         // a pin's bit in its driver word (output or input word)
    uint32_t OutputCaps;  // pin: 1 for an output; bank: the mask of its output bits
    uint32_t InputCaps;   // pin: 1 for an input; bank: the mask of its input bits
};

constexpr uint8_t kTolmarGpioPin = 0;
constexpr uint8_t kTolmarGpioBank = 1;

// The driver's words are 16 bits, so at most 16 outputs and 16 inputs, and the bank fits in
// 32 bits.
constexpr uint32_t kTolmarGpioMaxLines = 16;
constexpr uint32_t kTolmarGpioMaxRows = 2 * kTolmarGpioMaxLines + 1;

// Built at initialisation when TOLMAR serves GPIO; kept until the next one.
struct GpioTolmarState {
    uint32_t outputs = 0;  // O
    uint32_t inputs = 0;   // I
    uint32_t rows = 0;     // O + I + 1 once built
    TolmarGpioEntry table[kTolmarGpioMaxRows] = {};
};

// Reads the driver's configuration word and builds the table (only the bank, with no bits,
// when the word cannot be read).
void TolmarGpioInit();

uint32_t EApiGPIOGetLevelImplTolmar(uint32_t Id, uint32_t Bitmask, uint32_t* pLevel);
uint32_t EApiGPIOSetLevelImplTolmar(uint32_t Id, uint32_t Bitmask, uint32_t Level);
uint32_t EApiGPIOGetDirectionImplTolmar(uint32_t Id, uint32_t Bitmask, uint32_t* pDirection);
uint32_t EApiGPIOSetDirectionImplTolmar(uint32_t Id, uint32_t Bitmask, uint32_t Direction);
uint32_t EApiGPIOGetDirectionCapsImplTolmar(uint32_t Id, uint32_t* pInputs, uint32_t* pOutputs);
