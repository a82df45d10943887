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

static_assert(sizeof(EcFirmwareState::regs) == EcFirmware::kRegisterSpace);

EcFirmware::EcFirmware(platform::Clock& clock, I2cBus& bus) : clock_(clock), bus_(bus) {}

void EcFirmware::Preset(uint16_t address, uint8_t value) {
    s_->regs[address % kRegisterSpace] = value;
}

void EcFirmware::PowerOn(const EcNvState& nv) {
    s_->nv = nv;
    s_->powerOnMs = clock_.NowMs();
    s_->watchdogRunning = false;
    s_->regs[kWatchdogEnable] = 0;
    s_->i2cBusy = false;
    s_->storageCommandAddress = 0;
}

EcNvState EcFirmware::Nv() {
    Advance();
    EcNvState now = s_->nv;
    now.runningTimeSeconds = RunningSeconds();
    return now;
}

bool EcFirmware::WatchdogRunning() {
    Advance();
    return s_->watchdogRunning;
}

uint32_t EcFirmware::BootCounter() {
    Advance();
    return s_->nv.bootCounter;
}

// Brings the firmware up to the board's time: an I2C transfer or storage command whose time
// is up is done, and a running watchdog that has reached zero resets the board (the boot
// counter rises and the watchdog comes back stopped).
void EcFirmware::Advance() {
    const uint64_t now = clock_.NowMs();
    if (s_->i2cBusy && !faults.i2cNeverCompletes && now >= s_->i2cDoneMs) {
        FinishI2cTransfer();
    }
    if (s_->storageCommandAddress != 0 && now >= s_->storageDoneMs) {
        FinishStorageCommand();
    }
    if (s_->watchdogRunning && now >= s_->watchdogDeadlineMs) {
        s_->watchdogRunning = false;
        s_->regs[kWatchdogEnable] = 0;
        ++s_->watchdogResets;
        ++s_->nv.bootCounter;
        NvChanged(NvPart::kBootCounter);
    }
}

void EcFirmware::BoardReset() {
    Advance();
    ++s_->nv.bootCounter;
    NvChanged(NvPart::kBootCounter);
}

void EcFirmware::NvChanged(NvPart part) {
    if (onNvChange) {
        onNvChange(part);
    }
}

uint64_t EcFirmware::RunningSeconds() const {
    const uint64_t now = clock_.NowMs();
    return s_->nv.runningTimeSeconds + (now > s_->powerOnMs ? (now - s_->powerOnMs) / 1000 : 0);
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
    const uint8_t direction = s_->regs[kGpioDirection];
    uint8_t levels = s_->regs[kGpioLevel] & static_cast<uint8_t>(~direction);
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
                source < 8 && source != pin && (s_->regs[kGpioDirection] & (1u << source)) == 0;
            // An undriven loop floats and reads high through the pull-up.
            return driven ? (s_->regs[kGpioLevel] >> source) & 1u : 1;
        }
        case GpioWire::Kind::kFloat:
        default:
            return 1;
    }
}

// The transfer runs on the bus for i2cTransferMs of board time; meanwhile the command
// register reads 1 and the status 0x01.
void EcFirmware::StartI2cTransfer() {
    s_->i2cBusy = true;
    s_->i2cDoneMs = clock_.NowMs() + i2cTransferMs;
    s_->regs[kI2cStatus] = kI2cStatusBusy;
    Advance();
}

// START + address/W + the data bytes, then repeated START + address/R + the bytes to read,
// then STOP. An address-only transfer is a START + address/W + STOP (a probe).
void EcFirmware::FinishI2cTransfer() {
    s_->i2cBusy = false;
    const uint8_t writeCount = s_->regs[kI2cWriteCount];
    const uint8_t readCount = s_->regs[kI2cReadCount];
    uint8_t* buffer = &s_->regs[kI2cBuffer];
    I2cDevice* device = bus_.Find(s_->regs[kI2cAddress] >> 1);
    if (bus_.hung) {
        s_->regs[kI2cStatus] = kI2cStatusTimeout;
        return;
    }
    if (device == nullptr) {
        s_->regs[kI2cStatus] = kI2cStatusNoAck;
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
        s_->regs[kI2cStatus] = kI2cStatusNoAck;
    } else {
        s_->regs[kI2cStatus] = readCount > 0 ? kI2cStatusData : kI2cStatusDone;
    }
}

// A storage command takes storageCommandMs of board time and acts when it is done: the
// opening loads the windows then, a commit saves its window then. While one runs the EC takes
// no other storage command, and a power-off before it is done loses it.
void EcFirmware::StartStorageCommand(uint16_t address, uint8_t value) {
    if (s_->storageCommandAddress != 0) {
        return;  // busy with the previous command
    }
    for (const StorageCommand& command : kStorageCommands) {
        if (command.address == address && command.value == value) {
            s_->storageCommandAddress = address;
            s_->storageCommandValue = value;
            s_->storageDoneMs = clock_.NowMs() + storageCommandMs;
            Advance();
            return;
        }
    }
}

void EcFirmware::FinishStorageCommand() {
    const uint16_t address = s_->storageCommandAddress;
    const uint8_t value = s_->storageCommandValue;
    s_->storageCommandAddress = 0;
    for (const StorageCommand& command : kStorageCommands) {
        if (command.address != address || command.value != value) {
            continue;
        }
        uint8_t* standard = &s_->regs[kStandardArea];
        uint8_t* vendor = &s_->regs[kVendorArea];
        switch (command.action) {
            case StorageAction::kOpen:
                std::copy(s_->nv.standardArea.begin(), s_->nv.standardArea.end(), standard);
                std::copy(s_->nv.vendorArea.begin(), s_->nv.vendorArea.end(), vendor);
                break;
            case StorageAction::kCommitStandard:
                std::copy(standard, standard + EcNvState::kAreaSize, s_->nv.standardArea.begin());
                NvChanged(NvPart::kStandardArea);
                break;
            case StorageAction::kCommitVendor:
                std::copy(vendor, vendor + EcNvState::kAreaSize, s_->nv.vendorArea.begin());
                NvChanged(NvPart::kVendorArea);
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
        return static_cast<uint8_t>(s_->nv.bootCounter >> shift);
    }
    switch (address) {
        case kWatchdogEnable:
            return s_->watchdogRunning ? 1 : 0;
        case kGpioLevel:
            return GpioLevels();
        case kI2cCommand:
            return s_->i2cBusy ? kI2cStart : 0;
        case kStorageCommand:
        case kVendorStorageCommand:
            // The command under way reads back until it is done.
            return s_->storageCommandAddress == address ? s_->storageCommandValue : 0;
        default:
            return s_->regs[address];
    }
}

// An EC whose non-volatile memory cannot be written does not take a commit command: the
// host sees the byte never taken and its write fail, rather than a commit that is lost.
bool EcFirmware::TakesWrite(uint16_t address, uint8_t value) {
    address %= kRegisterSpace;
    for (const StorageCommand& command : kStorageCommands) {
        if (command.address == address && command.value == value &&
            command.action != StorageAction::kOpen) {
            return !nvWritable || nvWritable();
        }
    }
    return true;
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
            s_->regs[address] = value;
            s_->watchdogRunning = value != 0;
            s_->watchdogDeadlineMs = clock_.NowMs() + 1000ull * s_->regs[kWatchdogTimeout];
            break;
        case kWatchdogTimeout:
            s_->regs[address] = value;
            s_->watchdogDeadlineMs = clock_.NowMs() + 1000ull * value;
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
            s_->regs[address] = value;
            break;
    }
}

}  // namespace sim
