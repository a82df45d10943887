// Test builds of the installer actions: the firmware window of the simulated board the
// machine's hardware setting names (platform/board_hardware.h), in place of the machine's
// firmware (which wine does not hand out).
#include <windows.h>

#include <string>

#include "platform/board_hardware.h"
#include "platform/win32/backends.h"
#include "sim/firmware_rom.h"

namespace platform::win32_backend {

namespace {

constexpr uint32_t kMaxPathText = 520;

class SimulatedFirmware : public platform::Firmware {
  public:
    bool ReadWindow(std::vector<uint8_t>* window) override {
        window->clear();
        Win32Registry registry;
        RegKey key = 0;
        uint32_t result = registry.OpenKey(platform::kHardwareKey, KEY_READ, &key);
        if (result != ERROR_SUCCESS) {
            platform::SetLastError(result);
            return false;
        }
        char board[kMaxPathText] = {};
        uint32_t type = 0;
        uint32_t size = sizeof board - 1;  // room for a terminating zero the data may lack
        result = registry.QueryValue(key, platform::kBoardValue, &type,
                                     reinterpret_cast<uint8_t*>(board), &size);
        registry.CloseKey(key);
        if (result != ERROR_SUCCESS || type != REG_SZ) {
            platform::SetLastError(result != ERROR_SUCCESS ? result : ERROR_BAD_FORMAT);
            return false;
        }
        std::string error;
        if (!sim::FirmwareWindow(board, window, &error)) {
            Win32Ui().DebugOutput(("the simulated board's firmware: " + error + "\n").c_str());
            platform::SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
        return true;
    }
};

}  // namespace

platform::Firmware& ActionFirmware() {
    static SimulatedFirmware firmware;
    return firmware;
}

}  // namespace platform::win32_backend
