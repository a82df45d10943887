#include "lib/eapiprofile.h"

#include <cstdio>

#include "lib/velmarstate.h"
#include "platform/services.h"

namespace {

constexpr const char* kProfileKey = "SOFTWARE\\ZEP\\EAPI_PROFILE";

// Every value is queried into an area of this size; longer data is ignored.
constexpr uint32_t kValueArea = 16;

// The key's schema, in the order the values are read. The defaults describe an EC board:
// watchdog, GPIO and storage on the EC, board strings from the operating system, the fixed
// values from the library, the measured values from the EC.
constexpr ProfileValue kProfileSchema[] = {
    {"WDT", &BoardProfile::WDT, kBackendEc},
    {"STORAGE", &BoardProfile::STORAGE, kBackendEc},
    {"GPIO", &BoardProfile::GPIO, kBackendEc},
    {"RESOURCE_BOARD_MANUFACTURER_STR", &BoardProfile::RESOURCE_BOARD_MANUFACTURER_STR,
     kSourceSoftware},
    {"RESOURCE_BOARD_NAME_STR", &BoardProfile::RESOURCE_BOARD_NAME_STR, kSourceSoftware},
    {"RESOURCE_BOARD_SERIAL_STR", &BoardProfile::RESOURCE_BOARD_SERIAL_STR, kSourceSoftware},
    {"RESOURCE_BOARD_BIOS_REVISION_STR", &BoardProfile::RESOURCE_BOARD_BIOS_REVISION_STR,
     kSourceSoftware},
    {"RESOURCE_BOARD_PLATFORM_TYPE_STR", &BoardProfile::RESOURCE_BOARD_PLATFORM_TYPE_STR,
     kSourceSoftware},
    {"RESOURCE_GET_EAPI_SPEC_VERSION", &BoardProfile::RESOURCE_GET_EAPI_SPEC_VERSION,
     kSourceSoftware},
    {"RESOURCE_BOARD_BOOT_COUNTER_VAL", &BoardProfile::RESOURCE_BOARD_BOOT_COUNTER_VAL, kSourceEc},
    {"RESOURCE_BOARD_RUNNING_TIME_METER_VAL", &BoardProfile::RESOURCE_BOARD_RUNNING_TIME_METER_VAL,
     kSourceEc},
    {"RESOURCE_BOARD_PNPID_VAL", &BoardProfile::RESOURCE_BOARD_PNPID_VAL, kSourceSoftware},
    {"RESOURCE_BOARD_PLATFORM_REV_VAL", &BoardProfile::RESOURCE_BOARD_PLATFORM_REV_VAL,
     kSourceSoftware},
    {"RESOURCE_BOARD_DRIVER_VERSION_VAL", &BoardProfile::RESOURCE_BOARD_DRIVER_VERSION_VAL,
     kSourceSoftware},
    {"RESOURCE_BOARD_LIB_VERSION_VAL", &BoardProfile::RESOURCE_BOARD_LIB_VERSION_VAL,
     kSourceSoftware},
    {"RESOURCE_HWMON_CPU_TEMP", &BoardProfile::RESOURCE_HWMON_CPU_TEMP, kSourceEc},
    {"RESOURCE_HWMON_CHIPSET_TEMP", &BoardProfile::RESOURCE_HWMON_CHIPSET_TEMP, kSourceNone},
    {"RESOURCE_HWMON_SYSTEM_TEMP", &BoardProfile::RESOURCE_HWMON_SYSTEM_TEMP, kSourceEc},
    {"RESOURCE_HWMON_VOLTAGE_VCORE", &BoardProfile::RESOURCE_HWMON_VOLTAGE_VCORE, kSourceEc},
    {"RESOURCE_HWMON_VOLTAGE_2V5", &BoardProfile::RESOURCE_HWMON_VOLTAGE_2V5, kSourceNone},
    {"RESOURCE_HWMON_VOLTAGE_3V3", &BoardProfile::RESOURCE_HWMON_VOLTAGE_3V3, kSourceEc},
    {"RESOURCE_HWMON_VOLTAGE_VBAT", &BoardProfile::RESOURCE_HWMON_VOLTAGE_VBAT, kSourceEc},
    {"RESOURCE_HWMON_VOLTAGE_5V", &BoardProfile::RESOURCE_HWMON_VOLTAGE_5V, kSourceEc},
    {"RESOURCE_HWMON_VOLTAGE_5VSB", &BoardProfile::RESOURCE_HWMON_VOLTAGE_5VSB, kSourceNone},
    {"RESOURCE_HWMON_VOLTAGE_12V", &BoardProfile::RESOURCE_HWMON_VOLTAGE_12V, kSourceEc},
    {"RESOURCE_HWMON_FAN_CPU", &BoardProfile::RESOURCE_HWMON_FAN_CPU, kSourceEc},
    {"RESOURCE_HWMON_FAN_SYSTEM", &BoardProfile::RESOURCE_HWMON_FAN_SYSTEM, kSourceEc},
    {"TOLMAR_ID_HWMON_CPU_TEMP", &BoardProfile::TOLMAR_ID_HWMON_CPU_TEMP, 0},
    {"TOLMAR_ID_HWMON_CHIPSET_TEMP", &BoardProfile::TOLMAR_ID_HWMON_CHIPSET_TEMP, 0},
    {"TOLMAR_ID_HWMON_SYSTEM_TEMP", &BoardProfile::TOLMAR_ID_HWMON_SYSTEM_TEMP, 0},
    {"TOLMAR_ID_HWMON_VOLTAGE_VCORE", &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_VCORE, 0},
    {"TOLMAR_ID_HWMON_VOLTAGE_2V5", &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_2V5, 0},
    {"TOLMAR_ID_HWMON_VOLTAGE_3V3", &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_3V3, 0},
    {"TOLMAR_ID_HWMON_VOLTAGE_VBAT", &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_VBAT, 0},
    {"TOLMAR_ID_HWMON_VOLTAGE_5V", &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_5V, 0},
    {"TOLMAR_ID_HWMON_VOLTAGE_5VSB", &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_5VSB, 0},
    {"TOLMAR_ID_HWMON_VOLTAGE_12V", &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_12V, 0},
    {"TOLMAR_ID_HWMON_FAN_CPU", &BoardProfile::TOLMAR_ID_HWMON_FAN_CPU, 0},
    {"TOLMAR_ID_HWMON_FAN_SYSTEM", &BoardProfile::TOLMAR_ID_HWMON_FAN_SYSTEM, 0},
};

// The value's data as a little-endian number; bytes beyond the data count as 0.
uint32_t LittleEndian32(const uint8_t* data, uint32_t size) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < 4 && i < size; ++i) {
        value |= static_cast<uint32_t>(data[i]) << (8 * i);
    }
    return value;
}

}  // namespace

