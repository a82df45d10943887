// The object-manager name of a registry key below HKLM, as the kernel's registry calls take it.
// Free of any kernel header, so that it builds and is tested on any platform.
#pragma once

#include <cstddef>

// "Software\ZEP\TOLMAR\WDT" -> "\Registry\Machine\Software\ZEP\TOLMAR\WDT". A path that already
// names the machine's hive ("\Registry\Machine\...", in any case) is taken as it stands. False
// (out empty) when the name does not fit in size bytes with its terminating zero.
bool NtMachineKeyPath(const char* keyPath, char* out, size_t size);
