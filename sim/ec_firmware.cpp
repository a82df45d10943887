#include "sim/ec_firmware.h"

#include <algorithm>
#include <iterator>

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

// FNV-1a over what the EC keeps across power cycles and the time it powered on.
uint64_t NvSeal(const EcFirmwareState& s) {
    uint64_t hash = 0xcbf29ce484222325ull;
    const auto mix = [&hash](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            hash = (hash ^ static_cast<const uint8_t*>(data)[i]) * 0x100000001b3ull;
        }
    };
    mix(&s.nv.bootCounter, sizeof s.nv.bootCounter);
    mix(&s.nv.runningTimeSeconds, sizeof s.nv.runningTimeSeconds);
    mix(s.nv.standardArea.data(), s.nv.standardArea.size());
    mix(s.nv.vendorArea.data(), s.nv.vendorArea.size());
    mix(&s.powerOnMs, sizeof s.powerOnMs);
    return hash;
}

// The longest any timer of the firmware runs from its start.
constexpr uint64_t kMaxWatchdogMs = 255 * 1000;
constexpr uint64_t kMaxStorageMs =
    std::size(kStorageCommands) * uint64_t{EcFirmware::kMaxCommandMs};

constexpr uint8_t EcFirmwareState::*kFlags[] = {&EcFirmwareState::watchdogRunning,
                                                &EcFirmwareState::i2cBusy};

}  // namespace

static_assert(sizeof(EcFirmwareState::regs) == EcFirmware::kRegisterSpace);

void Check(const EcFirmwareState& s, uint64_t nowMs, StateCheck& check) {
    for (uint8_t EcFirmwareState::*flag : kFlags) {
        check.Flag("ec flag", s.*flag);
    }
    bool ended = false;  // commands wait in order, with no empty place before one
    for (uint8_t entry : s.storageQueue) {
        check.AtMost("ec storageQueue", entry, std::size(kStorageCommands));
        check.Expect("ec storageQueue", !(ended && entry != 0));
        ended = ended || entry == 0;
    }
    for (size_t i = 0; i < EcNvState::kAreaSize; ++i) {
        check.Flag("ec standardDirty", s.standardDirty[i]);
        check.Flag("ec vendorDirty", s.vendorDirty[i]);
    }
    check.Expect("ec nvSeal", s.nvSeal == NvSeal(s));
    check.AtMost("ec powerOnMs", s.powerOnMs, nowMs);
    check.AtMost("ec runningTimeSeconds", s.nv.runningTimeSeconds,
                 EcNvState::kMaxRunningTimeSeconds - (nowMs - std::min(nowMs, s.powerOnMs)) / 1000);
    if (s.watchdogRunning != 0) {
        check.AtMost("ec watchdogDeadlineMs", s.watchdogDeadlineMs, nowMs + kMaxWatchdogMs);
    }
    if (s.i2cBusy != 0) {
        check.AtMost("ec i2cDoneMs", s.i2cDoneMs, nowMs + EcFirmware::kMaxCommandMs);
    }
    if (s.storageQueue[0] != 0) {
        check.AtMost("ec storageDoneMs", s.storageDoneMs, nowMs + kMaxStorageMs);
    }
}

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
    s_->storageQueue.fill(0);
    s_->standardDirty.fill(0);
    s_->vendorDirty.fill(0);
    s_->nvSeal = NvSeal(*s_);
}

bool EcFirmware::NvIntact() const {
    return s_->nvSeal == NvSeal(*s_);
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
    // Each queued command takes its time after the one before it.
    while (s_->storageQueue[0] != 0 && now >= s_->storageDoneMs) {
        FinishStorageCommand();
    }
    if (s_->watchdogRunning && now >= s_->watchdogDeadlineMs) {
        s_->watchdogRunning = false;
        s_->regs[kWatchdogEnable] = 0;
        ++s_->watchdogResets;
        const bool intact = NvIntact();
        ++s_->nv.bootCounter;
        NvChanged(NvPart::kBootCounter, intact);
    }
}

void EcFirmware::BoardReset() {
    Advance();
    const bool intact = NvIntact();
    ++s_->nv.bootCounter;
    NvChanged(NvPart::kBootCounter, intact);
}

void EcFirmware::NvChanged(NvPart part, bool wasIntact) {
    if (wasIntact) {
        s_->nvSeal = NvSeal(*s_);
    }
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
    // A loop is driven by another pin of the EC set as an output.
    const auto outputOf = [this, pin](int source, bool* latch) {
        if (source >= 8 || source == pin || (s_->regs[kGpioDirection] & (1u << source)) != 0) {
            return false;
        }
        *latch = ((s_->regs[kGpioLevel] >> source) & 1u) != 0;
        return true;
    };
    return WiredLevel(wiring[pin], outputOf) ? 1 : 0;
}

