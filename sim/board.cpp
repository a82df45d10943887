#include "sim/board.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/file_io.h"
#include "sim/board_json.h"

namespace sim {

namespace {

// The highest supported level not above the one asked for (the lowest if all are above).
bool Snap(const std::vector<uint8_t>& levels, uint8_t wanted, uint8_t* level) {
    if (levels.empty() || wanted > levels.back()) {
        return false;
    }
    *level = levels.front();
    for (uint8_t l : levels) {
        if (l <= wanted) {
            *level = l;
        }
    }
    return true;
}

}  // namespace

bool Display::Set(uint8_t setPolicy, uint8_t ac, uint8_t dc) {
    const bool setAc = setPolicy == kPolicyAc || setPolicy == kPolicyBoth;
    const bool setDc = setPolicy == kPolicyDc || setPolicy == kPolicyBoth;
    uint8_t newAc = s_->acLevel;
    uint8_t newDc = s_->dcLevel;
    if ((!setAc && !setDc) || (setAc && !Snap(levels, ac, &newAc)) ||
        (setDc && !Snap(levels, dc, &newDc))) {
        return false;
    }
    s_->acLevel = newAc;
    s_->dcLevel = newDc;
    return true;
}

Board::Board(platform::Clock& clock)
    : memory_(std::make_unique<BoardMemory>()),
      clock_(clock, *this),
      firmware_(clock_, i2c_),
      mailbox_(firmware_) {
    BindChips();
}

Board::~Board() {
    if (!loaded_ || memory_->Shared()) {
        // A board that did not load has nothing of its own to save (its state file may be
        // what it could not read); a shared one runs on for the other processes.
        return;
    }
    PowerOff();
}

void Board::PowerOff() {
    std::lock_guard<BoardMemory> guard(*memory_);
    firmware_.BringUpToTime();  // what is due by now is done before the power goes
    WriteState({});
}

void Board::Assemble(const BoardDescription& description) {
    name_ = description.name;
    baseBoard_ = description.baseBoard;
    hasDisplay_ = description.hasDisplay;
    display_.levels = description.displayLevels;
    display_.State() = description.display;
    hasEc_ = description.hasEc;
    mailbox_.timing = description.mailboxTiming;
    for (const EcPreset& preset : description.ecPresets) {
        firmware_.Preset(preset.address, preset.value);
    }
    firmware_.wiring = description.ecWiring;
    firmware_.i2cTransferMs = description.i2cTransferMs;
    firmware_.storageCommandMs = description.storageCommandMs;
    factoryNv_ = description.nv;
    for (const I2cDeviceDescription& device : description.i2cDevices) {
        std::unique_ptr<I2cRegisterFile> chip;
        if (device.kind == I2cDeviceDescription::Kind::kEeprom) {
            auto eeprom = std::make_unique<I2cEeprom>(device.size, device.pageSize);
            eeproms_.push_back({device.address, eeprom.get()});
            chip = std::move(eeprom);
        } else {
            chip = std::make_unique<I2cClockChip>(device.size);
        }
        // From here on the chip keeps its memory in the board's.
        const size_t slot = registerFiles_.size();
        memory_->Layout().i2cDevices[slot] = chip->State();
        chip->Bind(&memory_->Layout().i2cDevices[slot]);
        registerFiles_.push_back(chip.get());
        std::copy(device.contents.begin(), device.contents.end(), chip->Contents().begin());
        i2c_.Attach(device.address, std::move(chip));
    }
    superIoFamilies_ = description.superIoFamilies;
    memory_->Layout().superIo = description.superIo;
}

void Board::BindChips() {
    BoardMemoryLayout& layout = memory_->Layout();
    firmware_.Bind(&layout.ec);
    mailbox_.Bind(&layout.mailbox);
    display_.Bind(&layout.display);
    for (size_t i = 0; i < registerFiles_.size(); ++i) {
        registerFiles_[i]->Bind(&layout.i2cDevices[i]);
    }
    // The chips are views over their states: made anew over the memory now in use.
    bringUpToTime_.clear();
    chips_.clear();
    SuperIoStates& states = layout.superIo;
    const auto has = [this](SuperIoFamily family) {
        return (superIoFamilies_ & (1u << family)) != 0;
    };
    const ResetLine reset = [this] { firmware_.BoardReset(); };
    if (has(kFamilyIt87)) {
        AddChip(std::make_unique<It87Chip>(states.it87, clock_, reset));
    }
    if (has(kFamilyW83627)) {
        AddChip(std::make_unique<W83627Chip>(states.w83627, clock_, reset));
    }
    if (has(kFamilyF81216)) {
        AddChip(std::make_unique<F81216Chip>(states.f81216, clock_, reset));
    }
    if (has(kFamilySch3114)) {
        AddChip(std::make_unique<Sch3114Chip>(states.sch3114, clock_, reset));
    }
    if (has(kFamilyF81865)) {
        AddChip(std::make_unique<F81865Chip>(states.f81865, clock_, reset));
    }
    if (has(kFamilyPorts)) {
        AddChip(std::make_unique<PlainPortsChip>(states.ports, clock_, reset));
    }
}

template <class Chip>
void Board::AddChip(std::unique_ptr<Chip> chip) {
    chip->Attach(ports_);
    chip->LeaveTimeToTheBoard();
    Chip* view = chip.get();
    bringUpToTime_.push_back([view] { view->BringUpToTime(); });
    chips_.push_back(std::move(chip));
}

void Board::BringUpToTime() {
    for (const std::function<void()>& bring : bringUpToTime_) {
        bring();
    }
}

void Board::Settle() {
    std::lock_guard<BoardMemory> guard(*memory_);
    BringUpToTime();
    firmware_.BringUpToTime();
}

// A request takes microseconds: its accesses all happen at the time it began, which spares a
// clock read at every port access.
uint64_t Board::BoardClock::NowMs() {
    BoardMemoryLayout& layout = board_.memory_->Layout();
    if (!board_.InRequest()) {
        layout.lastNowMs = std::max(layout.lastNowMs, clock_.NowMs());
    }
    return layout.lastNowMs;
}

// One clock read serves the memory's size check and the request's time. Read before the lock
// is taken, the time is early by the wait for the lock at most; the board's time never goes back.
void Board::BeginRequest() {
    const uint64_t now = clock_.SourceNowMs();
    memory_->LockAt(now);
    BoardMemoryLayout& layout = memory_->Layout();
    layout.lastNowMs = std::max(layout.lastNowMs, now);
    requestThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    BringUpToTime();
}

void Board::EndRequest() {
    requestThread_.store(std::thread::id(), std::memory_order_relaxed);
    memory_->unlock();
}

pthread_mutex_t* Board::RequestLock(const std::string& service) {
    std::lock_guard<BoardMemory> guard(*memory_);
    return memory_->RequestLock(service);
}

// A chip's watchdog resets the board when its time is up, whichever port the host uses next:
// a request brought the chips up to time when it began, a lone access does so itself.
uint8_t Board::LockedPorts::InByte(uint16_t port) {
    if (board_.InRequest()) {
        ++board_.memory_->Layout().portAccesses;
        return board_.ports_.InByte(port);
    }
    std::lock_guard<BoardMemory> guard(*board_.memory_);
    board_.BringUpToTime();
    ++board_.memory_->Layout().portAccesses;
    return board_.ports_.InByte(port);
}

void Board::LockedPorts::OutByte(uint16_t port, uint8_t value) {
    if (board_.InRequest()) {
        ++board_.memory_->Layout().portAccesses;
        board_.ports_.OutByte(port, value);
        return;
    }
    std::lock_guard<BoardMemory> guard(*board_.memory_);
    board_.BringUpToTime();
    ++board_.memory_->Layout().portAccesses;
    board_.ports_.OutByte(port, value);
}

namespace {

// FNV-1a: tells one description's board memory from another's.
uint64_t Fingerprint(const std::string& text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash = (hash ^ c) * 0x100000001b3ull;
    }
    return hash;
}

}  // namespace

