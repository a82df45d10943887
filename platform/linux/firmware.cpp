// The firmware window, from the hardware the root runs on (see firmware_window.h).
#include <cerrno>

#include "platform/linux/backends.h"
#include "platform/linux/firmware_window.h"

namespace platform::linux_backend {

bool LinuxFirmware::ReadWindow(std::vector<uint8_t>* window) {
    std::string error;
    errno = 0;
    if (ReadFirmwareWindow(system_, window, &error)) {
        return true;
    }
    system_.WarnOnce("cannot read the firmware window: " + error);
    platform::SetLastError(errno != 0 ? Win32ErrorFromErrno(errno) : win::kErrorNotSupported);
    return false;
}

}  // namespace platform::linux_backend
