// Helvac on a simulated board, as the device boundary reaches it: the default board on a
// virtual clock, a recorder on its port space, and the driver core over the recorder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "drivers/helvac/helvac.h"
#include "drivers/helvac/helvac_ioctl.h"
#include "platform/device_boundary.h"
#include "platform/kernel.h"
#include "sim/board.h"
#include "tests/support/fakes.h"
#include "tests/support/port_recorder.h"

namespace testing_support {

// The tree's root as the build names it: __FILE__ may be relative to the build folder (a
// compiler cache rewrites the paths it is given below its base folder).
inline std::string SourceRoot() {
#ifdef EAPI_SOURCE_DIR
    return EAPI_SOURCE_DIR;
#else
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
#endif
}

inline std::string DefaultBoardPath() {
    return SourceRoot() + "/sim/boards/default.json";
}

// A request lock that records whether it is held.
class RecordingLock : public kernel::RequestLock {
  public:
    void Acquire() override {
        if (held) {
            ++nested;
        }
        held = true;
        ++acquires;
    }
    void Release() override {
        held = false;
        ++releases;
    }
    bool held = false;
    int acquires = 0;
    int releases = 0;
    int nested = 0;
};

inline std::unique_ptr<sim::Board> LoadBoardOrThrow(const std::string& description,
                                                    const std::string& state,
                                                    platform::Clock& clock,
                                                    const std::string& memory = {}) {
    std::string error;
    std::unique_ptr<sim::Board> board = sim::Board::Load(description, state, clock, &error, memory);
    if (!board) {
        throw std::runtime_error("cannot load the board: " + error);
    }
    return board;
}

class HelvacRig {
  public:
    // With a memory file the board is shared by every rig (every process) that maps it.
    explicit HelvacRig(const std::string& statePath = "",
                       const std::string& description = DefaultBoardPath(),
                       const std::string& memoryPath = "")
        : board(LoadBoardOrThrow(description, statePath, clock, memoryPath)),
          ports(board->Ports()),
          device(ports, lock) {}

    static constexpr uint32_t kAccess = win::kGenericRead | win::kGenericWrite;

    bool Control(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                 uint32_t* returned, uint32_t* error) {
        return platform::DeviceControl(device, kAccess, code, in, inLen, out, outLen, returned,
                                       error);
    }

    // One register read or write as the library sends it; false when the request failed.
    bool Read(uint16_t address, uint8_t* value) {
        const uint8_t in[3] = {static_cast<uint8_t>(address >> 8),
                               static_cast<uint8_t>(address & 0xFF), 0};
        uint8_t out[3] = {0, 0, 0};
        uint32_t returned = 0, error = 0;
        if (!Control(helvac::IOCTL_EC_READ_REGISTER, in, 3, out, 3, &returned, &error)) {
            return false;
        }
        *value = out[2];
        return true;
    }
    uint8_t Read(uint16_t address) {
        uint8_t value = 0;
        if (!Read(address, &value)) {
            throw std::runtime_error("EC register read failed");
        }
        return value;
    }
    bool Write(uint16_t address, uint8_t value) {
        const uint8_t in[3] = {static_cast<uint8_t>(address >> 8),
                               static_cast<uint8_t>(address & 0xFF), value};
        uint32_t returned = 0, error = 0;
        return Control(helvac::IOCTL_EC_WRITE_REGISTER, in, 3, nullptr, 0, &returned, &error);
    }

    VirtualClock clock;
    std::unique_ptr<sim::Board> board;
    sim::PortRecorder ports;
    RecordingLock lock;
    helvac::HelvacDevice device;
};

// A fresh folder for one test's files, removed afterwards.
// The boot counter as the EC presents it: four registers, most significant first.
inline uint32_t BootCounter(HelvacRig& rig) {
    uint32_t value = 0;
    for (uint16_t a = 0x0074; a <= 0x0077; ++a) {
        value = (value << 8) | rig.Read(a);
    }
    return value;
}

// A storage command as the library sends it: written, then the EC given its time.
inline void StorageCommand(HelvacRig& rig, uint16_t address, uint8_t value) {
    ASSERT_TRUE(rig.Write(address, value));
    rig.clock.SleepMs(200);
}

class ScratchDir {
  public:
    explicit ScratchDir(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("eapi-" + name + "-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter_++))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

}  // namespace testing_support
