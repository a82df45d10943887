// Sequences of EApi calls on the default simulated EC board, in-process: the library's
// exported functions over the Linux backends of a system root of the process's own, the
// board's HELVAC driver core published there, everything on a virtual clock. Every input
// starts from a freshly loaded library and a board powered up afresh. Input: operations
//   op % 27: 0 EApiLibInitialize, 1 EApiLibUnInitialize, 2-24 the other 23 functions in the
//   header's order (their arguments from the input), 25/26 the clock advances by a word of
//   milliseconds / seconds.
// An identifier is a byte picking one the function knows (0xFF: any, a dword). A buffer is
// as long as the call says; a flag byte may make a pointer null. Every call returns one of
// the header's status codes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "drivers/helvac/helvac.h"
#include "drivers/helvac/helvacioctl.h"
#include "fuzz/fuzz_support.h"
#include "include/EApi.h"
#include "lib/velmarstate.h"
#include "platform/linux/hardware.h"
#include "platform/linux/hardware_choice.h"
#include "tests/support/test_system.h"

namespace {

using fuzzing::Finding;
using fuzzing::Input;

constexpr uint32_t kStringIds[] = {
    EAPI_ID_BOARD_MANUFACTURER_STR,  EAPI_ID_BOARD_NAME_STR,          EAPI_ID_BOARD_REVISION_STR,
    EAPI_ID_BOARD_SERIAL_STR,        EAPI_ID_BOARD_BIOS_REVISION_STR, EAPI_ID_BOARD_HW_REVISION_STR,
    EAPI_ID_BOARD_PLATFORM_TYPE_STR,
};
constexpr uint32_t kValueIds[] = {
    EAPI_ID_GET_EAPI_SPEC_VERSION,
    EAPI_ID_BOARD_BOOT_COUNTER_VAL,
    EAPI_ID_BOARD_RUNNING_TIME_METER_VAL,
    EAPI_ID_BOARD_PNPID_VAL,
    EAPI_ID_BOARD_PLATFORM_REV_VAL,
    EAPI_ID_BOARD_DRIVER_VERSION_VAL,
    EAPI_ID_BOARD_LIB_VERSION_VAL,
    EAPI_ID_HWMON_CPU_TEMP,
    EAPI_ID_HWMON_CHIPSET_TEMP,
    EAPI_ID_HWMON_SYSTEM_TEMP,
    EAPI_ID_HWMON_VOLTAGE_VCORE,
    EAPI_ID_HWMON_VOLTAGE_2V5,
    EAPI_ID_HWMON_VOLTAGE_3V3,
    EAPI_ID_HWMON_VOLTAGE_VBAT,
    EAPI_ID_HWMON_VOLTAGE_5V,
    EAPI_ID_HWMON_VOLTAGE_5VSB,
    EAPI_ID_HWMON_VOLTAGE_12V,
    EAPI_ID_HWMON_FAN_CPU,
    EAPI_ID_HWMON_FAN_SYSTEM,
};
constexpr uint32_t kBacklightIds[] = {EAPI_ID_BACKLIGHT_1, EAPI_ID_BACKLIGHT_2,
                                      EAPI_ID_BACKLIGHT_3};
constexpr uint32_t kStorageIds[] = {EAPI_ID_STORAGE_STD, EAPI_ID_STORAGE_ZEP};
constexpr uint32_t kI2cIds[] = {EAPI_ID_I2C_EXTERNAL, EAPI_ID_I2C_LVDS_1, EAPI_ID_I2C_LVDS_2};
constexpr uint32_t kGpioIds[] = {
    EAPI_ID_GPIO_GPIO00, EAPI_ID_GPIO_GPIO01, EAPI_ID_GPIO_GPIO02, EAPI_ID_GPIO_GPIO03,
    EAPI_ID_GPIO_GPIO04, EAPI_ID_GPIO_GPIO05, EAPI_ID_GPIO_GPIO06, EAPI_ID_GPIO_GPIO07,
    EAPI_ID_GPIO_BANK00, EAPI_ID_GPIO_BANK01, EAPI_ID_GPIO_BANK02,
};

constexpr uint32_t kStatuses[] = {
    EAPI_STATUS_NOT_INITIALIZED,
    EAPI_STATUS_INITIALIZED,
    EAPI_STATUS_ALLOC_ERROR,
    EAPI_STATUS_DRIVER_TIMEOUT,
    EAPI_STATUS_INVALID_PARAMETER,
    EAPI_STATUS_INVALID_BLOCK_ALIGNMENT,
    EAPI_STATUS_INVALID_BLOCK_LENGTH,
    EAPI_STATUS_INVALID_DIRECTION,
    EAPI_STATUS_INVALID_BITMASK,
    EAPI_STATUS_RUNNING,
    EAPI_STATUS_UNSUPPORTED,
    EAPI_STATUS_NOT_FOUND,
    EAPI_STATUS_TIMEOUT,
    EAPI_STATUS_BUSY_COLLISION,
    EAPI_STATUS_READ_ERROR,
    EAPI_STATUS_WRITE_ERROR,
    EAPI_STATUS_MORE_DATA,
    EAPI_STATUS_ERROR,
    EAPI_STATUS_SUCCESS,
};

template <size_t N>
uint32_t Id(Input& input, const uint32_t (&known)[N]) {
    const uint8_t pick = input.Byte();
    return pick == 0xFF ? input.Dword() : known[pick % N];
}

// A buffer of exactly the length a call is told (a zero-length one is still a valid
// pointer), or none.
class Buffer {
  public:
    Buffer(uint32_t length, bool none) : bytes_(none ? nullptr : new uint8_t[length]()) {}
    void Fill(Input& input, uint32_t count) {
        const std::vector<uint8_t> bytes = input.Bytes(count);
        std::copy(bytes.begin(), bytes.end(), bytes_.get());
    }
    uint8_t* get() { return bytes_.get(); }

