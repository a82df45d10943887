// The installer's properties on Linux: a program that runs an installer action is handed them
// on its command line and sets them here.
#include <cstring>

#include "platform/linux/backends.h"

namespace platform::linux_backend {

uint32_t LinuxInstaller::GetProperty(platform::InstallHandle, const char* name, char* buffer,
                                     uint32_t* length) {
    if (name == nullptr || length == nullptr || (buffer == nullptr && *length != 0)) {
        return win::kErrorInvalidParameter;
    }
    const auto found = properties.find(name);
    const std::string value = found == properties.end() ? std::string() : found->second;
    const uint32_t capacity = *length;
    *length = static_cast<uint32_t>(value.size());
    if (value.size() < capacity) {
        std::memcpy(buffer, value.c_str(), value.size() + 1);
        return win::kErrorSuccess;
    }
    if (capacity != 0) {
        std::memcpy(buffer, value.data(), capacity - 1);
        buffer[capacity - 1] = '\0';
    }
    return win::kErrorMoreData;
}

}  // namespace platform::linux_backend
