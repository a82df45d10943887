#include "sim/board_state_file.h"

#ifndef _WIN32
#include <signal.h>
#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/file_io.h"
#include "sim/board_json.h"

namespace sim {

using nlohmann::json;

namespace {

std::string StateReason(const std::string& statePath, const char* what, int error) {
    return "board state file \"" + statePath + "\": " + fileio::Describe(what, statePath, error);
}

#ifdef _WIN32
// The Windows test build of the drivers keeps the board in its one process: a temporary file
// of another process is left alone.
bool ProcessAlive(long) {
    return true;
}
#else
bool ProcessAlive(long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
#endif

void Restore(const json& state, const std::string& path, EcNvState* nv,
             const std::vector<SavedEeprom>& eeproms) {
    const auto At = [&path](const std::string& place) { return path + ": " + place; };
    Object(state, path);
    if (const json* v = Member(state, "bootCounter")) {
        nv->bootCounter = static_cast<uint32_t>(Number(*v, At("bootCounter"), 0xFFFFFFFF));
    }
    if (const json* v = Member(state, "runningTimeSeconds")) {
        nv->runningTimeSeconds =
            Number(*v, At("runningTimeSeconds"), EcNvState::kMaxRunningTimeSeconds);
    }
    if (const json* v = Member(state, "standardArea")) {
        Area(*v, At("standardArea"), nv->standardArea);
    }
    if (const json* v = Member(state, "vendorArea")) {
        Area(*v, At("vendorArea"), nv->vendorArea);
    }
    if (const json* saved = Member(state, "eeproms")) {
        Object(*saved, At("eeproms"));
        for (const SavedEeprom& eeprom : eeproms) {
            if (const json* v = Member(*saved, AddressKey(eeprom.address).c_str())) {
                const std::vector<uint8_t> bytes =
                    Bytes(*v, At("eeproms." + AddressKey(eeprom.address)), eeprom.contents.size());
                std::copy(bytes.begin(), bytes.end(), eeprom.contents.begin());
            }
        }
    }
}

void PutEeprom(json& state, const SavedEeprom& eeprom) {
    state["eeproms"][AddressKey(eeprom.address)] =
        Hex(eeprom.contents.data(), eeprom.contents.size());
}

// Everything the board keeps across power cycles, as the state file holds it.
void PutAllState(json& state, const SavedState& now) {
    state["bootCounter"] = now.nv.bootCounter;
    state["standardArea"] = Hex(now.nv.standardArea.data(), now.nv.standardArea.size());
    state["vendorArea"] = Hex(now.nv.vendorArea.data(), now.nv.vendorArea.size());
    for (const SavedEeprom& eeprom : now.eeproms) {
        PutEeprom(state, eeprom);
    }
}

void PutChange(json& state, const StateChange& change, const SavedState& now) {
    if (change.nvPart) {
        switch (*change.nvPart) {
            case NvPart::kBootCounter:
                state["bootCounter"] = now.nv.bootCounter;
                break;
            case NvPart::kStandardArea:
                state["standardArea"] = Hex(now.nv.standardArea.data(), now.nv.standardArea.size());
                break;
            case NvPart::kVendorArea:
                state["vendorArea"] = Hex(now.nv.vendorArea.data(), now.nv.vendorArea.size());
                break;
        }
    }
    if (change.eeprom) {
        for (const SavedEeprom& eeprom : now.eeproms) {
            if (eeprom.address == *change.eeprom) {
                if (!state["eeproms"].is_object()) {
                    state["eeproms"] = json::object();
                }
                PutEeprom(state, eeprom);
            }
        }
    }
}

}  // namespace

void RestoreState(const std::string& path, EcNvState* nv, const std::vector<SavedEeprom>& eeproms) {
    if (!path.empty() && std::filesystem::exists(path)) {
        Restore(ParseFile(path, "board state file"), path, nv, eeproms);
    }
}

// Only what changed is written, over what the file holds now, so that a board made afresh
// from the same file (another description's memory, a test's second board) keeps the other
// fields; a file that no longer reads as a state is written whole from this board. The file
// is replaced atomically, never through a symbolic link.
bool SaveState(const std::string& path, const StateChange& change, const SavedState& now,
               std::string* error) {
    json state = json::object();
    std::string text;
    if (fileio::ReadAll(path, &text)) {
        state = json::parse(text, nullptr, false);
    }
    if (!state.is_object()) {
        state = json::object();
        PutAllState(state, now);
    }
    PutChange(state, change, now);
    state["runningTimeSeconds"] = now.runningTimeSeconds;

    const std::filesystem::path file(path);
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    if (fileio::ReplaceAtomically(path, state.dump(2) + "\n")) {
        return true;
    }
    *error = StateReason(path, "replace", errno);
    return false;
}

// What a save needs: a new file in the state file's folder, and no link in the file's place.
bool StateWritable(const std::string& path, std::string* why) {
    const std::filesystem::path file(path);
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    if (!fileio::CanReplace(path)) {
        *why = StateReason(path, "write", errno);
        return false;
    }
    return true;
}

void RemoveStaleTemporaries(const std::string& path) {
    const std::filesystem::path file(path);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const long pid = fileio::TemporaryOwner(path, entry.path().filename().string());
        if (pid != 0 && !ProcessAlive(pid)) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

}  // namespace sim
