// The board's firmware ROM as the host sees it in the 64 KiB window at physical 0xF0000.
// Erased bytes read 0xFF; the description's "firmware.boardMarker" ("$$ZEP-" or "$$QAL-"
// and the four-character board id, e.g. "$$ZEP-SIM1") is in it at "firmware.markerOffset"
// (0xE000 unless the description says), followed by a zero byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

constexpr size_t kFirmwareWindowSize = 0x10000;

// The window of the board a description describes. False with *error (naming the file and
// the place in it) when the description cannot be read or its firmware part is wrong.
bool FirmwareWindow(const std::string& descriptionPath, std::vector<uint8_t>* window,
                    std::string* error);

}  // namespace sim
