// Sequences of EApi calls on simulated EC boards, in-process: the library's exported
// functions over the Linux backends of a system root of the process's own, the board's
// drivers (HELVAC, and TOLMAR where the board has a Super-I/O chip) loaded there by their
// entries, everything on a virtual clock. Every input starts from a freshly loaded library
// and a board powered up afresh. Input: a byte choosing the board and its profiles (see
// kSetups), then operations
//   op % 27: 0 EApiLibInitialize, 1 EApiLibUnInitialize, 2-24 the other 23 functions in the
//   header's order (their arguments from the input), 25/26 the clock advances by a word of
//   milliseconds / seconds.
// An identifier is a byte picking one the function knows (0xFF: any, a dword). A buffer is
// as long as the call says; a flag byte may make a pointer null. Every call returns one of
// the header's status codes, and the storage areas read back what was written and committed.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "drivers/helvac/helvac.h"
#include "drivers/sarnok/tolmar.h"
#include "drivers/sarnok/tolmar_ioctl.h"
#include "fuzz/fuzz_support.h"
#include "include/EApi.h"
#include "lib/velmarstate.h"
#include "platform/linux/driver_module.h"
#include "platform/linux/hardware.h"
#include "platform/linux/hardware_choice.h"
#include "platform/linux/registry_store.h"
#include "tests/support/test_system.h"

namespace {

using fuzzing::Finding;
using fuzzing::Input;
using platform::linux_backend::RegistryImage;
using platform::linux_backend::RegKeyNode;
using platform::linux_backend::RegValue;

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

// What the storage areas must read back: the bytes the caller wrote, over those of the last
// commit the library reported as done. A write or commit reported as failed leaves its bytes
// unknown; so does a running watchdog, which may reset the board. The vendor area's registers
// are the EC's I2C buffer: after a transfer they show its bytes until the next
// initialisation opens the areas again.
class StorageModel {
  public:
    static constexpr uint32_t kSize = 128;

    StorageModel() {
        for (size_t area = 0; area < 2; ++area) {
            std::fill(std::begin(written_[area]), std::end(written_[area]), int16_t{-1});
            std::fill(std::begin(saved_[area]), std::end(saved_[area]), int16_t{-1});
        }
    }

    void Initialised(EApiStatus_t status) {
        if (status == EAPI_STATUS_SUCCESS) {
            i2cSinceOpen_ = false;
        }
    }
    void UnInitialised(EApiStatus_t status) {
        for (size_t area = 0; area < 2; ++area) {
            for (uint32_t i = 0; i < kSize; ++i) {
                if (written_[area][i] >= 0) {
                    saved_[area][i] = status == EAPI_STATUS_SUCCESS ? written_[area][i] : -1;
                    written_[area][i] = -1;
                }
            }
        }
    }
    void Written(uint32_t id, uint32_t offset, const uint8_t* bytes, uint32_t count,
                 EApiStatus_t status) {
        const int area = Area(id);
        for (uint32_t i = 0; area >= 0 && i < count && uint64_t{offset} + i < kSize; ++i) {
            written_[area][offset + i] = status == EAPI_STATUS_SUCCESS ? bytes[i] : -1;
            if (status != EAPI_STATUS_SUCCESS) {
                saved_[area][offset + i] = -1;
            }
        }
    }
    void I2cUsed() { i2cSinceOpen_ = true; }
    void WatchdogStarted() { gaveUp_ = true; }

    void Read(uint32_t id, uint32_t offset, const uint8_t* bytes, uint32_t count,
              EApiStatus_t status) const {
        const int area = Area(id);
        if (status != EAPI_STATUS_SUCCESS || bytes == nullptr || area < 0 || gaveUp_ ||
            (area == 1 && i2cSinceOpen_)) {
            return;
        }
        for (uint32_t i = 0; i < count && uint64_t{offset} + i < kSize; ++i) {
            const int16_t expected = written_[area][offset + i] >= 0 ? written_[area][offset + i]
                                                                     : saved_[area][offset + i];
            if (expected >= 0 && bytes[i] != expected) {
                Finding("storage area " + std::to_string(area) + " byte " +
                        std::to_string(offset + i) + " reads " + std::to_string(bytes[i]) +
                        ", not the " + std::to_string(expected) + " written or committed");
            }
        }
    }

