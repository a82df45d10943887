#include "platform/linux/firmware_window.h"

#include "platform/linux/hardware.h"
#include "platform/linux/hardware_choice.h"

namespace platform::linux_backend {

bool ReadFirmwareWindow(LinuxSystem& system, std::vector<uint8_t>* window, std::string* error) {
    // The firmware belongs to the board the EC driver runs on.
    uint32_t code = 0;
    const std::shared_ptr<MachineHardware> hardware = system.Hardware(kEcService, &code, error);
    return hardware != nullptr && hardware->ReadFirmwareWindow(window, error);
}

}  // namespace platform::linux_backend
