// The firmware ROM window of a simulated board: the 64 KiB at physical 0xF0000, as a board's
// BIOS area would hold them, with the board marker ("$$ZEP-" or "$$QAL-" and the board id)
// that identifies the board to the installer. The board description names them in its
// optional "firmware" member: {"marker": "$$ZEP-", "boardId": "SIM1"} are the defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct FirmwareIdentity {
    std::string marker = "$$ZEP-";
    std::string boardId = "SIM1";
};

// The identity the description names. False, with *error, when the description cannot be
// read or its "firmware" member is not a marker of the two and an id of 1 to 4 printable
// characters.
bool ReadFirmwareIdentity(const std::string& descriptionPath, FirmwareIdentity* identity,
                          std::string* error);

// The 64 KiB window: erased ROM (0xFF) with the marker, the id and a "$" after it.
std::vector<uint8_t> FirmwareRomImage(const FirmwareIdentity& identity);

}  // namespace sim
