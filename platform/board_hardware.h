// Which hardware a system root runs on: one setting of the machine, written on purpose by the
// installer of a simulated board (or by hand on a real one), which every backend and every
// driver follows:
//
//   [HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\BoardHardware]
//   "Machine"="simulated"    with "Board"="<board description>", or
//   "Machine"="real"         the machine's own I/O ports (root only)
//
// The Windows test builds of the drivers and installer actions have only the simulated board:
// they read "Board", and the drivers "State" too when it is given (the file that keeps the
// board's non-volatile state; on Linux that file lives in the root's state folder).
#pragma once

namespace platform {

constexpr const char* kHardwareKey = "SYSTEM\\CurrentControlSet\\Control\\BoardHardware";
constexpr const char* kMachineValue = "Machine";
constexpr const char* kBoardValue = "Board";
constexpr const char* kStateValue = "State";
constexpr const char* kMachineSimulated = "simulated";
constexpr const char* kMachineReal = "real";

}  // namespace platform