// The transfer runs on the bus for i2cTransferMs of board time; meanwhile the command
// register reads 1 and the status 0x01. The bytes of the buffer it uses are the transfer's
// from now on, no longer bytes of the vendor storage area that shares them.
void EcFirmware::StartI2cTransfer() {
    s_->i2cBusy = true;
    s_->i2cDoneMs = clock_.NowMs() + i2cTransferMs;
    s_->regs[kI2cStatus] = kI2cStatusBusy;
    const size_t used = std::max(s_->regs[kI2cWriteCount], s_->regs[kI2cReadCount]);
    std::fill_n(s_->vendorDirty.begin(), std::min(used, s_->vendorDirty.size()), uint8_t{0});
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
// opening loads the windows then (the bytes not written since the last commit), a commit saves
// its window then. One that arrives while another runs is carried out after it; a power-off
// before a command is done loses it.
void EcFirmware::QueueStorageCommand(uint16_t address, uint8_t value) {
    for (size_t c = 0; c < std::size(kStorageCommands); ++c) {
        if (kStorageCommands[c].address != address || kStorageCommands[c].value != value) {
            continue;
        }
        const auto entry = static_cast<uint8_t>(c + 1);
        for (uint8_t& place : s_->storageQueue) {
            if (place == entry) {
                return;  // waiting already: done after this write too
            }
            if (place == 0) {
                if (&place == &s_->storageQueue[0]) {
                    s_->storageDoneMs = clock_.NowMs() + storageCommandMs;
                }
                place = entry;
                Advance();
                return;
            }
        }
    }
}

void EcFirmware::FinishStorageCommand() {
    if (s_->storageQueue[0] > std::size(kStorageCommands)) {
        s_->storageQueue.fill(0);  // no such command: a damaged memory's, dropped
        return;
    }
    const StorageCommand& command = kStorageCommands[s_->storageQueue[0] - 1];
    std::copy(s_->storageQueue.begin() + 1, s_->storageQueue.end(), s_->storageQueue.begin());
    s_->storageQueue.back() = 0;
    if (s_->storageQueue[0] != 0) {
        s_->storageDoneMs += storageCommandMs;  // the next one starts as this one ends
    }
    uint8_t* standard = &s_->regs[kStandardArea];
    uint8_t* vendor = &s_->regs[kVendorArea];
    switch (command.action) {
        case StorageAction::kOpen:
            for (size_t i = 0; i < EcNvState::kAreaSize; ++i) {
                if (s_->standardDirty[i] == 0) {
                    standard[i] = s_->nv.standardArea[i];
                }
                if (s_->vendorDirty[i] == 0) {
                    vendor[i] = s_->nv.vendorArea[i];
                }
            }
            break;
        case StorageAction::kCommitStandard: {
            const bool intact = NvIntact();
            std::copy(standard, standard + EcNvState::kAreaSize, s_->nv.standardArea.begin());
            s_->standardDirty.fill(0);
            NvChanged(NvPart::kStandardArea, intact);
            break;
        }
        case StorageAction::kCommitVendor: {
            const bool intact = NvIntact();
            std::copy(vendor, vendor + EcNvState::kAreaSize, s_->nv.vendorArea.begin());
            s_->vendorDirty.fill(0);
            NvChanged(NvPart::kVendorArea, intact);
            break;
        }
    }
}

// A command register reads back the commands at it that are waiting or under way.
uint8_t EcFirmware::PendingStorageCommands(uint16_t address) const {
    uint8_t pending = 0;
    for (uint8_t entry : s_->storageQueue) {
        if (entry != 0 && entry <= std::size(kStorageCommands) &&
            kStorageCommands[entry - 1].address == address) {
            pending |= kStorageCommands[entry - 1].value;
        }
    }
    return pending;
}

void EcFirmware::MarkWritten(uint16_t address) {
    if (InRange(address, kStandardArea, EcNvState::kAreaSize)) {
        s_->standardDirty[address - kStandardArea] = 1;
    } else if (InRange(address, kVendorArea, EcNvState::kAreaSize)) {
        s_->vendorDirty[address - kVendorArea] = 1;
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
            return PendingStorageCommands(address);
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
            QueueStorageCommand(address, value);
            break;
        default:
            s_->regs[address] = value;
            MarkWritten(address);
            break;
    }
}

}  // namespace sim
