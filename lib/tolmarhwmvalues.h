// TOLMAR hardware-monitor values in EApi units: the converted block and its reader.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

constexpr uint32_t kTolmarFanNodes = 5;
constexpr uint32_t kTolmarVoltNodes = 10;
constexpr uint32_t kTolmarTempNodes = 3;

// Node classes of TolmarHwmValue.
constexpr uint32_t kTolmarHwmClassFan = 0;
constexpr uint32_t kTolmarHwmClassVolt = 1;
constexpr uint32_t kTolmarHwmClassTemp = 2;

// The converted block; zero until the first successful read.
struct TolmarHwmValues {
    uint32_t Fan[kTolmarFanNodes] = {};  // revolutions per minute, fans 1 to 5
    float Volt[kTolmarVoltNodes] = {};   // volts, nodes 0 to 9
    float Temp[kTolmarTempNodes] = {};   // degrees Celsius, nodes 0 to 2
};

// The voltage scaling from HKLM\SOFTWARE\ZEP\TOLMAR\HWMON, as the configuration loader
// leaves it: volts = count * factor, or count * |factor| - subtrahend for a negative factor.
struct TolmarVoltScale {
    uint16_t nodes = kTolmarVoltNodes;
    float factor[kTolmarVoltNodes] = {0.016f, 0.016f, 0.016f, 0.016f, 0.016f,
                                      0.016f, 0.016f, 0.016f, 0.016f, 0.016f};
    float subtrahend[kTolmarVoltNodes] = {};
};

// Process-wide, kept across un-initialisation.
struct TolmarHwmValuesState {
    TolmarHwmValues block;
    TolmarVoltScale scale;
};

// Reads the driver's hardware-monitor record and converts it into *values. 0 on failure
// (invalid handle: last error 6; null values: 1784; else the driver's), *values unchanged.
uint32_t TolmarReadHwm(win::Handle handle, TolmarHwmValues* values);

// Refreshes the process-wide block and returns one node in EApi units: class 0 fan in rpm,
// class 1 voltage in millivolts, class 2 temperature in tenths of a Kelvin; 0 for any other
// class or node.
uint32_t TolmarHwmValue(uint32_t nodeClass, uint32_t node);
