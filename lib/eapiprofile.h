// The board profile: which back end serves the watchdog and GPIO, and where each board item
// comes from. Read from HKLM\SOFTWARE\ZEP\EAPI_PROFILE at every initialisation.
#pragma once

#include <cstdint>

// One 32-bit variable per value name of the profile key; all start at 0 at library load.
struct BoardProfile {
    uint32_t WDT = 0;
    uint32_t STORAGE = 0;
    uint32_t GPIO = 0;
    // (the RESOURCE_* and TOLMAR_ID_HWMON_* values follow, in the key's schema order)
};

void LoadBoardProfile();
