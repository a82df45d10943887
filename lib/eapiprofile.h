// The board profile: which back end serves the watchdog and GPIO, and where each board item
// comes from. Read from HKLM\SOFTWARE\ZEP\EAPI_PROFILE at every initialisation.
#pragma once

#include <cstdint>
#include <span>

// Back-end selectors of the watchdog and GPIO families.
constexpr uint32_t kBackendTolmar = 2;
constexpr uint32_t kBackendEc = 3;

// Source selectors of the board items.
constexpr uint32_t kSourceNone = 0;
constexpr uint32_t kSourceSoftware = 1;
constexpr uint32_t kSourceTolmar = 2;
constexpr uint32_t kSourceEc = 3;

// One 32-bit variable per value name of the profile key, in the key's schema order; all start
// at 0 when the library is loaded and are never reset within the process.
struct BoardProfile {
    uint32_t WDT = 0;
    uint32_t STORAGE = 0;
    uint32_t GPIO = 0;
    uint32_t RESOURCE_BOARD_MANUFACTURER_STR = 0;
    uint32_t RESOURCE_BOARD_NAME_STR = 0;
    uint32_t RESOURCE_BOARD_SERIAL_STR = 0;
    uint32_t RESOURCE_BOARD_BIOS_REVISION_STR = 0;
    uint32_t RESOURCE_BOARD_PLATFORM_TYPE_STR = 0;
    uint32_t RESOURCE_GET_EAPI_SPEC_VERSION = 0;
    uint32_t RESOURCE_BOARD_BOOT_COUNTER_VAL = 0;
    uint32_t RESOURCE_BOARD_RUNNING_TIME_METER_VAL = 0;
    uint32_t RESOURCE_BOARD_PNPID_VAL = 0;
    uint32_t RESOURCE_BOARD_PLATFORM_REV_VAL = 0;
    uint32_t RESOURCE_BOARD_DRIVER_VERSION_VAL = 0;
    uint32_t RESOURCE_BOARD_LIB_VERSION_VAL = 0;
    uint32_t RESOURCE_HWMON_CPU_TEMP = 0;
    uint32_t RESOURCE_HWMON_CHIPSET_TEMP = 0;
    uint32_t RESOURCE_HWMON_SYSTEM_TEMP = 0;
    uint32_t RESOURCE_HWMON_VOLTAGE_VCORE = 0;
    uint32_t RESOURCE_HWMON_VOLTAGE_2V5 = 0;
    uint32_t RESOURCE_HWMON_VOLTAGE_3V3 = 0;
    uint32_t RESOURCE_HWMON_VOLTAGE_VBAT = 0;
    uint32_t RESOURCE_HWMON_VOLTAGE_5V = 0;
    uint32_t RESOURCE_HWMON_VOLTAGE_5VSB = 0;
    uint32_t RESOURCE_HWMON_VOLTAGE_12V = 0;
    uint32_t RESOURCE_HWMON_FAN_CPU = 0;
    uint32_t RESOURCE_HWMON_FAN_SYSTEM = 0;
    uint32_t TOLMAR_ID_HWMON_CPU_TEMP = 0;
    uint32_t TOLMAR_ID_HWMON_CHIPSET_TEMP = 0;
    uint32_t TOLMAR_ID_HWMON_SYSTEM_TEMP = 0;
    uint32_t TOLMAR_ID_HWMON_VOLTAGE_VCORE = 0;
    uint32_t TOLMAR_ID_HWMON_VOLTAGE_2V5 = 0;
    uint32_t TOLMAR_ID_HWMON_VOLTAGE_3V3 = 0;
    uint32_t TOLMAR_ID_HWMON_VOLTAGE_VBAT = 0;
    uint32_t TOLMAR_ID_HWMON_VOLTAGE_5V = 0;
    uint32_t TOLMAR_ID_HWMON_VOLTAGE_5VSB = 0;
    uint32_t TOLMAR_ID_HWMON_VOLTAGE_12V = 0;
    uint32_t TOLMAR_ID_HWMON_FAN_CPU = 0;
    uint32_t TOLMAR_ID_HWMON_FAN_SYSTEM = 0;
};

// One value of the key: its name, its variable, and its default, applied only when the EC
// device is usable.
struct ProfileValue {
    const char* name;
    uint32_t BoardProfile::*variable;
    uint32_t defaultValue;
};

// The key's schema, in the order the values are read (BoardProfile's order).
std::span<const ProfileValue> ProfileSchema();

void LoadBoardProfile();