  private:
    std::unique_ptr<uint8_t[]> bytes_;
};

// A place for a result, or none (flag bit `bit`).
uint32_t* Out(uint32_t* place, uint8_t flags, int bit) {
    return (flags >> bit & 1) != 0 ? nullptr : place;
}

EApiStatus_t Call(uint8_t op, Input& input, testing_support::VirtualClock& clock) {
    uint32_t a = 0, b = 0, c = 0;
    switch (op) {
        case 0:
            return EApiLibInitialize();
        case 1:
            return EApiLibUnInitialize();
        case 2: {
            const uint32_t id = Id(input, kStringIds);
            const uint8_t flags = input.Byte();
            a = input.Byte();
            Buffer text(a, (flags & 1) != 0);
            return EApiBoardGetStringA(id, reinterpret_cast<char*>(text.get()), Out(&a, flags, 1));
        }
        case 3: {
            const uint32_t id = Id(input, kValueIds);
            return EApiBoardGetValue(id, Out(&a, input.Byte(), 0));
        }
        case 4: {
            const uint32_t id = Id(input, kBacklightIds);
            return EApiVgaGetBacklightEnable(id, Out(&a, input.Byte(), 0));
        }
        case 5: {
            const uint32_t id = Id(input, kBacklightIds);
            return EApiVgaSetBacklightEnable(id, input.Dword());
        }
        case 6: {
            const uint32_t id = Id(input, kBacklightIds);
            return EApiVgaGetBacklightBrightness(id, Out(&a, input.Byte(), 0));
        }
        case 7: {
            const uint32_t id = Id(input, kBacklightIds);
            return EApiVgaSetBacklightBrightness(id, input.Dword());
        }
        case 8: {
            const uint32_t id = Id(input, kStorageIds);
            const uint8_t flags = input.Byte();
            return EApiStorageCap(id, Out(&a, flags, 0), Out(&b, flags, 1));
        }
        case 9: {
            const uint32_t id = Id(input, kStorageIds);
            const uint8_t flags = input.Byte();
            const uint32_t offset = input.Word();
            const uint32_t length = input.Byte();
            const uint32_t count = (flags & 2) != 0 ? input.Dword() : input.Byte();
            Buffer data(length, (flags & 1) != 0);
            return EApiStorageAreaRead(id, offset, data.get(), length, count);
        }
        case 10: {
            const uint32_t id = Id(input, kStorageIds);
            const uint8_t flags = input.Byte();
            const uint32_t offset = input.Word();
            const uint32_t count = input.Byte();
            Buffer data(count, (flags & 1) != 0);
            if ((flags & 1) == 0) {
                data.Fill(input, count);
            }
            return EApiStorageAreaWrite(id, offset, data.get(), count);
        }
        case 11: {
            const uint32_t id = Id(input, kI2cIds);
            return EApiI2CGetBusCap(id, Out(&a, input.Byte(), 0));
        }
        case 12: {
            const uint32_t id = Id(input, kI2cIds);
            const uint8_t flags = input.Byte();
            const uint8_t address = input.Byte();
            const uint32_t writeCount = input.Byte();
            Buffer write(writeCount, (flags & 1) != 0);
            if ((flags & 1) == 0) {
                write.Fill(input, writeCount);
            }
            const uint32_t readLength = input.Byte();
            const uint32_t readCount = input.Byte();
            Buffer read(readLength, (flags & 2) != 0);
            return EApiI2CWriteReadRaw(id, address, write.get(), writeCount, read.get(), readLength,
                                       readCount);
        }
        case 13: {
            const uint32_t id = Id(input, kI2cIds);
            const uint8_t flags = input.Byte();
            const uint32_t address = input.Word();
            const uint32_t command = input.Dword();
            const uint32_t length = input.Byte();
            const uint32_t count = input.Byte();
            Buffer data(length, (flags & 1) != 0);
            return EApiI2CReadTransfer(id, address, command, data.get(), length, count);
        }
        case 14: {
            const uint32_t id = Id(input, kI2cIds);
            const uint8_t flags = input.Byte();
            const uint32_t address = input.Word();
            const uint32_t command = input.Dword();
            const uint32_t count = input.Byte();
            Buffer data(count, (flags & 1) != 0);
            if ((flags & 1) == 0) {
                data.Fill(input, count);
            }
            return EApiI2CWriteTransfer(id, address, command, data.get(), count);
        }
        case 15: {
            const uint32_t id = Id(input, kI2cIds);
            return EApiI2CProbeDevice(id, input.Word());
        }
        case 16: {
            const uint8_t flags = input.Byte();
            return EApiWDogGetCap(Out(&a, flags, 0), Out(&b, flags, 1), Out(&c, flags, 2));
        }
        case 17:
            return EApiWDogTrigger();
        case 18:
            a = input.Dword();
            b = input.Dword();
            return EApiWDogStart(a, b, input.Dword());
        case 19:
            return EApiWDogStop();
        case 20: {
            const uint32_t id = Id(input, kGpioIds);
            const uint32_t mask = input.Dword();
            return EApiGPIOGetLevel(id, mask, Out(&a, input.Byte(), 0));
        }
        case 21: {
            const uint32_t id = Id(input, kGpioIds);
            const uint32_t mask = input.Dword();
            return EApiGPIOSetLevel(id, mask, input.Dword());
        }
        case 22: {
            const uint32_t id = Id(input, kGpioIds);
            const uint32_t mask = input.Dword();
            return EApiGPIOGetDirection(id, mask, Out(&a, input.Byte(), 0));
        }
        case 23: {
            const uint32_t id = Id(input, kGpioIds);
            const uint32_t mask = input.Dword();
            return EApiGPIOSetDirection(id, mask, input.Dword());
        }
        case 24: {
            const uint32_t id = Id(input, kGpioIds);
            const uint8_t flags = input.Byte();
            return EApiGPIOGetDirectionCaps(id, Out(&a, flags, 0), Out(&b, flags, 1));
        }
        case 25:
            clock.Advance(input.Word());
            return EAPI_STATUS_SUCCESS;
        default:
            clock.Advance(uint64_t{input.Word()} * 1000);
            return EAPI_STATUS_SUCCESS;
    }
}

// The process's system root: the default board chosen as its hardware.
class Machine {
  public:
    Machine() {
        // The root goes into the scratch folder, which goes with the process.
        ::setenv("TMPDIR", fuzzing::ScratchFolder().c_str(), 1);
        system_ = std::make_unique<testing_support::TestSystem>();
        if (!Choose(platform::linux_backend::kMachineValue,
                    platform::linux_backend::kMachineSimulated) ||
            !Choose(platform::linux_backend::kBoardValue,
                    fuzzing::SourcePath("sim/boards/default.json"))) {
            Finding("cannot choose the simulated board in " + system_->Root());
        }
    }

