// eapi info: every board string and value the board has.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "include/EApi.h"
#include "tools/eapi/board_items.h"
#include "tools/eapi/commands.h"
#include "tools/eapi/session.h"
#include "tools/metrics/board_read.h"

namespace eapi_cli {

namespace {

// Text shown for an item the board lacks; JSON gives null instead.
constexpr const char* kUnsupported = "unsupported";
// Text shown for a value read successfully but holding kNoValue; JSON also gives null, so only the
// text tells it from unsupported.
constexpr const char* kNoValueText = "no value";

// Pads each label to the longest label plus two spaces. With labels of 4 and 13 characters, the
// shorter gets 11 spaces and every value starts in column 15.
std::string AlignedLines(const std::vector<std::pair<std::string, std::string>>& lines) {
    size_t width = 0;
    for (const auto& [label, value] : lines) {
        width = std::max(width, label.size());
    }
    std::string text;
    for (const auto& [label, value] : lines) {
        text += label + std::string(width - label.size() + 2, ' ') + value + "\n";
    }
    return text;
}

// Reads all strings, then all values. Any status other than success or unsupported ends the
// command at once, with nothing printed, naming the item it was reading.
int ShowInfo(bool json) {
    nlohmann::ordered_json strings = nlohmann::ordered_json::object();
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    std::vector<std::pair<std::string, std::string>> lines;
    for (const BoardString& item : BoardStrings()) {
        std::string text;
        // The shared reader returns a plain number that is compared with the EAPI status codes;
        // errors are named as EApiBoardGetStringA.
        const uint32_t status = eapi_tools::ReadBoardString(item.id, &text);
        if (status == EAPI_STATUS_SUCCESS) {
            strings[item.key] = text;
            lines.emplace_back(item.label, text);
        } else if (status == EAPI_STATUS_UNSUPPORTED) {
            strings[item.key] = nullptr;
            lines.emplace_back(item.label, kUnsupported);
        } else {
            return Failed("EApiBoardGetStringA", status, std::string("reading ") + item.label);
        }
    }
    for (const BoardValue& item : BoardValues()) {
        uint32_t raw = 0;
        const EApiStatus_t status = EApiBoardGetValue(item.id, &raw);
        // Success with kNoValue is not formatted, so the raw marker never appears as a reading.
        if (status == EAPI_STATUS_SUCCESS && raw != kNoValue) {
            values[item.key] = ValueJson(item.kind, raw);
            lines.emplace_back(item.label, ValueText(item.kind, raw));
        } else if (status == EAPI_STATUS_SUCCESS || status == EAPI_STATUS_UNSUPPORTED) {
            values[item.key] = nullptr;
            lines.emplace_back(item.label,
                               status == EAPI_STATUS_SUCCESS ? kNoValueText : kUnsupported);
        } else {
            return Failed("EApiBoardGetValue", status, std::string("reading ") + item.label);
        }
    }
    // The text lines follow the order of BoardStrings then BoardValues; JSON keeps the same order
    // in two objects.
    Emit(json, {{"strings", strings}, {"values", values}}, AlignedLines(lines));
    return kExitOk;
}

}  // namespace

void AddInfoCommand(CLI::App& app, Cli& cli) {
    CLI::App* info = AddCommand(
        &app, "info", "Show every board string and value",
        "Board strings (manufacturer, name, revisions, serial number, platform type) and values:\n"
        "boot counter, running time (minutes), versions, temperatures (°C), voltages (V), fan\n"
        "speeds (rpm). Items the board does not have show as 'unsupported' (null in JSON); a\n"
        "value no source has filled in shows as 'no value'. In JSON each value has its raw\n"
        "number (as the library gives it), the reading and its unit.");
    OnChosenWithLibrary(info, cli, [](bool json) { return ShowInfo(json); });
}

}  // namespace eapi_cli
