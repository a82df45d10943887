// The EC's firmware behind its register space (0x0000-0x7FFF): the watchdog, the eight GPIO
// pins with their external wiring, the I2C master, the two storage areas kept in
// non-volatile memory, and the board values (boot counter, running-time meter and whatever
// the board description presets). Registers without firmware behind them are plain RAM.
//
// Time is the board's clock, evaluated lazily at every register access: no threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/services.h"
#include "sim/ec_mailbox.h"
#include "sim/gpio_wire.h"
#include "sim/i2c_devices.h"
#include "sim/state_check.h"

namespace sim {

// What the EC keeps across power cycles.
struct EcNvState {
    static constexpr size_t kAreaSize = 128;
    // The highest running time a state file may hold.
    static constexpr uint64_t kMaxRunningTimeSeconds = UINT64_MAX / 2;
    uint32_t bootCounter = 0;
    uint64_t runningTimeSeconds = 0;
    std::array<uint8_t, kAreaSize> standardArea{};
    std::array<uint8_t, kAreaSize> vendorArea{};
};

// What the nonvolatile state of the EC changed in: what a save must write.
enum class NvPart { kBootCounter, kStandardArea, kVendorArea };

// The firmware's registers and timers: everything that changes while the board runs. Plain
// bytes, so that a board shared by several processes can keep it in shared memory. Every
// time is an absolute deadline in milliseconds on the board's clock.
struct EcFirmwareState {
    std::array<uint8_t, 0x8000> regs{};
    EcNvState nv;
    uint64_t powerOnMs = 0;
    uint8_t watchdogRunning = 0;  // 0 or 1, as every flag kept in the board's memory
    uint64_t watchdogDeadlineMs = 0;
    uint32_t watchdogResets = 0;
    uint8_t i2cBusy = 0;
    uint64_t i2cDoneMs = 0;
    // The storage commands waiting, the first one under way until storageDoneMs: each as its
    // place in the firmware's command table plus one, 0 for an empty place. A command that
    // arrives while another runs waits its turn; one that is waiting already is not queued
    // twice (it acts when it is done, so it serves both senders).
    std::array<uint8_t, 3> storageQueue{};
    uint64_t storageDoneMs = 0;
    // The bytes of each storage window written since its last commit (1 each): an opening
    // command reloads only the others, so it never undoes what another program has written
    // and not yet committed.
    std::array<uint8_t, EcNvState::kAreaSize> standardDirty{};
    std::array<uint8_t, EcNvState::kAreaSize> vendorDirty{};
    // A checksum of nv and powerOnMs, renewed at every change of them: garbage there is found
    // before it is saved.
    uint64_t nvSeal = 0;
};

// Checks a firmware state found in a board's memory whose time is `nowMs`.
void Check(const EcFirmwareState& state, uint64_t nowMs, StateCheck& check);

struct EcFirmwareFaults {
    bool i2cNeverCompletes = false;  // the I2C command register keeps reading 1
};

class EcFirmware : public EcRegisters {
  public:
    // Register map
    static constexpr uint16_t kWatchdogEnable = 0x0040;   // 0 stops, any other value runs
    static constexpr uint16_t kWatchdogTimeout = 0x0041;  // seconds; a write reloads
    static constexpr uint16_t kRunningTime = 0x0070;      // days (2 bytes), hours, minutes
    static constexpr uint16_t kBootCounter = 0x0074;      // 4 bytes, most significant first
    static constexpr uint16_t kGpioDirection = 0x0150;    // bit n = pin n, 1 = input
    static constexpr uint16_t kGpioLevel = 0x0151;        // bit n = pin n, 1 = high
    static constexpr uint16_t kI2cCommand = 0x0160;
    static constexpr uint16_t kI2cAddress = 0x0161;  // 7-bit address in bits 7..1
    static constexpr uint16_t kI2cStatus = 0x0162;
    static constexpr uint16_t kI2cMaxBlockLength = 0x0163;
    static constexpr uint16_t kI2cWriteCount = 0x0164;  // data bytes to write
    static constexpr uint16_t kI2cReadCount = 0x0165;   // bytes to read
    static constexpr uint16_t kStorageCommand = 0x0178;
    static constexpr uint16_t kVendorStorageCommand = 0x0278;
    static constexpr uint16_t kI2cBuffer = 0x0400;  // 256 bytes
    static constexpr size_t kI2cBufferSize = 256;
    static constexpr uint16_t kVendorArea = 0x0400;  // shares the I2C buffer's first half
    static constexpr uint16_t kStandardArea = 0x0500;
    static constexpr size_t kRegisterSpace = 0x8000;

