/*
 * Reads the firmware window from the hardware the system root chose. On failure it warns once with
 * the reason and sets the thread's last error.
 */
#include <cerrno>

#include "platform/linux/backends.h"
#include "platform/linux/hardware.h"
#include "platform/linux/hardware_choice.h"

namespace platform::linux_backend {

bool LinuxFirmware::Read(std::vector<uint8_t>* window, std::string* error) {
    // The firmware belongs to the board the EC driver runs on.
    uint32_t code = 0;
    const std::shared_ptr<MachineHardware> hardware = system_.Hardware(&code, error);
    return hardware != nullptr && hardware->ReadFirmwareWindow(window, error);
}

bool LinuxFirmware::ReadWindow(std::vector<uint8_t>* window) {
    std::string error;
    errno = 0;
    if (Read(window, &error)) {
        return true;
    }
    system_.WarnOnce("cannot read the firmware window: " + error);
    // errno is cleared before the read, so a failure that sets no errno reports not supported
    // instead of a stale error.
    platform::SetLastError(errno != 0 ? Win32ErrorFromErrno(errno) : win::kErrorNotSupported);
    return false;
}

}  // namespace platform::linux_backend