std::span<const ProfileValue> ProfileSchema() {
    return kProfileSchema;
}

void LoadBoardProfile() {
    BoardProfile& profile = Velmar().profile;
    // Without the EC only the registry configures the board; the variables keep what they
    // held (0 after load), so unconfigured families answer "unsupported".
    if (win::IsUsable(Velmar().lib.ecHandle)) {
        for (const ProfileValue& value : kProfileSchema) {
            profile.*value.variable = value.defaultValue;
        }
    }

    platform::Registry& registry = *platform::Services().registry;
    platform::RegKey key = 0;
    const uint32_t error = registry.OpenKey(kProfileKey, win::kKeyRead, &key);
    if (error != win::kErrorSuccess) {
        char line[64];
        std::snprintf(line, sizeof line, " Open key fail error code = %d", static_cast<int>(error));
        platform::Services().ui->DebugOutput(line);
        return;
    }
    for (const ProfileValue& value : kProfileSchema) {
        uint8_t data[kValueArea] = {};
        uint32_t size = sizeof data;
        // Any registry type is taken: its first four bytes are the number.
        if (registry.QueryValue(key, value.name, nullptr, data, &size) == win::kErrorSuccess &&
            size >= 1 && size <= sizeof data) {
            profile.*value.variable = LittleEndian32(data, size);
        }
    }
    registry.CloseKey(key);
}
