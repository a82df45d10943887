// Hardware-monitor values from TOLMAR.
#pragma once

#include <cstdint>

struct TolmarHwmonState {};

// Loads the HWMON values from the registry; false when the key cannot be opened.
bool TolmarLoadHwmonConfig();
