// The EC's external I2C bus and the devices on it. The EC's I2C master runs each transfer as
// START + address/W + bytes, then (repeated) START + address/R + bytes, then STOP; a device
// that is not there leaves the address byte unacknowledged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>

#include "sim/state_check.h"

namespace sim {

class I2cDevice {
  public:
    virtual ~I2cDevice() = default;
    // A START or repeated START addressed to this device; `read` is the R/W bit.
    virtual void Start(bool read) = 0;
    // A byte from the master; false when the device does not acknowledge it.
    virtual bool Write(uint8_t value) = 0;
    virtual uint8_t Read() = 0;
    virtual void Stop() = 0;
};

// A register file's memory and pointer: plain bytes, so that a board shared by several
// processes can keep them in shared memory.
struct I2cRegisterFileState {
    static constexpr size_t kCapacity = 256;
    std::array<uint8_t, kCapacity> memory{};

    uint16_t size = 0;
    uint16_t pointer = 0;
    uint8_t expectPointer = 0;  // flags are bytes of 0 or 1
    uint8_t wroteData = 0;
};

// Checks a register file's state found in a board's memory against the one it powered up
// with (its size is the board's).
void Check(const I2cRegisterFileState& state, const I2cRegisterFileState& powerOn,
           StateCheck& check);

// A device reached through a register pointer: the first byte of a write sets the pointer,
// further bytes are stored from there on, and reads continue from the pointer, which wraps
// at the end of the array. Writes wrap within a page of `pageSize` bytes.
class I2cRegisterFile : public I2cDevice {
  public:
    // At most I2cRegisterFileState::kCapacity bytes.
    I2cRegisterFile(size_t size, size_t pageSize, uint8_t blank = 0x00);

    void Start(bool read) override;
    bool Write(uint8_t value) override;
    uint8_t Read() override;
    void Stop() override;

    std::span<uint8_t> Contents() { return {s_->memory.data(), s_->size}; }
    std::span<const uint8_t> Contents() const { return {s_->memory.data(), s_->size}; }
    size_t Pointer() const { return s_->pointer; }

    // Keeps the device's state in `state` from now on (a board's shared memory).
    void Bind(I2cRegisterFileState* state) { s_ = state; }
    const I2cRegisterFileState& State() const { return *s_; }

  protected:
    // Called at the STOP that ends a write of data bytes.
    virtual void Written() {}

  private:
    size_t pageSize_;
    I2cRegisterFileState own_;
    I2cRegisterFileState* s_ = &own_;
};

// A serial EEPROM with a one-byte word address (24C02 style), blank (0xFF) when new. Its
// contents are non-volatile: onCommit runs after every write cycle, at the STOP.
class I2cEeprom : public I2cRegisterFile {
  public:
    explicit I2cEeprom(size_t size = 256, size_t pageSize = 256)
        : I2cRegisterFile(size, pageSize, 0xFF) {}
    std::function<void()> onCommit;

  protected:
    void Written() override {
        if (onCommit) {
            onCommit();
        }
    }
};

// A real-time-clock chip seen as its register file (time, control and RAM registers); reads
// without a register address start at the pointer, 0 after power-up.
class I2cClockChip : public I2cRegisterFile {
  public:
    explicit I2cClockChip(size_t size = 128) : I2cRegisterFile(size, size) {}
};

class I2cBus {
  public:
    // 7-bit addresses; a device attached at an address already taken replaces it.
    void Attach(uint8_t address, std::unique_ptr<I2cDevice> device);
    void Detach(uint8_t address);
    I2cDevice* Find(uint8_t address);

    // A device holding SDA low: every transfer ends in a bus timeout.
    bool hung = false;

  private:
    std::map<uint8_t, std::unique_ptr<I2cDevice>> devices_;
};

}  // namespace sim