std::unique_ptr<Board> Board::Load(const std::string& descriptionPath, const std::string& statePath,
                                   platform::Clock& clock, std::string* error,
                                   const std::string& memoryPath) {
    std::string scratch;
    if (error == nullptr) {
        error = &scratch;
    }
    try {
        std::unique_ptr<Board> board(new Board(clock));
        std::string text;
        if (!fileio::ReadAll(descriptionPath, &text)) {
            throw BoardError("cannot read board description \"" + descriptionPath + "\"");
        }
        board->Assemble(
            DescribeBoard(ParseFile(descriptionPath, "board description"), descriptionPath));
        EcNvState nv = board->factoryNv_;
        board->statePath_ = statePath;
        if (!statePath.empty()) {
            RemoveStaleTemporaries(statePath);
        }
        RestoreState(statePath, &nv, board->SavedEeproms());
        for (PersistedEeprom& eeprom : board->eeproms_) {
            eeprom.device->onCommit = [b = board.get(), a = eeprom.address] { b->SaveEeprom(a); };
        }
        board->firmware_.PowerOn(nv);
        board->firmware_.onNvChange = [b = board.get()](NvPart part) { b->SaveNv(part); };
        // The EC asks at every status read while a commit waits to be taken: the answer is
        // looked up once per millisecond of board time.
        board->firmware_.nvWritable = [b = board.get(), askedAtMs = ~uint64_t{0},
                                       writable = true]() mutable {
            const uint64_t now = b->clock_.NowMs();
            if (now != askedAtMs) {
                std::string why;
                writable = b->StateWritable(&why);
                askedAtMs = now;
            }
            return writable;
        };
        if (board->hasEc_) {
            board->mailbox_.AttachTo(board->ports_);
        }
        board->BindChips();
        if (board->ports_.Conflict() >= 0) {
            throw BoardError(descriptionPath + ": superio: two devices claim port " +
                             HexNumber(static_cast<uint32_t>(board->ports_.Conflict())));
        }
        if (!memoryPath.empty()) {
            BoardMemoryLayout& powerOn = board->memory_->Layout();
            powerOn.magic = BoardMemoryLayout::kMagic;
            powerOn.version = BoardMemoryLayout::kVersion;
            powerOn.descriptionHash = Fingerprint(text);
            std::unique_ptr<BoardMemory> shared =
                BoardMemory::Map(memoryPath, powerOn, clock, error);
            if (shared == nullptr) {
                return nullptr;
            }
            board->memory_ = std::move(shared);
            board->BindChips();
            board->memory_->onPoweredUpAfresh = [b = board.get()](const std::string& why) {
                b->RestoreNv();
                if (b->onMemoryDamage) {
                    b->onMemoryDamage(why);
                }
            };
        }
        board->loaded_ = true;
        return board;
    } catch (const BoardError& e) {
        *error = e.what();
    } catch (const std::exception& e) {
        *error = "board description \"" + descriptionPath + "\": " + e.what();
    }
    return nullptr;
}

