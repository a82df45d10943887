/*
 * Tables of the board strings and values the eapi tool reads, and the conversion of a raw 32-bit
 * value into text or JSON. Each value row carries a ValueKind. Versions and PnP ids are decoded
 * from their bit layout. Other kinds go through their Scale row, which subtracts an offset,
 * divides, and supplies the decimals and unit. ValueText and ValueJson share those scales;
 * ValueText also splits running-time minutes into days, hours and minutes.
 */
#include "tools/eapi/board_items.h"

#include <cstdio>

#include "include/EApi.h"

namespace eapi_cli {

namespace {

// Each string id is paired with a camel-case name and a readable label.
constexpr BoardString kBoardStrings[] = {
    {EAPI_ID_BOARD_MANUFACTURER_STR, "manufacturer", "Manufacturer"},
    {EAPI_ID_BOARD_NAME_STR, "boardName", "Board name"},
    {EAPI_ID_BOARD_REVISION_STR, "boardRevision", "Board revision"},
    {EAPI_ID_BOARD_SERIAL_STR, "serialNumber", "Serial number"},
    {EAPI_ID_BOARD_BIOS_REVISION_STR, "biosRevision", "BIOS revision"},
    {EAPI_ID_BOARD_HW_REVISION_STR, "hardwareRevision", "Hardware revision"},
    {EAPI_ID_BOARD_PLATFORM_TYPE_STR, "platformType", "Platform type"},
};

// The kind in each row decides how ValueText and ValueJson present the raw value.
constexpr BoardValue kBoardValues[] = {
    {EAPI_ID_GET_EAPI_SPEC_VERSION, "specVersion", "EAPI specification", ValueKind::kVersion},
    {EAPI_ID_BOARD_BOOT_COUNTER_VAL, "bootCounter", "Boot counter", ValueKind::kCount},
    {EAPI_ID_BOARD_RUNNING_TIME_METER_VAL, "runningTime", "Running time", ValueKind::kMinutes},
    {EAPI_ID_BOARD_PNPID_VAL, "pnpId", "PnP id", ValueKind::kPnpId},
    {EAPI_ID_BOARD_PLATFORM_REV_VAL, "platformRevision", "Platform revision", ValueKind::kVersion},
    {EAPI_ID_BOARD_DRIVER_VERSION_VAL, "driverVersion", "Driver version", ValueKind::kVersion},
    {EAPI_ID_BOARD_LIB_VERSION_VAL, "libraryVersion", "Library version", ValueKind::kVersion},
    {EAPI_ID_HWMON_CPU_TEMP, "cpuTemperature", "CPU temperature", ValueKind::kTemperature},
    {EAPI_ID_HWMON_CHIPSET_TEMP, "chipsetTemperature", "Chipset temperature",
     ValueKind::kTemperature},
    {EAPI_ID_HWMON_SYSTEM_TEMP, "systemTemperature", "System temperature", ValueKind::kTemperature},
    {EAPI_ID_HWMON_VOLTAGE_VCORE, "coreVoltage", "Core voltage", ValueKind::kVoltage},
    {EAPI_ID_HWMON_VOLTAGE_2V5, "voltage2V5", "2.5 V rail", ValueKind::kVoltage},
    {EAPI_ID_HWMON_VOLTAGE_3V3, "voltage3V3", "3.3 V rail", ValueKind::kVoltage},
    {EAPI_ID_HWMON_VOLTAGE_VBAT, "batteryVoltage", "Battery voltage", ValueKind::kVoltage},
    {EAPI_ID_HWMON_VOLTAGE_5V, "voltage5V", "5 V rail", ValueKind::kVoltage},
    {EAPI_ID_HWMON_VOLTAGE_5VSB, "voltage5VStandby", "5 V standby rail", ValueKind::kVoltage},
    {EAPI_ID_HWMON_VOLTAGE_12V, "voltage12V", "12 V rail", ValueKind::kVoltage},
    {EAPI_ID_HWMON_FAN_CPU, "cpuFan", "CPU fan", ValueKind::kFanSpeed},
    {EAPI_ID_HWMON_FAN_SYSTEM, "systemFan", "System fan", ValueKind::kFanSpeed},
};

// A numeric reading: (raw - offset) / divisor, shown with that many decimals.
struct Scale {
    ValueKind kind;
    const char* unit;
    // Subtracted from the raw value before dividing.
    int64_t offset;
    int divisor;
    // 0 prints a plain integer; more prints a fixed-point number with that many digits.
    int decimals;
};

// Temperature subtracts EAPI_KELVINS_OFFSET, divides by 10 and shows one decimal. Voltage divides
// by 1000 with three decimals, so a raw 3300 shows "3.300 V". An empty unit adds nothing.
constexpr Scale kScales[] = {
    {ValueKind::kCount, "", 0, 1, 0},
    {ValueKind::kMinutes, "min", 0, 1, 0},
    {ValueKind::kTemperature, "°C", EAPI_KELVINS_OFFSET, 10, 1},
    {ValueKind::kVoltage, "V", 0, 1000, 3},
    {ValueKind::kFanSpeed, "rpm", 0, 1, 0},
};

// Linear search. It returns null for kinds with no row, version and PnP id among them, which
// ValueText and ValueJson handle before calling it.
const Scale* FindScale(ValueKind kind) {
    for (const Scale& scale : kScales) {
        if (scale.kind == kind) {
            return &scale;
        }
    }
    return nullptr;
}

std::string VersionText(uint32_t raw) {
    char text[32];
    // The EAPI_VER_GET macros split the raw value into version, revision and build, printed
    // dotted.
    std::snprintf(text, sizeof text, "%u.%u.%u", EAPI_VER_GET_VER(raw), EAPI_VER_GET_REV(raw),
                  EAPI_VER_GET_BUILD(raw));
    return text;
}

// The compressed form keeps the two bytes of (c1-'A'+1)<<10 | (c2-'A'+1)<<5 | (c3-'A'+1)
// swapped.
std::string PnpIdText(uint32_t raw) {
    // Only the low 16 bits are used, and their bytes are swapped back. Each 5-bit field then maps
    // 1 to 'A'. For example, raw 0x2104 swaps to 0x0421, whose fields are 1, 1 and 1, giving
    // "AAA".
    const uint32_t word = EAPI_PNPID_SWAP16(raw & 0xFFFF);
    std::string text;
    for (int shift : {10, 5, 0}) {
        text += static_cast<char>('A' - 1 + ((word >> shift) & 0x1F));
    }
    return text;
}

std::string NumberText(const Scale& scale, uint32_t raw) {
    // The 64-bit subtraction makes a raw value below the offset negative instead of wrapping.
    const int64_t shifted = static_cast<int64_t>(raw) - scale.offset;
    char text[48];
    if (scale.decimals == 0) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(shifted));
    } else {
        std::snprintf(text, sizeof text, "%.*f", scale.decimals,
                      static_cast<double>(shifted) / scale.divisor);
    }
    // The unit follows after a space only when it is not empty, so a count shows a bare number.
    return std::string(text) + (scale.unit[0] != '\0' ? std::string(" ") + scale.unit : "");
}

}  // namespace

