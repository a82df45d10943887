// A board as its description (JSON) gives it, read into a plain value: the base-board strings,
// the display, the EC's presets, wiring, timing and factory non-volatile state, the devices on
// its I2C bus and the power-up state of its Super-I/O chips. The running board is built from
// this value (sim/board.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "sim/board_memory.h"
#include "sim/ec_firmware.h"
#include "sim/ec_mailbox.h"
#include "sim/gpio_wire.h"

namespace sim {

// The Super-I/O families a description may name ("superio"), at most one chip of each.
enum SuperIoFamily : uint32_t {
    kFamilyIt87,
    kFamilyW83627,
    kFamilyF81216,
    kFamilySch3114,
    kFamilyF81865,
    kFamilyPorts,
};

struct BaseBoardStrings {
    std::string manufacturer, product, serialNumber, version;
};

// An EC register's value at power-up; a later preset of the same register wins.
struct EcPreset {
    uint16_t address;
    uint8_t value;
};

// A device on the EC's I2C bus.
struct I2cDeviceDescription {
    enum class Kind { kEeprom, kClock };
    Kind kind = Kind::kEeprom;
    uint8_t address = 0;
    size_t size = 0;
    size_t pageSize = 0;            // an EEPROM's write page
    std::vector<uint8_t> contents;  // its first bytes at power-up, the rest 0
};

struct BoardDescription {
    std::string name;
    BaseBoardStrings baseBoard;

    bool hasDisplay = false;
    std::vector<uint8_t> displayLevels;  // supported levels, ascending
    DisplayState display;                // the panel at power-up

    // A board described with Super-I/O chips and no "ec" part has no EC on its ports.
    bool hasEc = true;
    EcMailboxTiming mailboxTiming;
    std::vector<EcPreset> ecPresets;  // in the order they apply
    std::array<GpioWire, 8> ecWiring{};
    uint32_t i2cTransferMs = EcFirmware::kDefaultI2cTransferMs;
    uint32_t storageCommandMs = EcFirmware::kDefaultStorageCommandMs;
    EcNvState nv;  // the factory contents of the non-volatile state
    std::vector<I2cDeviceDescription> i2cDevices;

    uint32_t superIoFamilies = 0;  // bit = SuperIoFamily
    SuperIoStates superIo;         // the named chips' state at power-up
};

// The board the description `root`, read from `path`, gives. Throws BoardError naming the
// file and the place in it.
BoardDescription DescribeBoard(const nlohmann::json& root, const std::string& path);

}  // namespace sim
