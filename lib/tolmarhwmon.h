// Hardware-monitor configuration of TOLMAR, read from HKLM\SOFTWARE\ZEP\TOLMAR\HWMON at every
// initialisation. The voltage scaling goes where the value conversion reads it
// (TolmarHwmValuesState::scale); the other node counts are kept here.
#pragma once

#include <cstdint>

constexpr const char* kTolmarHwmonKey = "SOFTWARE\\ZEP\\TOLMAR\\HWMON";

// Volts per converter count when the registry names no factor.
constexpr float kTolmarDefaultFactor = 0.016f;

struct TolmarHwmonState {
    // Read with the voltage scaling; no conversion depends on them.
    uint16_t fanNodes = 5;
    uint16_t tempNodes = 3;
};

// Loads the HWMON values from the registry; false when the key cannot be opened.
bool TolmarLoadHwmonConfig();
