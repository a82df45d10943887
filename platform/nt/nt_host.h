// The NT kernel glue around a driver core: DriverEntry and the unload routine, the device and
// its symbolic link, the dispatch of buffered requests, the request lock, registry reads,
// the timer wait and the debug print. The core itself stays free of any kernel header.
#pragma once

#include <cstdint>

#include "platform/kernel.h"

// The tag of the glue's pool allocations ("Nrts" in a pool dump).
constexpr uint32_t kNtPoolTag = 0x7374724E;

// What each driver binary supplies: its core's portable entry and unload (one small file per
// driver), and the port space it drives (the real ports, or a simulated board in the test
// builds).
kernel::NtStatus NtCoreDriverEntry(kernel::KernelHost* host);
void NtCoreDriverUnload(kernel::KernelHost* host);
// Null when the hardware cannot be reached; the driver's load then fails with that status.
kernel::PortIo* NtHardwarePorts(kernel::KernelRegistry& registry, const char* serviceKey,
                                kernel::NtStatus* status);

// Kernel time and the debugger, for a simulated board hosted in a test build of a driver.
void NtDelayMs(uint32_t ms);
uint64_t NtNowMs();
void NtDebugPrint(const char* text);