  private:
    static int Area(uint32_t id) {
        return id == EAPI_ID_STORAGE_STD ? 0 : id == EAPI_ID_STORAGE_ZEP ? 1 : -1;
    }

    // -1: not known (a fresh board's areas hold what its description presets).
    int16_t written_[2][kSize];
    int16_t saved_[2][kSize];
    bool i2cSinceOpen_ = false;
    bool gaveUp_ = false;
};

EApiStatus_t Call(uint8_t op, Input& input, testing_support::VirtualClock& clock,
                  StorageModel& storage) {
    uint32_t a = 0, b = 0, c = 0;
    switch (op) {
        case 0:
            a = EApiLibInitialize();
            storage.Initialised(a);
            return a;
        case 1:
            a = EApiLibUnInitialize();
            storage.UnInitialised(a);
            return a;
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
            a = EApiStorageAreaRead(id, offset, data.get(), length, count);
            storage.Read(id, offset, data.get(), std::min(length, count), a);
            return a;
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
            a = EApiStorageAreaWrite(id, offset, data.get(), count);
            storage.Written(id, offset, data.get(), data.get() == nullptr ? 0 : count, a);
            return a;
        }
        case 11: {
            const uint32_t id = Id(input, kI2cIds);
            return EApiI2CGetBusCap(id, Out(&a, input.Byte(), 0));
        }
        case 12: {
            storage.I2cUsed();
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
            storage.I2cUsed();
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
            storage.I2cUsed();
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
            storage.I2cUsed();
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
            storage.WatchdogStarted();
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

// The boards a root may run on, each with the profiles Quendal imports for it: the default
// EC board; the EC board with an F81865 chip, its GPIO on TOLMAR; and that board with the
// F81865 board's profiles, its watchdog, monitor and GPIO on TOLMAR.
struct Setup {
    const char* description;
    const char* profiles[2];
    bool tolmar;
};

constexpr Setup kSetups[] = {
    {"sim/boards/default.json", {"sim/boards/EAPI_SIM1.pro", "sim/boards/SIM1.pro"}, false},
    {"sim/boards/ec-sio.json",
     {"sim/boards/ec-sio.pro/EAPI_MIX1.pro", "sim/boards/ec-sio.pro/MIX1.pro"},
     true},
    {"sim/boards/ec-sio.json",
     {"sim/boards/sio-f81865.pro/EAPI_F865.pro", "sim/boards/sio-f81865.pro/F865.pro"},
     true},
};
constexpr size_t kSetupCount = sizeof kSetups / sizeof kSetups[0];

RegValue Text(const char* name, const std::string& text) {
    RegValue value;
    value.name = name;
    value.type = win::kRegSz;
    value.data.assign(text.begin(), text.end());
    value.data.push_back(0);
    return value;
}

// A driver's kernel host whose device is served in the root, as the driver module's is.
class ServingHost : public fuzzing::DriverHost {
  public:
    ServingHost(kernel::PortIo& ports, kernel::KernelRegistry& registry, platform::Clock& clock,
                testing_support::TestSystem& system)
        : DriverHost(ports, registry, clock), system_(system) {}
    win::NtStatus PublishDevice(const char*, const char* linkName, uint32_t,
                                kernel::DriverCore* core) override {
        return system_.PublishDevice(linkName, core) ? win::kStatusSuccess
                                                     : win::kStatusObjectNameCollision;
    }
    void WithdrawDevice(const char* linkName) override { system_.WithdrawDevice(linkName); }

  private:
    testing_support::TestSystem& system_;
};

// The process's system root, on one of the boards.
class Machine {
  public:
    Machine() {
        // The root goes into the scratch folder, which goes with the process.
        ::setenv("TMPDIR", fuzzing::ScratchFolder().c_str(), 1);
        system_ = std::make_unique<testing_support::TestSystem>();
        registry_ = std::make_unique<platform::linux_backend::StoreKernelRegistry>(Store());
    }

    // The board powered up afresh, its drivers loaded (their entries run) in the root.
    void PowerUp(size_t setup) {
        Install(setup);
        helvac_ = Load(&helvacPorts_);
        if (!win::NtSuccess(helvac::HelvacDriverEntry(helvac_.get()))) {
            Finding("HELVAC does not load");
        }
        if (kSetups[setup].tolmar) {
            tolmar_ = Load(&tolmarPorts_);
            if (!win::NtSuccess(sarnok::TolmarDriverEntry(tolmar_.get()))) {
                Finding("TOLMAR does not load");
            }
        }
    }

    // Everything back to before the library's first call and the board's power-up.
    void PowerDown() {
        VelmarResetState();
        helvac::HelvacDriverUnload(helvac_.get());
        if (tolmar_ != nullptr) {
            sarnok::TolmarDriverUnload(tolmar_.get());
        }
        system_->ResetDevices();
        helvac_.reset();
        tolmar_.reset();
        helvacPorts_.reset();
        tolmarPorts_.reset();
        std::error_code ec;
        std::filesystem::remove_all(system_->Paths().StateDirectory(), ec);
        system_->clock.now = 0;
        system_->clock.sleeps.clear();
        system_->ui.boxes.clear();
        system_->ui.debug.clear();
        system_->driverDebug.debug.clear();
    }

    testing_support::VirtualClock& Clock() { return system_->clock; }
    // Whether a driver's request lock was left held.
    bool LockHeld() const {
        return (helvac_ != nullptr && helvac_->lock.Held()) ||
               (tolmar_ != nullptr && tolmar_->lock.Held());
    }

  private:
    platform::linux_backend::RegistryStore& Store() { return system_->Backend().system.Store(); }

    // The root's hardware and profiles, as the installer leaves them for the board.
    void Install(size_t setup) {
        if (installed_ == setup) {
            return;
        }
        const Setup& board = kSetups[setup];
        const uint32_t result = Store().Update([&board](RegistryImage& image) {
            image.EraseTree("SOFTWARE\\ZEP");
            RegKeyNode& hardware = image.Create(platform::linux_backend::kHardwareKey);
            hardware.SetValue(Text(platform::linux_backend::kMachineValue,
                                   platform::linux_backend::kMachineSimulated));
            hardware.SetValue(
                Text(platform::linux_backend::kBoardValue, fuzzing::SourcePath(board.description)));
            for (const char* profile : board.profiles) {
                RegistryImage values;
                std::string error;
                if (!platform::linux_backend::ParseRegistryText(fuzzing::ReadSourceFile(profile),
                                                                &values, &error)) {
                    Finding(std::string(profile) + ": " + error);
                }
                for (const auto& [folded, key] : values.Keys()) {
                    for (const RegValue& value : key.values) {
                        image.Create(key.path).SetValue(value);
                    }
                }
            }
            return win::kErrorSuccess;
        });
        if (result != win::kErrorSuccess) {
            Finding("cannot install the board in " + system_->Root());
        }
        installed_ = setup;
    }

    // The kernel host of a driver over the root's hardware.
    std::unique_ptr<ServingHost> Load(std::shared_ptr<kernel::PortIo>* ports) {
        uint32_t error = 0;
        std::string why;
        const std::shared_ptr<platform::linux_backend::MachineHardware> hardware =
            system_->Backend().system.Hardware(&error, &why);
        *ports = hardware == nullptr ? nullptr : hardware->Ports(&error, &why);
        if (*ports == nullptr) {
            Finding("the board does not load: " + why);
        }
        return std::make_unique<ServingHost>(**ports, *registry_, system_->clock, *system_);
    }

    std::unique_ptr<testing_support::TestSystem> system_;
    std::unique_ptr<platform::linux_backend::StoreKernelRegistry> registry_;
    size_t installed_ = kSetupCount;
    std::shared_ptr<kernel::PortIo> helvacPorts_;
    std::shared_ptr<kernel::PortIo> tolmarPorts_;
    std::unique_ptr<ServingHost> helvac_;
    std::unique_ptr<ServingHost> tolmar_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Machine* machine = new Machine;  // lives as long as the process
    Input input(data, size);
    machine->PowerUp(input.Byte() % kSetupCount);
    StorageModel storage;
    while (!input.Empty()) {
        const uint8_t op = input.Byte() % 27;
        const EApiStatus_t status = Call(op, input, machine->Clock(), storage);
        if (std::find(std::begin(kStatuses), std::end(kStatuses), status) == std::end(kStatuses)) {
            Finding("call " + std::to_string(op) + " returned the unknown status " +
                    std::to_string(status));
        }
        if (machine->LockHeld()) {
            Finding("call " + std::to_string(op) + " left a driver's request lock held");
        }
        machine->Clock().sleeps.clear();
    }
    EApiLibUnInitialize();
    machine->PowerDown();
    return 0;
}
