// A service's record as the store keeps it under SYSTEM\CurrentControlSet\Services\<name>:
// read in one place for service control and for the driver load.
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/registry_store.h"
#include "platform/wintypes.h"

namespace platform::linux_backend {

struct ServiceRecord {
    std::string name;  // as stored
    uint32_t type = 0;
    uint32_t start = win::kServiceDemandStart;
    uint32_t state = win::kServiceStopped;  // CurrentState
    // ImagePath; a driver without one is looked for where Windows looks,
    // System32\Drivers\<name>.sys.
    std::string imagePath;
};

// Kernel and file-system drivers.
bool IsDriverService(uint32_t type);

// False when the store has no service of that name (no key, or a key without Type).
bool ReadServiceRecord(const RegistryImage& image, const std::string& service,
                       ServiceRecord* record);

}  // namespace platform::linux_backend
