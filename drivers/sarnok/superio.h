// Super-I/O configuration access shared by every chip member: entering configuration mode
// with the chip's key, leaving it, register reads and writes through the index/data port
// pair, and the logical device select.
#pragma once

#include <cstdint>

#include "platform/kernel.h"

namespace sarnok {

// The standard configuration registers.
constexpr uint8_t SIO_REG_LDN = 0x07;         // logical device select
constexpr uint8_t SIO_REG_CHIP_ID_HI = 0x20;  // chip identification
constexpr uint8_t SIO_REG_CHIP_ID_LO = 0x21;
constexpr uint8_t SIO_REG_CHIP_REV = 0x22;
constexpr uint8_t SIO_REG_ACTIVATE = 0x30;  // bit 0 activates the selected device
constexpr uint8_t SIO_REG_BASE_HI = 0x60;   // I/O base of the selected device
constexpr uint8_t SIO_REG_BASE_LO = 0x61;

constexpr uint8_t SIO_EXIT_KEY = 0xAA;         // leaves configuration mode on most chips
constexpr uint8_t SIO_REG_CONFIG_CTRL = 0x02;  // ITE: writing 0x02 leaves configuration mode
constexpr uint8_t SIO_CONFIG_CTRL_EXIT = 0x02;

// An index port and its data port.
struct SioPortPair {
    uint16_t index;
    uint16_t data;
};

// Chips answer at one of these pairs; detection tries them in this order.
constexpr SioPortPair kSioPortPairs[] = {{0x2E, 0x2F}, {0x4E, 0x4F}};

enum class SioExitKind : uint8_t {
    kExitKey,       // 0xAA to the index port
    kConfigControl  // configuration-control register 0x02 <- 0x02
};

// The byte sequence that opens a chip's configuration mode, and how it is left.
struct SioKey {
    uint8_t bytes[4];
    uint8_t length;
    SioExitKind exit;
};

// The entry keys the watchdog and hardware-monitor members of one chip share.
constexpr SioKey kIt87Key2E = {{0x87, 0x01, 0x55, 0x55}, 4, SioExitKind::kConfigControl};
constexpr SioKey kIt87Key4E = {{0x87, 0x01, 0x55, 0xAA}, 4, SioExitKind::kConfigControl};
constexpr SioKey kW83627Key = {{0x87, 0x87}, 2, SioExitKind::kExitKey};

// One chip's configuration space: where it answers and how it is entered.
struct SioChip {
    SioPortPair pair;
    SioKey key;
};

// The configuration registers of one chip, reached through its port pair.
class SioConfig {
  public:
    SioConfig(kernel::PortIo& ports, const SioChip& chip) : ports_(ports), chip_(chip) {}

    void Enter();
    void Exit();
    uint8_t Read(uint8_t reg);
    void Write(uint8_t reg, uint8_t value);
    void SelectDevice(uint8_t device);
    // Enter, then select the logical device: how most operations begin.
    void EnterDevice(uint8_t device) {
        Enter();
        SelectDevice(device);
    }
    // Register hi x 256 + register lo (chip ids, base addresses).
    uint16_t ReadWord(uint8_t hi, uint8_t lo);

  private:
    kernel::PortIo& ports_;
    SioChip chip_;
};

}  // namespace sarnok
