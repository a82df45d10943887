// The client of the Sarnok device "\\.\TolmarDev".
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

constexpr const char* kTolmarDevicePath = "\\\\.\\TolmarDev";
constexpr const char* kTolmarServiceName = "TOLMAR";

// Loads the HWMON configuration, then opens the device, starting the (installed) TOLMAR
// service when the device is not there yet. win::kInvalidHandle when there is no device.
win::Handle TolmarOpenDevice();
