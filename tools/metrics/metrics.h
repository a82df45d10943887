// The board in the Prometheus text format, shared by `eapi metrics` and eapi-exporter: the
// metrics and the library's identifiers behind them, and the text a scrape becomes. No
// library call here (board_read.h reads the board).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eapi_tools {

// The metric families, in the order they are printed.
enum class Family {
    kUp,
    kBoardInfo,
    kBoots,
    kRunningTime,
    kTemperature,
    kVoltage,
    kFanSpeed,
    kScrapeErrors,
};

// How the library's raw number becomes the metric's unit.
enum class Conversion {
    kCount,
    kMinutesToSeconds,
    kTenthsKelvinToCelsius,
    kMillivoltsToVolts,
};

// A board value and the sample it becomes.
struct BoardMetric {
    uint32_t id;       // EAPI_ID_...
    const char* what;  // for messages
    Family family;
    const char* labelName;  // "" for none
    const char* labelValue;
    Conversion conversion;
};

// A board string and the label of eapi_board_info it becomes.
struct InfoLabel {
    uint32_t id;
    const char* what;
    const char* label;
};

std::span<const BoardMetric> BoardMetrics();
std::span<const InfoLabel> InfoLabels();

// One sample: its family, at most one label, and its value as exact decimal text.
struct Sample {
    Family family;
    std::string labelName;  // empty: no label
    std::string labelValue;
    std::string value;
};

// What one scrape found. A value the board lacks (unsupported, or never filled in) is simply
// not among the samples; a read that failed is named in `errors`.
struct BoardScrape {
    bool up = false;                                        // the library could be initialised
    std::vector<std::pair<std::string, std::string>> info;  // eapi_board_info's labels
    std::vector<Sample> samples;
    std::vector<std::string> errors;

    bool Failed() const { return !up || !errors.empty(); }
};

// The sample of a raw value the library gave for `metric`.
Sample SampleOf(const BoardMetric& metric, uint32_t raw);

// The scrape in the Prometheus text format (version 0.0.4), with the count of failed scrapes
// so far (this one included).
std::string FormatMetrics(const BoardScrape& scrape, uint64_t scrapeErrors);

// A label value as the text format writes it between its quotes: backslash, double quote and
// line feed escaped, and bytes that are not UTF-8 replaced by U+FFFD (Prometheus refuses the
// whole scrape over one invalid label value).
std::string EscapeLabelValue(std::string_view value);

// The content type of the text format, for HTTP.
inline constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace eapi_tools
