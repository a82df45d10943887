/*
 * Turns one BoardScrape into Prometheus text. The tables give each family's header text, each
 * board value's identifier, label and unit conversion, and each board string's label. SampleOf
 * converts raw library numbers to exact decimal text, and EscapeLabelValue makes label values
 * quotable and valid UTF-8. FormatMetrics gathers the up, info, board and error-count samples and
 * prints them grouped family by family, in the order of kFamilies.
 */
#include "tools/metrics/metrics.h"

#include <cstdio>

#include "include/EApi.h"

namespace eapi_tools {

namespace {

struct FamilyText {
    Family family;
    const char* name;
    const char* type;
    const char* help;
};

// FormatMetrics prints families in this array's order. A family with no sample gets no HELP or
// TYPE lines, and a Family left out of this array is never printed.
constexpr FamilyText kFamilies[] = {
    {Family::kUp, "eapi_up", "gauge", "Whether the scrape could open the board (1) or not (0)."},
    {Family::kBoardInfo, "eapi_board_info", "gauge",
     "The board's identity in its labels; the value is always 1."},
    {Family::kBoots, "eapi_boots_total", "counter",
     "Boots of the board, from its boot counter (a rise is a reset)."},
    {Family::kRunningTime, "eapi_running_time_seconds", "gauge",
     "The board's running-time meter (it counts whole minutes)."},
    {Family::kTemperature, "eapi_temperature_celsius", "gauge", "Temperature of a sensor."},
    {Family::kVoltage, "eapi_voltage_volts", "gauge", "Voltage of a supply rail."},
    {Family::kFanSpeed, "eapi_fan_speed_rpm", "gauge", "Fan speed in revolutions per minute."},
    {Family::kScrapeErrors, "eapi_scrape_errors_total", "counter",
     "Scrapes that could not open the board or read one of its values."},
};

// Each row becomes one sample when the library returns a filled value. A labelName of "" gives an
// unlabelled sample, and `conversion` picks the unit change made in ConvertedValue.
constexpr BoardMetric kBoardMetrics[] = {
    {EAPI_ID_BOARD_BOOT_COUNTER_VAL, "boot counter", Family::kBoots, "", "", Conversion::kCount},
    {EAPI_ID_BOARD_RUNNING_TIME_METER_VAL, "running time", Family::kRunningTime, "", "",
     Conversion::kMinutesToSeconds},
    {EAPI_ID_HWMON_CPU_TEMP, "CPU temperature", Family::kTemperature, "sensor", "cpu",
     Conversion::kTenthsKelvinToCelsius},
    {EAPI_ID_HWMON_CHIPSET_TEMP, "chipset temperature", Family::kTemperature, "sensor", "chipset",
     Conversion::kTenthsKelvinToCelsius},
    {EAPI_ID_HWMON_SYSTEM_TEMP, "system temperature", Family::kTemperature, "sensor", "system",
     Conversion::kTenthsKelvinToCelsius},
    {EAPI_ID_HWMON_VOLTAGE_VCORE, "core voltage", Family::kVoltage, "rail", "vcore",
     Conversion::kMillivoltsToVolts},
    {EAPI_ID_HWMON_VOLTAGE_2V5, "2.5 V rail", Family::kVoltage, "rail", "2v5",
     Conversion::kMillivoltsToVolts},
    {EAPI_ID_HWMON_VOLTAGE_3V3, "3.3 V rail", Family::kVoltage, "rail", "3v3",
     Conversion::kMillivoltsToVolts},
    {EAPI_ID_HWMON_VOLTAGE_VBAT, "battery voltage", Family::kVoltage, "rail", "vbat",
     Conversion::kMillivoltsToVolts},
    {EAPI_ID_HWMON_VOLTAGE_5V, "5 V rail", Family::kVoltage, "rail", "5v",
     Conversion::kMillivoltsToVolts},
    {EAPI_ID_HWMON_VOLTAGE_5VSB, "5 V standby rail", Family::kVoltage, "rail", "5vsb",
     Conversion::kMillivoltsToVolts},
    {EAPI_ID_HWMON_VOLTAGE_12V, "12 V rail", Family::kVoltage, "rail", "12v",
     Conversion::kMillivoltsToVolts},
    {EAPI_ID_HWMON_FAN_CPU, "CPU fan", Family::kFanSpeed, "fan", "cpu", Conversion::kCount},
    {EAPI_ID_HWMON_FAN_SYSTEM, "system fan", Family::kFanSpeed, "fan", "system",
     Conversion::kCount},
};

// The labels of eapi_board_info, printed in this order. A string the board does not support leaves
// its label out.
constexpr InfoLabel kInfoLabels[] = {
    {EAPI_ID_BOARD_MANUFACTURER_STR, "manufacturer", "manufacturer"},
    {EAPI_ID_BOARD_NAME_STR, "board name", "name"},
    {EAPI_ID_BOARD_SERIAL_STR, "serial number", "serial"},
    {EAPI_ID_BOARD_BIOS_REVISION_STR, "BIOS revision", "bios"},
};

// U+FFFD encoded in UTF-8, written once for each byte that EscapeLabelValue rejects.
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// `value` / 10^decimals in exact decimal digits ("-3.5", "3.050"), without a detour through
// binary floating point.
std::string DecimalText(int64_t value, int decimals) {
    if (decimals == 0) {
        return std::to_string(value);
    }
    // scale is 10^decimals; for 3 decimals it is 1000.
    int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    // The digits come from the magnitude and the sign is printed on its own, so the sign survives
    // when the integer part is 0: -5 with one decimal prints "-0.5".
    const uint64_t magnitude = static_cast<uint64_t>(value < 0 ? -value : value);
    char text[48];
    std::snprintf(text, sizeof text, "%s%llu.%0*llu", value < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude / scale), decimals,
                  static_cast<unsigned long long>(magnitude % scale));
    return text;
}

std::string ConvertedValue(Conversion conversion, uint32_t raw) {
    switch (conversion) {
        case Conversion::kMinutesToSeconds:
            // Widened to 64 bits before multiplying, so even the largest minute count cannot wrap:
            // 4294967294 minutes give 257698037640 seconds.
            return std::to_string(static_cast<uint64_t>(raw) * 60);
        case Conversion::kTenthsKelvinToCelsius:
            // Subtracting in signed 64 bits lets readings below the offset come out negative. The
            // result is in tenths, printed with one decimal.
            return DecimalText(static_cast<int64_t>(raw) - EAPI_KELVINS_OFFSET, 1);
        case Conversion::kMillivoltsToVolts:
            // Three decimals turn millivolts into volts: raw 3300 gives "3.300", and 3050 gives
            // "3.050" because the fraction is zero-padded.
            return DecimalText(raw, 3);
        case Conversion::kCount:
            break;
    }
    // kCount, and any value the switch does not name, prints the raw number unchanged.
    return std::to_string(raw);
}

// The lead bytes of the multi-byte UTF-8 sequences: the lead's marker bits, the sequence's
// length and the least code point it may carry (anything less is an overlong form).
struct Utf8Lead {
    unsigned char mask;
    unsigned char marker;
    size_t length;
    uint32_t least;
};

// The rows are tried in turn. A lead that matches no row (a continuation byte 10xxxxxx, or 0xF8
// and above) is invalid.
constexpr Utf8Lead kUtf8Leads[] = {
    {0xE0, 0xC0, 2, 0x80},
    {0xF0, 0xE0, 3, 0x800},
    {0xF8, 0xF0, 4, 0x10000},
};

constexpr uint32_t kMaxCodePoint = 0x10FFFF;
constexpr uint32_t kFirstSurrogate = 0xD800;
constexpr uint32_t kLastSurrogate = 0xDFFF;

// The length of the UTF-8 sequence at `text[at]`, or 0 when it is not one (overlong forms,
// surrogates and code points above U+10FFFF included).
size_t Utf8SequenceLength(std::string_view text, size_t at) {
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(at) < 0x80) {
        return 1;
    }
    for (const Utf8Lead& lead : kUtf8Leads) {
        if ((byte(at) & lead.mask) != lead.marker) {
            continue;
        }
        // A sequence cut off by the end of the text is invalid, and is never read past the end.
        if (at + lead.length > text.size()) {
            return 0;
        }
        // The lead contributes the bits below its marker, and each continuation byte adds six. For
        // example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        uint32_t code = byte(at) & static_cast<unsigned char>(~lead.mask);
        for (size_t i = 1; i < lead.length; ++i) {
            if ((byte(at + i) & 0xC0) != 0x80) {
                return 0;
            }
            code = (code << 6) | (byte(at + i) & 0x3F);
        }
        // C0 80 decodes to 0, below the least value of 0x80, so the overlong form of NUL is
        // rejected. ED A0 80 decodes to 0xD800, a surrogate, and is rejected too.
        const bool valid = code >= lead.least && code <= kMaxCodePoint &&
                           (code < kFirstSurrogate || code > kLastSurrogate);
        return valid ? lead.length : 0;
    }
    return 0;
}

}  // namespace