    static constexpr uint8_t kI2cStart = 0x01;
    static constexpr uint8_t kI2cStatusIdle = 0x00;
    static constexpr uint8_t kI2cStatusBusy = 0x01;
    static constexpr uint8_t kI2cStatusTimeout = 0x02;
    static constexpr uint8_t kI2cStatusNoAck = 0x04;
    static constexpr uint8_t kI2cStatusDone = 0x08;
    static constexpr uint8_t kI2cStatusData = 0x80;

    static constexpr uint8_t kStorageOpen = 0x01;
    static constexpr uint8_t kStorageCommitStandard = 0x02;
    static constexpr uint8_t kStorageCommitVendor = 0x08;

    EcFirmware(platform::Clock& clock, I2cBus& bus);

    // A register's value at power-up, from the board description.
    void Preset(uint16_t address, uint8_t value);
    // Starts the firmware with the non-volatile state it finds; the running-time meter
    // counts from here.
    void PowerOn(const EcNvState& nv);

    uint8_t ReadRegister(uint16_t address) override;
    void WriteRegister(uint16_t address, uint8_t value) override;
    bool TakesWrite(uint16_t address, uint8_t value) override;

    // Keeps the firmware's state in `state` from now on (a board's shared memory).
    void Bind(EcFirmwareState* state) { s_ = state; }
    EcFirmwareState& State() { return *s_; }

    // Does what is due by the board's time now (a transfer, a storage command, a reset).
    void BringUpToTime() { Advance(); }
    // The running-time meter now, without bringing anything else up to date.
    uint64_t RunningTimeSeconds() const { return RunningSeconds(); }
    // Whether the non-volatile state is as the firmware last left it (its checksum holds).
    bool NvIntact() const;
    // Called whenever the firmware has changed its non-volatile state.
    std::function<void(NvPart)> onNvChange;
    // Whether the non-volatile memory can be written now; a commit is not taken otherwise.
    std::function<bool()> nvWritable;

    std::array<GpioWire, 8> wiring;
    // The longest a transfer or a storage command may be described to take.
    static constexpr uint32_t kMaxCommandMs = 60000;
    static constexpr uint32_t kDefaultI2cTransferMs = 10;
    static constexpr uint32_t kDefaultStorageCommandMs = 150;
    uint32_t i2cTransferMs = kDefaultI2cTransferMs;  // board time from start to end of a transfer
    uint32_t storageCommandMs = kDefaultStorageCommandMs;  // an opening or commit command's time
    EcFirmwareFaults faults;

    // For tests; each brings time up to date first, as a register access does.
    bool WatchdogRunning();
    uint32_t BootCounter();
    uint32_t WatchdogResets() const { return s_->watchdogResets; }
    // A reset of the board by other hardware (a Super-I/O chip's watchdog): the boot counter
    // rises as at the EC watchdog's reset; the EC itself runs on.
    void BoardReset();
    // A register's stored content, without any firmware side effect.
    uint8_t Peek(uint16_t address) const { return s_->regs[address % kRegisterSpace]; }

  private:
    void Advance();
    // `wasIntact`: the checksum held before the change; a damaged state stays found out.
    void NvChanged(NvPart part, bool wasIntact);
    uint64_t RunningSeconds() const;
    uint8_t RunningTimeByte(uint16_t offset) const;
    uint8_t GpioLevels() const;
    uint8_t GpioInputLevel(uint8_t pin) const;
    void StartI2cTransfer();
    void FinishI2cTransfer();
    void QueueStorageCommand(uint16_t address, uint8_t value);
    void FinishStorageCommand();
    uint8_t PendingStorageCommands(uint16_t address) const;
    void MarkWritten(uint16_t address);

    platform::Clock& clock_;
    I2cBus& bus_;
    EcFirmwareState own_;
    EcFirmwareState* s_ = &own_;
};

}  // namespace sim