    // The board powered up afresh, its driver core published as HELVAC.
    void PowerUp() {
        uint32_t error = 0;
        std::string why;
        const std::shared_ptr<platform::linux_backend::MachineHardware> hardware =
            system_->Backend().system.Hardware(platform::linux_backend::kEcService, &error, &why);
        ports_ = hardware == nullptr ? nullptr : hardware->Ports(&error, &why);
        if (ports_ == nullptr) {
            Finding("the board does not load: " + why);
        }
        device_ = std::make_unique<helvac::HelvacDevice>(*ports_, lock_);
        if (!system_->PublishDevice(helvac::kLinkName, device_.get())) {
            Finding("cannot publish HELVAC");
        }
    }

    // Everything back to before the library's first call and the board's power-up.
    void PowerDown() {
        VelmarResetState();
        system_->ResetDevices();
        device_.reset();
        ports_.reset();
        std::error_code ec;
        std::filesystem::remove_all(system_->Paths().StateDirectory(), ec);
        system_->clock.now = 0;
        system_->clock.sleeps.clear();
        system_->ui.boxes.clear();
        system_->ui.debug.clear();
        system_->driverDebug.debug.clear();
    }

    testing_support::VirtualClock& Clock() { return system_->clock; }

  private:
    bool Choose(const char* name, const std::string& text) {
        platform::Registry& registry = system_->Backend().registry;
        platform::RegKey key = 0;
        if (registry.CreateKey(platform::linux_backend::kHardwareKey, &key) != win::kErrorSuccess) {
            return false;
        }
        const uint32_t result = registry.SetValue(key, name, win::kRegSz,
                                                  reinterpret_cast<const uint8_t*>(text.c_str()),
                                                  static_cast<uint32_t>(text.size() + 1));
        registry.CloseKey(key);
        return result == win::kErrorSuccess;
    }

    std::unique_ptr<testing_support::TestSystem> system_;
    fuzzing::PlainLock lock_;
    std::shared_ptr<kernel::PortIo> ports_;
    std::unique_ptr<helvac::HelvacDevice> device_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Machine* machine = new Machine;  // lives as long as the process
    Input input(data, size);
    machine->PowerUp();
    while (!input.Empty()) {
        const uint8_t op = input.Byte() % 27;
        const EApiStatus_t status = Call(op, input, machine->Clock());
        if (std::find(std::begin(kStatuses), std::end(kStatuses), status) == std::end(kStatuses)) {
            Finding("call " + std::to_string(op) + " returned the unknown status " +
                    std::to_string(status));
        }
        machine->Clock().sleeps.clear();
    }
    EApiLibUnInitialize();
    machine->PowerDown();
    return 0;
}
