// The hardware choice of a Linux system root (platform/board_hardware.h): one setting for
// every driver of the root. A root set up before the setting existed named its simulated board
// in HELVAC's Parameters\Board (or, set up by hand, another driver service's); that is read
// once, in LegacyServiceBoard, and still counts as the choice of that board. A root that names
// no board drives nothing.
#pragma once

#include <string>

#include "platform/board_hardware.h"
#include "platform/linux/system.h"

namespace platform::linux_backend {

using platform::kBoardValue;
using platform::kHardwareKey;
using platform::kMachineReal;
using platform::kMachineSimulated;
using platform::kMachineValue;

// The EC driver's service, where a root set up before the setting named its board.
constexpr const char* kEcService = "HELVAC";

enum class Machine { kUnchosen, kSimulated, kReal };

struct HardwareChoice {
    Machine machine = Machine::kUnchosen;
    std::string board;  // the simulated board's description, resolved below the root
};

// The choice the root makes for all its drivers.
HardwareChoice ChooseHardware(LinuxSystem& system);
// The board a root set up before the setting names: HELVAC's Parameters\Board, else the
// first other driver service's (by name); "" when none does.
std::string LegacyServiceBoard(const RegistryImage& image);
// What to do on a root that has not chosen.
std::string HowToChooseHardware(const SystemPaths& paths);
// What to do when the root is not there: a root is made by installing a board into it.
std::string HowToMakeRoot(const SystemPaths& paths);
// The installer of a simulated board, as a user types it.
constexpr const char* kInstallBoardCommand = "eapi-sim-install BOARD.json [PROFILE_FOLDER]";

}  // namespace platform::linux_backend