kernel::PortIo& Board::Ports() {
    return lockedPorts_;
}

PortSpace& Board::Bus() {
    return ports_;
}

const BaseBoardStrings& Board::BaseBoard() const {
    return baseBoard_;
}

Display* Board::display() {
    return hasDisplay_ ? &display_ : nullptr;
}

// The board powered up afresh while it ran: what the EC and the EEPROMs keep across power
// cycles is what the state file holds now (the board's own commits included), as at a load.
// A state file that no longer reads leaves them as the board loaded them.
void Board::RestoreNv() {
    EcNvState nv = factoryNv_;
    try {
        RestoreState(statePath_, &nv, SavedEeproms());
    } catch (const std::exception&) {
        nv = firmware_.State().nv;
    }
    firmware_.PowerOn(nv);
}

void Board::SaveNv(NvPart part) {
    WriteState({.nvPart = part});
}

void Board::SaveEeprom(uint8_t address) {
    WriteState({.eeprom = address});
}

std::vector<SavedEeprom> Board::SavedEeproms() {
    std::vector<SavedEeprom> saved;
    for (const PersistedEeprom& eeprom : eeproms_) {
        saved.push_back({eeprom.address, eeprom.device->Contents()});
    }
    return saved;
}

// The caller holds the board's lock, which serialises the writers of every process.
bool Board::WriteState(const StateChange& change) {
    if (statePath_.empty()) {
        return true;
    }
    if (!firmware_.NvIntact() ||
        firmware_.RunningTimeSeconds() > EcNvState::kMaxRunningTimeSeconds) {
        stateError_ = "board state file \"" + statePath_ +
                      "\": not saved: the board's memory is damaged (its non-volatile part fails "
                      "its checksum or range)";
        if (onStateError) {
            onStateError(stateError_);
        }
        return false;
    }
    const std::vector<SavedEeprom> eeproms = SavedEeproms();
    const SavedState now{firmware_.State().nv, eeproms, firmware_.RunningTimeSeconds()};
    if (SaveState(statePath_, change, now, &stateError_)) {
        return true;
    }
    if (onStateError) {
        onStateError(stateError_);
    }
    return false;
}

bool Board::StateWritable(std::string* why) {
    return statePath_.empty() || sim::StateWritable(statePath_, why);
}

}  // namespace sim