std::span<const BoardString> BoardStrings() {
    return kBoardStrings;
}

std::span<const BoardValue> BoardValues() {
    return kBoardValues;
}

std::string ValueText(ValueKind kind, uint32_t raw) {
    switch (kind) {
        case ValueKind::kVersion:
            return VersionText(raw);
        case ValueKind::kPnpId:
            return PnpIdText(raw);
        default:
            break;
    }
    std::string text = NumberText(*FindScale(kind), raw);
    if (kind == ValueKind::kMinutes) {
        char split[64];
        // 1500 minutes gives "1500 min (1 d 1 h 0 min)": 1500/1440 is 1, 1500/60 is 25 and 25%24
        // is 1, and 1500%60 is 0.
        std::snprintf(split, sizeof split, " (%u d %u h %u min)", raw / (24 * 60), raw / 60 % 24,
                      raw % 60);
        text += split;
    }
    return text;
}

nlohmann::ordered_json ValueJson(ValueKind kind, uint32_t raw) {
    // ordered_json keeps the keys in insertion order: raw, value, unit.
    nlohmann::ordered_json value = {{"raw", raw}};
    switch (kind) {
        case ValueKind::kVersion:
            value["value"] = VersionText(raw);
            return value;
        case ValueKind::kPnpId:
            value["value"] = PnpIdText(raw);
            return value;
        default:
            break;
    }
    const Scale& scale = *FindScale(kind);
    const int64_t shifted = static_cast<int64_t>(raw) - scale.offset;
    // Kinds with divisor 1 store an integer. Others store an unrounded double, for example 3.3 for
    // a raw 3300 voltage; the decimals apply only to the text.
    if (scale.divisor == 1) {
        value["value"] = shifted;
    } else {
        value["value"] = static_cast<double>(shifted) / scale.divisor;
    }
    if (scale.unit[0] != '\0') {
        value["unit"] = scale.unit;
    }
    return value;
}

}  // namespace eapi_cli
