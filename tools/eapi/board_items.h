// The board strings and values that `eapi info` shows: their identifiers, names and units,
// and how a raw value becomes a reading.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

namespace eapi_cli {

struct BoardString {
    uint32_t id;
    const char* key;    // JSON key
    const char* label;  // text label
};

// How a raw board value reads.
enum class ValueKind {
    kCount,        // a plain count
    kMinutes,      // running time in minutes
    kVersion,      // major.minor.revision in bits 31-24, 23-16, 15-0
    kPnpId,        // three letters in compressed PnP form
    kTemperature,  // tenths of a Kelvin, shown in degrees Celsius
    kVoltage,      // millivolts, shown in volts
    kFanSpeed,     // revolutions per minute
};

struct BoardValue {
    uint32_t id;
    const char* key;
    const char* label;
    ValueKind kind;
};

std::span<const BoardString> BoardStrings();
std::span<const BoardValue> BoardValues();

// The library's mark of a value that no source has filled in.
constexpr uint32_t kNoValue = 0xFFFFFFFF;

// "45.0 °C", "1.049 V", "1.0.0", "QAL", "1234 min (0 d 20 h 34 min)"
std::string ValueText(ValueKind kind, uint32_t raw);
// {"raw": 3181, "value": 45.0, "unit": "°C"}; versions and PnP ids as text, without a unit.
nlohmann::ordered_json ValueJson(ValueKind kind, uint32_t raw);

}  // namespace eapi_cli