std::span<const BoardMetric> BoardMetrics() {
    return kBoardMetrics;
}

std::span<const InfoLabel> InfoLabels() {
    return kInfoLabels;
}

Sample SampleOf(const BoardMetric& metric, uint32_t raw) {
    return {metric.family, metric.labelName, metric.labelValue,
            ConvertedValue(metric.conversion, raw)};
}

std::string EscapeLabelValue(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    size_t at = 0;
    while (at < value.size()) {
        const size_t length = Utf8SequenceLength(value, at);
        // Only the first byte of an invalid sequence is replaced and the scan resumes at the next
        // byte, so each stray byte becomes one U+FFFD.
        if (length == 0) {
            escaped += kReplacementCharacter;
            ++at;
            continue;
        }
        // Only single-byte characters can be one of the three escaped ones, so the lead byte alone
        // decides.
        const char c = value[at];
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '"') {
            escaped += "\\\"";
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped.append(value.substr(at, length));
        }
        at += length;
    }
    return escaped;
}

std::string FormatMetrics(const BoardScrape& scrape, uint64_t scrapeErrors) {
    std::vector<Sample> samples;
    // The up sample comes first, then the info sample only when up, and the error count last. All
    // of them are then regrouped by family.
    samples.push_back({Family::kUp, "", "", scrape.up ? "1" : "0"});
    if (scrape.up) {
        samples.push_back({Family::kBoardInfo, "", "", "1"});
    }
    samples.insert(samples.end(), scrape.samples.begin(), scrape.samples.end());
    samples.push_back({Family::kScrapeErrors, "", "", std::to_string(scrapeErrors)});

    std::string text;
    // Scanning every sample once per family keeps each family's samples together under one header,
    // in the order they were added.
    for (const FamilyText& family : kFamilies) {
        bool headed = false;
        for (const Sample& sample : samples) {
            if (sample.family != family.family) {
                continue;
            }
            if (!headed) {
                text += std::string("# HELP ") + family.name + " " + family.help + "\n";
                text += std::string("# TYPE ") + family.name + " " + family.type + "\n";
                headed = true;
            }
            text += family.name;
            // The info sample takes its labels from scrape.info rather than from its own label
            // fields. With no info strings it prints unlabelled, with value 1.
            if (sample.family == Family::kBoardInfo && !scrape.info.empty()) {
                std::string labels;
                for (const auto& [name, value] : scrape.info) {
                    labels +=
                        (labels.empty() ? "" : ",") + name + "=\"" + EscapeLabelValue(value) + "\"";
                }
                text += "{" + labels + "}";
            } else if (!sample.labelName.empty()) {
                text +=
                    "{" + sample.labelName + "=\"" + EscapeLabelValue(sample.labelValue) + "\"}";
            }
            text += " " + sample.value + "\n";
        }
    }
    return text;
}

}  // namespace eapi_tools
