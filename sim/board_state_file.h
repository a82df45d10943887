// The state file: what a board keeps across power cycles, kept across processes as JSON (the
// EC's boot counter, running-time meter and storage areas, and the EEPROMs' contents). A save
// writes only what changed over what the file holds, and replaces the file atomically.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/ec_firmware.h"

namespace sim {

// An EEPROM whose contents the state file keeps.
struct SavedEeprom {
    uint8_t address;
    std::span<uint8_t> contents;
};

// What the board keeps across power cycles, as it stands now.
struct SavedState {
    const EcNvState& nv;
    const std::vector<SavedEeprom>& eeproms;
    uint64_t runningTimeSeconds;
};

// What a save writes besides the running-time meter: one part of the EC's state or one
// EEPROM's contents (neither: the meter alone).
struct StateChange {
    std::optional<NvPart> nvPart = std::nullopt;
    std::optional<uint8_t> eeprom = std::nullopt;  // its address
};

// Reads the state file at `path`, when there is one, over `nv` and the EEPROMs' contents.
// Throws BoardError naming the file and the place in it.
void RestoreState(const std::string& path, EcNvState* nv, const std::vector<SavedEeprom>& eeproms);

// Writes `change` over what the file at `path` holds now, with the running-time meter; a file
// that no longer reads as a state is written whole from `now`. False with the reason in
// *error. The caller holds the board's lock, which serialises the writers of every process.
bool SaveState(const std::string& path, const StateChange& change, const SavedState& now,
               std::string* error);

// Whether the state file can be written now; false with the file and the reason in *why.
bool StateWritable(const std::string& path, std::string* why);

// A process killed in the middle of a save leaves its new file behind; nobody else will
// finish it.
void RemoveStaleTemporaries(const std::string& path);

}  // namespace sim
