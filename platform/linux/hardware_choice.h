// Which hardware a system root runs on: a simulated board or the real machine. It is one
// setting of the root, written on purpose, which every driver follows:
//
//   [HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\BoardHardware]
//   "Machine"="simulated"    with "Board"="<board description>", or
//   "Machine"="real"         the machine's own I/O ports (root only)
//
// A root set up before the setting existed names its simulated board in the driver
// service's Parameters\Board (or HELVAC's); that still counts as the choice of a simulated
// board. A root that names neither drives nothing.
#pragma once

#include <string>

#include "platform/linux/system.h"

namespace platform::linux_backend {

constexpr const char* kHardwareKey = "SYSTEM\\CurrentControlSet\\Control\\BoardHardware";
constexpr const char* kMachineValue = "Machine";
constexpr const char* kBoardValue = "Board";
constexpr const char* kMachineSimulated = "simulated";
constexpr const char* kMachineReal = "real";
// The EC driver's service: the hardware it runs on is the board's (its strings, its panel,
// its firmware).
constexpr const char* kEcService = "HELVAC";

enum class Machine { kUnchosen, kSimulated, kReal };

struct HardwareChoice {
    Machine machine = Machine::kUnchosen;
    std::string board;  // the simulated board's description, resolved below the root
};

// The choice the root makes for the service's driver.
HardwareChoice ChooseHardware(LinuxSystem& system, const std::string& service);
// What to do on a root that has not chosen.
std::string HowToChooseHardware(const SystemPaths& paths);
// What to do when the root is not there: a root is made by installing a board into it.
std::string HowToMakeRoot(const SystemPaths& paths);
// The installer of a simulated board, as a user types it.
constexpr const char* kInstallBoardCommand = "eapi-sim-install BOARD.json [PROFILE_FOLDER]";

}  // namespace platform::linux_backend
