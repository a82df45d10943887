#include "platform/linux/firmware_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/hardware_choice.h"
#include "sim/firmware_rom.h"

namespace platform::linux_backend {

namespace {

constexpr size_t kWindowSize = 0x10000;

bool ReadMachineMemory(const std::string& device, std::vector<uint8_t>* window,
                       std::string* error) {
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + device + ": " + std::strerror(errno) +
                 " (reading the firmware window needs root)";
        return false;
    }
    window->assign(kWindowSize, 0);
    size_t done = 0;
    while (done < kWindowSize) {
        const ssize_t n = ::pread(fd, window->data() + done, kWindowSize - done,
                                  static_cast<off_t>(kFirmwareWindowAddress + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            *error = "cannot read the firmware window from " + device + ": " +
                     (n < 0 ? std::strerror(errno) : "end of memory");
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return true;
}

}  // namespace

bool ReadFirmwareWindow(LinuxSystem& system, std::vector<uint8_t>* window, std::string* error) {
    // The firmware belongs to the board the EC driver runs on.
    const HardwareChoice choice = ChooseHardware(system, "HELVAC");
    switch (choice.machine) {
        case Machine::kSimulated:
            return sim::FirmwareWindow(choice.board, window, error);
        case Machine::kReal:
            return ReadMachineMemory(system.Paths().memoryDevice, window, error);
        case Machine::kUnchosen:
        default:
            *error = HowToChooseHardware(system.Paths());
            return false;
    }
}

}  // namespace platform::linux_backend
