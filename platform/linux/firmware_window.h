// The 64 KiB of memory from physical 0xF0000 (the firmware's window), from the hardware the
// system root chose: the simulated board's ROM image, or the machine's memory through
// /dev/mem (root only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/system.h"

namespace platform::linux_backend {

// False with what went wrong (and what to do) in *error.
bool ReadFirmwareWindow(LinuxSystem& system, std::vector<uint8_t>* window, std::string* error);

}  // namespace platform::linux_backend
