#include "sim/ec_firmware.h"

#include <algorithm>

namespace sim {

namespace {

enum class StorageAction { kOpen, kCommitStandard, kCommitVendor };

// The storage commands: a value written to a command register.
struct StorageCommand {
    uint16_t address;
    uint8_t value;
    StorageAction action;
};

constexpr StorageCommand kStorageCommands[] = {
    {EcFirmware::kStorageCommand, EcFirmware::kStorageOpen, StorageAction::kOpen},
    {EcFirmware::kStorageCommand, EcFirmware::kStorageCommitStandard,
     StorageAction::kCommitStandard},
    {EcFirmware::kVendorStorageCommand, EcFirmware::kStorageCommitVendor,
     StorageAction::kCommitVendor},
};

constexpr uint16_t kRunningTimeLength = 4;
constexpr uint16_t kBootCounterLength = 4;

bool InRange(uint16_t address, uint16_t first, uint16_t length) {
    return address >= first && address < first + length;
}

}  // namespace

EcFirmware::EcFirmware(platform::Clock& clock, I2cBus& bus)
    : clock_(clock), bus_(bus), regs_(kRegisterSpace, 0) {}

void EcFirmware::Preset(uint16_t address, uint8_t value) {
    regs_[address % kRegisterSpace] = value;
}

void EcFirmware::PowerOn(const EcNvState& nv) {
    nv_ = nv;
    powerOnMs_ = clock_.NowMs();
    watchdogRunning_ = false;
    regs_[kWatchdogEnable] = 0;
    i2cBusy_ = false;
    storageCommandAddress_ = 0;
}

EcNvState EcFirmware::Nv() {
    Advance();
    EcNvState now = nv_;
    now.runningTimeSeconds = RunningSeconds();
    return now;
}

bool EcFirmware::WatchdogRunning() {
    Advance();
    return watchdogRunning_;
}

uint32_t EcFirmware::BootCounter() {
    Advance();
    return nv_.bootCounter;
}

// Brings the firmware up to the board's time: an I2C transfer or storage command whose time
// is up is done, and a running watchdog that has reached zero resets the board (the boot
// counter rises and the watchdog comes back stopped).
void EcFirmware::Advance() {
    const uint64_t now = clock_.NowMs();
    if (i2cBusy_ && !faults.i2cNeverCompletes && now >= i2cDoneMs_) {
        FinishI2cTransfer();
    }
    if (storageCommandAddress_ != 0 && now >= storageDoneMs_) {
        FinishStorageCommand();
    }
    if (watchdogRunning_ && now >= watchdogDeadlineMs_) {
        watchdogRunning_ = false;
        regs_[kWatchdogEnable] = 0;
        ++watchdogResets_;
        ++nv_.bootCounter;
        NvChanged();
    }
}

void EcFirmware::BoardReset() {
    Advance();
    ++nv_.bootCounter;
    NvChanged();
}

void EcFirmware::NvChanged() {
    if (onNvChange) {
        onNvChange();
    }
}

uint64_t EcFirmware::RunningSeconds() const {
    const uint64_t now = clock_.NowMs();
    return nv_.runningTimeSeconds + (now > powerOnMs_ ? (now - powerOnMs_) / 1000 : 0);
}

uint8_t EcFirmware::RunningTimeByte(uint16_t offset) const {
    const uint64_t minutes = RunningSeconds() / 60;
    const uint64_t days = std::min<uint64_t>(minutes / (24 * 60), 0xFFFF);
    switch (offset) {
        case 0:
            return static_cast<uint8_t>(days >> 8);
        case 1:
            return static_cast<uint8_t>(days & 0xFF);
        case 2:
            return static_cast<uint8_t>((minutes / 60) % 24);
        default:
            return static_cast<uint8_t>(minutes % 60);
    }
}

// Outputs read back their latch; inputs read what the board wires to them.
uint8_t EcFirmware::GpioLevels() const {
    const uint8_t direction = regs_[kGpioDirection];
    uint8_t levels = regs_[kGpioLevel] & static_cast<uint8_t>(~direction);
    for (uint8_t pin = 0; pin < 8; ++pin) {
        if ((direction & (1u << pin)) != 0) {
            levels |= static_cast<uint8_t>(GpioInputLevel(pin) << pin);
        }
    }
    return levels;
}

uint8_t EcFirmware::GpioInputLevel(uint8_t pin) const {
    const GpioWire& wire = wiring[pin];
    switch (wire.kind) {
        case GpioWire::Kind::kHigh:
            return 1;
        case GpioWire::Kind::kLow:
            return 0;
        case GpioWire::Kind::kLoop: {
            const uint8_t source = wire.source;
            const bool driven =
                source < 8 && source != pin && (regs_[kGpioDirection] & (1u << source)) == 0;
            // An undriven loop floats and reads high through the pull-up.
            return driven ? (regs_[kGpioLevel] >> source) & 1u : 1;
        }
        case GpioWire::Kind::kFloat:
        default:
            return 1;
    }
}

// The transfer runs on the bus for i2cTransferMs of board time; meanwhile the command
// register reads 1 and the status 0x01.
void EcFirmware::StartI2cTransfer() {
    i2cBusy_ = true;
    i2cDoneMs_ = clock_.NowMs() + i2cTransferMs;
    regs_[kI2cStatus] = kI2cStatusBusy;
    Advance();
}

// START + address/W + the data bytes, then repeated START + address/R + the bytes to read,
// then STOP. An address-only transfer is a START + address/W + STOP (a probe).
void EcFirmware::FinishI2cTransfer() {
    i2cBusy_ = false;
    const uint8_t writeCount = regs_[kI2cWriteCount];
    const uint8_t readCount = regs_[kI2cReadCount];
    uint8_t* buffer = &regs_[kI2cBuffer];
    I2cDevice* device = bus_.Find(regs_[kI2cAddress] >> 1);
    if (bus_.hung) {
        regs_[kI2cStatus] = kI2cStatusTimeout;
        return;
    }
    if (device == nullptr) {
        regs_[kI2cStatus] = kI2cStatusNoAck;
        return;
    }
    bool acknowledged = true;
    if (writeCount > 0 || readCount == 0) {
        device->Start(false);
        for (uint32_t i = 0; i < writeCount && acknowledged; ++i) {
            acknowledged = device->Write(buffer[i]);
        }
    }
    if (acknowledged && readCount > 0) {
        device->Start(true);
        for (uint32_t i = 0; i < readCount; ++i) {
            buffer[i] = device->Read();
        }
    }
    device->Stop();
    if (!acknowledged) {
        regs_[kI2cStatus] = kI2cStatusNoAck;
    } else {
        regs_[kI2cStatus] = readCount > 0 ? kI2cStatusData : kI2cStatusDone;
    }
}

// A storage command takes storageCommandMs of board time and acts when it is done: the
// opening loads the windows then, a commit saves its window then. While one runs the EC takes
// no other storage command, and a power-off before it is done loses it.
void EcFirmware::StartStorageCommand(uint16_t address, uint8_t value) {
    if (storageCommandAddress_ != 0) {
        return;  // busy with the previous command
    }
    for (const StorageCommand& command : kStorageCommands) {
        if (command.address == address && command.value == value) {
            storageCommandAddress_ = address;
            storageCommandValue_ = value;
            storageDoneMs_ = clock_.NowMs() + storageCommandMs;
            Advance();
            return;
        }
    }
}

void EcFirmware::FinishStorageCommand() {
    const uint16_t address = storageCommandAddress_;
    const uint8_t value = storageCommandValue_;
    storageCommandAddress_ = 0;
    for (const StorageCommand& command : kStorageCommands) {
        if (command.address != address || command.value != value) {
            continue;
        }
        uint8_t* standard = &regs_[kStandardArea];
        uint8_t* vendor = &regs_[kVendorArea];
        switch (command.action) {
            case StorageAction::kOpen:
                std::copy(nv_.standardArea.begin(), nv_.standardArea.end(), standard);
                std::copy(nv_.vendorArea.begin(), nv_.vendorArea.end(), vendor);
                break;
            case StorageAction::kCommitStandard:
                std::copy(standard, standard + EcNvState::kAreaSize, nv_.standardArea.begin());
                NvChanged();
                break;
            case StorageAction::kCommitVendor:
                std::copy(vendor, vendor + EcNvState::kAreaSize, nv_.vendorArea.begin());
                NvChanged();
                break;
        }
    }
}

uint8_t EcFirmware::ReadRegister(uint16_t address) {
    address %= kRegisterSpace;
    Advance();
    if (InRange(address, kRunningTime, kRunningTimeLength)) {
        return RunningTimeByte(address - kRunningTime);
    }
    if (InRange(address, kBootCounter, kBootCounterLength)) {
        const unsigned shift = 8 * (kBootCounterLength - 1 - (address - kBootCounter));
        return static_cast<uint8_t>(nv_.bootCounter >> shift);
    }
    switch (address) {
        case kWatchdogEnable:
            return watchdogRunning_ ? 1 : 0;
        case kGpioLevel:
            return GpioLevels();
        case kI2cCommand:
            return i2cBusy_ ? kI2cStart : 0;
        case kStorageCommand:
        case kVendorStorageCommand:
            // The command under way reads back until it is done.
            return storageCommandAddress_ == address ? storageCommandValue_ : 0;
        default:
            return regs_[address];
    }
}

void EcFirmware::WriteRegister(uint16_t address, uint8_t value) {
    address %= kRegisterSpace;
    Advance();
    if (InRange(address, kRunningTime, kRunningTimeLength) ||
        InRange(address, kBootCounter, kBootCounterLength)) {
        return;  // meters are read-only
    }
    switch (address) {
        case kWatchdogEnable:
            regs_[address] = value;
            watchdogRunning_ = value != 0;
            watchdogDeadlineMs_ = clock_.NowMs() + 1000ull * regs_[kWatchdogTimeout];
            break;
        case kWatchdogTimeout:
            regs_[address] = value;
            watchdogDeadlineMs_ = clock_.NowMs() + 1000ull * value;
            break;
        case kI2cCommand:
            if (value == kI2cStart) {
                StartI2cTransfer();
            }
            break;
        case kI2cStatus:
        case kI2cMaxBlockLength:
            break;  // read-only
        case kStorageCommand:
        case kVendorStorageCommand:
            StartStorageCommand(address, value);
            break;
        default:
            regs_[address] = value;
            break;
    }
}

}  // namespace sim
