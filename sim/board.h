// A simulated board, built from a board description (JSON): its I/O port space with the EC
// behind ports 0x68/0x6C, the I2C devices on the EC's bus, the display's brightness levels
// and the base-board strings. Non-volatile state (storage areas, boot counter, running-time
// meter, EEPROM contents) lives in a state file that survives the process as it survives a
// power cycle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/services.h"
#include "sim/ec_firmware.h"
#include "sim/ec_mailbox.h"
#include "sim/i2c_devices.h"
#include "sim/port_space.h"

namespace sim {

// The flat panel's backlight as the display brightness control sees it: its supported levels
// and one level for each power source. A query reports the power policy, the AC level and the
// DC level.
struct Display {
    static constexpr uint8_t kPolicyAc = 1;
    static constexpr uint8_t kPolicyDc = 2;
    static constexpr uint8_t kPolicyBoth = 3;

    std::vector<uint8_t> levels;  // supported levels, ascending
    uint8_t policy = kPolicyBoth;
    uint8_t acLevel = 0;
    uint8_t dcLevel = 0;

    // Sets the level of each power source the policy names, at the highest supported level
    // not above the one asked for. False, and nothing set, for a level above the highest or
    // an unknown policy.
    bool Set(uint8_t setPolicy, uint8_t ac, uint8_t dc);
};

struct BaseBoardStrings {
    std::string manufacturer, product, serialNumber, version;
};

class Board {
  public:
    // statePath may be empty (no persistence). Returns nullptr and sets *error on failure.
    static std::unique_ptr<Board> Load(const std::string& descriptionPath,
                                       const std::string& statePath, platform::Clock& clock,
                                       std::string* error);
    // Powering off writes the state file once more (the running-time meter).
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    kernel::PortIo& Ports();  // the board's I/O port space (EC at 0x68/0x6C)
    PortSpace& Bus();         // the same space, for attaching further devices
    const BaseBoardStrings& BaseBoard() const;
    Display* display();  // nullptr when the board has none
    const std::string& Name() const { return name_; }

    // The EC: its host mailbox (timing, fault injection) and its firmware (registers).
    EcMailbox& Mailbox() { return mailbox_; }
    EcFirmware& Ec() { return firmware_; }
    I2cBus& I2c() { return i2c_; }

    // Writes the non-volatile state now. False (with *error) when the file cannot be written;
    // true when there is no state file.
    bool SaveState(std::string* error);
    // The last failure of an automatic state write, empty when none failed.
    const std::string& StateError() const { return stateError_; }

  private:
    friend class BoardLoader;  // reads the description and the state file

    explicit Board(platform::Clock& clock);
    void OnNvChange();

    platform::Clock& clock_;
    std::string name_;
    std::string statePath_;
    std::string stateError_;
    BaseBoardStrings baseBoard_;
    bool hasDisplay_ = false;
    Display display_;
    PortSpace ports_;
    I2cBus i2c_;
    EcFirmware firmware_;
    EcMailbox mailbox_;
    struct PersistedEeprom {
        uint8_t address;
        I2cEeprom* device;  // owned by i2c_
        std::vector<uint8_t> saved;
    };
    std::vector<PersistedEeprom> eeproms_;
    EcNvState savedNv_;  // what this board last loaded or wrote
};

}  // namespace sim
