/*
 * Reads the board's firmware identity from its JSON description and builds the 64 KiB ROM window
 * that carries it. The reader starts from the defaults and replaces only the fields the
 * description names; the image writer places marker, id and terminator at a fixed offset in an
 * erased window.
 */
#include "sim/firmware_rom.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace sim {

namespace {

constexpr size_t kWindowSize = 0x10000;
// Where the board's BIOS keeps its identification strings in the simulated ROM.
constexpr size_t kMarkerOffset = 0xE0C0;

// Stores the message and yields false, so each failure path is one return; error must not be null.
bool Refuse(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

}  // namespace

bool ReadFirmwareIdentity(const std::string& descriptionPath, FirmwareIdentity* identity,
                          std::string* error) {
    std::ifstream in(descriptionPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        return Refuse(error, "cannot read the board description \"" + descriptionPath + "\"");
    }
    const nlohmann::json description = nlohmann::json::parse(text.str(), nullptr, false);
    if (description.is_discarded() || !description.is_object()) {
        return Refuse(error, "the board description \"" + descriptionPath + "\" is not valid");
    }
    *identity = FirmwareIdentity{};
    // Absent, or without a marker or boardId, the identity keeps the defaults set just above.
    const auto firmware = description.find("firmware");
    if (firmware == description.end()) {
        return true;
    }
    const std::string where = descriptionPath + ": firmware";
    if (!firmware->is_object()) {
        return Refuse(error, where + " is not an object");
    }
    if (const auto marker = firmware->find("marker"); marker != firmware->end()) {
        if (!marker->is_string() || (*marker != "$$ZEP-" && *marker != "$$QAL-")) {
            return Refuse(error, where + ".marker is neither \"$$ZEP-\" nor \"$$QAL-\"");
        }
        identity->marker = marker->get<std::string>();
    }
    if (const auto id = firmware->find("boardId"); id != firmware->end()) {
        // A non-string id becomes empty and so fails the length test below.
        const std::string text = id->is_string() ? id->get<std::string>() : std::string();
        bool printable = !text.empty() && text.size() <= 4;
        for (const char c : text) {
            printable = printable && c > 0x20 && c < 0x7F && c != '\\' && c != '/' && c != ':';
        }
        if (!printable) {
            return Refuse(error, where + ".boardId is not 1 to 4 printable characters");
        }
        identity->boardId = text;
    }
    return true;
}

std::vector<uint8_t> FirmwareRomImage(const FirmwareIdentity& identity) {
    std::vector<uint8_t> rom(kWindowSize, 0xFF);
    const std::string text = identity.marker + identity.boardId + "$";
    // With the defaults, "$$ZEP-SIM1$" fills the 11 bytes from 0xE0C0 to 0xE0CA; the rest stays
    // 0xFF.
    std::copy(text.begin(), text.end(), rom.begin() + kMarkerOffset);
    // An id shorter than four characters ends with a zero, as the firmware stores it.
    if (identity.boardId.size() < 4) {
        // An id "AB" puts this zero at 0xE0C0 + 6 + 2 = 0xE0C8, the byte the "$" was copied to.
        rom[kMarkerOffset + identity.marker.size() + identity.boardId.size()] = 0;
    }
    return rom;
}

}  // namespace sim
