#include "sim/firmware_rom.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace sim {

namespace {

using nlohmann::json;

constexpr const char* kMarkers[] = {"$$ZEP-", "$$QAL-"};
constexpr size_t kMarkerLength = 6;
constexpr size_t kBoardIdLength = 4;
constexpr size_t kDefaultMarkerOffset = 0xE000;

bool Fail(std::string* error, const std::string& where, const std::string& what) {
    *error = where + ": " + what;
    return false;
}

bool KnownMarker(const std::string& text) {
    return std::any_of(std::begin(kMarkers), std::end(kMarkers),
                       [&](const char* m) { return text.compare(0, kMarkerLength, m) == 0; });
}

}  // namespace

bool FirmwareWindow(const std::string& descriptionPath, std::vector<uint8_t>* window,
                    std::string* error) {
    std::ifstream in(descriptionPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        return Fail(error, descriptionPath, "cannot read the board description");
    }
    const json description = json::parse(text.str(), nullptr, false);
    if (!description.is_object()) {
        return Fail(error, descriptionPath, "not a JSON object");
    }
    window->assign(kFirmwareWindowSize, 0xFF);
    const auto firmware = description.find("firmware");
    if (firmware == description.end()) {
        return true;  // an erased ROM: no marker
    }
    const std::string where = descriptionPath + ": firmware";
    if (!firmware->is_object()) {
        return Fail(error, where, "expected an object");
    }
    const auto marker = firmware->find("boardMarker");
    if (marker == firmware->end() || !marker->is_string() ||
        marker->get<std::string>().size() != kMarkerLength + kBoardIdLength ||
        !KnownMarker(marker->get<std::string>())) {
        return Fail(error, where + ".boardMarker",
                    "expected \"$$ZEP-\" or \"$$QAL-\" and a four-character board id");
    }
    size_t offset = kDefaultMarkerOffset;
    if (const auto at = firmware->find("markerOffset"); at != firmware->end()) {
        const size_t room = kFirmwareWindowSize - kMarkerLength - kBoardIdLength - 1;
        if (!at->is_number_unsigned() || at->get<uint64_t>() > room) {
            return Fail(error, where + ".markerOffset",
                        "expected a number from 0 to " + std::to_string(room));
        }
        offset = at->get<size_t>();
    }
    const std::string bytes = marker->get<std::string>();
    std::copy(bytes.begin(), bytes.end(), window->begin() + static_cast<std::ptrdiff_t>(offset));
    (*window)[offset + bytes.size()] = 0;
    return true;
}

}  // namespace sim
