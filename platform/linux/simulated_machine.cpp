#include "platform/linux/simulated_machine.h"

#include <cstdlib>
#include <vector>

#include "sim/board.h"
#include "sim/firmware_rom.h"

namespace platform::linux_backend {

namespace {

// A process that ends does not power its boards off: they run on, as a board outlives a
// program. What their firmware finishes meanwhile (a storage commit whose time is up) only
// happens at the next access, and none follows the process's last one, so at exit each board
// is brought up to its time once more; a change of its non-volatile state is saved then.
struct BoardsToSettle {
    std::mutex mutex;
    std::vector<std::weak_ptr<SharedBoard>> boards;
};

// Constant-initialised, so it is there before any board; its destructor was registered
// before the exit handler, so it goes only after the handler has run.
BoardsToSettle g_settleList;

BoardsToSettle& SettleList() {
    return g_settleList;
}

void SettleBoard(SharedBoard& shared) {
    std::lock_guard<std::mutex> guard(shared.mutex);
    const auto hold = shared.board->Hold();
    shared.board->Ec().Nv();
}

void SettleBoardsAtExit() {
    BoardsToSettle& list = SettleList();
    std::lock_guard<std::mutex> guard(list.mutex);
    for (const std::weak_ptr<SharedBoard>& weak : list.boards) {
        if (std::shared_ptr<SharedBoard> shared = weak.lock()) {
            SettleBoard(*shared);
        }
    }
}

void SettleAtExit(const std::shared_ptr<SharedBoard>& board) {
    static const bool registered = std::atexit(SettleBoardsAtExit) == 0;
    (void)registered;
    BoardsToSettle& list = SettleList();
    std::lock_guard<std::mutex> guard(list.mutex);
    std::erase_if(list.boards,
                  [](const std::weak_ptr<SharedBoard>& weak) { return weak.expired(); });
    list.boards.push_back(board);
}

// The board's panel. It keeps the board loaded as long as the display device is open.
class PanelBacklight : public Backlight {
  public:
    explicit PanelBacklight(std::shared_ptr<SharedBoard> board) : board_(std::move(board)) {}

    bool Levels(std::vector<uint8_t>* levels) override {
        std::lock_guard<std::mutex> guard(board_->mutex);
        *levels = board_->board->display()->levels;
        return true;
    }
    bool Current(uint8_t record[display::kBrightnessRecordSize]) override {
        std::lock_guard<std::mutex> guard(board_->mutex);
        const auto hold = board_->board->Hold();
        const sim::Display& panel = *board_->board->display();
        record[0] = panel.Policy();
        record[1] = panel.AcLevel();
        record[2] = panel.DcLevel();
        return true;
    }
    win::NtStatus Set(const uint8_t record[display::kBrightnessRecordSize]) override {
        std::lock_guard<std::mutex> guard(board_->mutex);
        const auto hold = board_->board->Hold();
        return board_->board->display()->Set(record[0], record[1], record[2])
                   ? win::kStatusSuccess
                   : win::kStatusInvalidParameter;
    }

  private:
    std::shared_ptr<SharedBoard> board_;
};

platform::BaseBoard::Object Text(const std::string& text) {
    platform::BaseBoard::Object object;
    object.result = PropertyResult::kText;
    object.text = text;
    return object;
}

}  // namespace

// --- the loaded board ------------------------------------------------------------------------

SharedBoard::SharedBoard(std::unique_ptr<sim::Board> loaded) : board(std::move(loaded)) {}
SharedBoard::~SharedBoard() = default;

uint8_t SharedBoard::LockedPorts::InByte(uint16_t port) {
    std::lock_guard<std::mutex> guard(owner_.mutex);
    return owner_.board->Ports().InByte(port);
}

void SharedBoard::LockedPorts::OutByte(uint16_t port, uint8_t value) {
    std::lock_guard<std::mutex> guard(owner_.mutex);
    owner_.board->Ports().OutByte(port, value);
}

// --- the machine -----------------------------------------------------------------------------

SimulatedMachine::SimulatedMachine(LinuxSystem& system, std::string description)
    : system_(system), description_(std::move(description)) {}

SimulatedMachine::~SimulatedMachine() = default;

std::shared_ptr<SharedBoard> SimulatedMachine::Board(std::string* error) {
    std::shared_ptr<SharedBoard> shared;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (board_ != nullptr) {
            return board_;
        }
        const SystemPaths& paths = system_.Paths();
        MakeDirectories(paths.StateDirectory());
        std::unique_ptr<sim::Board> board =
            sim::Board::Load(description_, paths.BoardStatePath(description_), system_.BoardClock(),
                             error, paths.BoardMemoryPath(description_));
        if (board == nullptr) {
            *error = "the simulated board " + description_ + " does not load: " + *error;
            return nullptr;
        }
        // A save that fails is told on the debug channel, once per reason.
        LinuxSystem& system = system_;
        board->onStateError = [&system](const std::string& why) { system.WarnOnce(why); };
        board_ = std::make_shared<SharedBoard>(std::move(board));
        shared = board_;
    }
    SettleAtExit(shared);
    // A board that cannot save at all says so now, not at its first commit.
    std::string why;
    if (!shared->board->StateWritable(&why)) {
        shared->board->onStateError("the simulated board cannot save its state: " + why);
    }
    return shared;
}

void SimulatedMachine::Settle() {
    std::shared_ptr<SharedBoard> shared;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        shared = board_;
    }
    if (shared != nullptr) {
        SettleBoard(*shared);
    }
}

std::shared_ptr<kernel::PortIo> SimulatedMachine::Ports(uint32_t* error, std::string* why) {
    std::shared_ptr<SharedBoard> shared = Board(why);
    if (shared == nullptr) {
        *error = win::kErrorGenFailure;
        return nullptr;
    }
    return std::shared_ptr<kernel::PortIo>(shared, &shared->ports);
}

std::string SimulatedMachine::RequestLockBase(const std::string& service) const {
    return system_.Paths().BoardLockBase(description_, service);
}

bool SimulatedMachine::ReadBaseBoard(BaseBoardObjects* strings, std::string* why) {
    std::shared_ptr<SharedBoard> shared = Board(why);
    if (shared == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> guard(shared->mutex);
    const sim::BaseBoardStrings& board = shared->board->BaseBoard();
    strings->manufacturer = Text(board.manufacturer);
    strings->product = Text(board.product);
    strings->serialNumber = Text(board.serialNumber);
    strings->version = Text(board.version);
    return true;
}

std::unique_ptr<Backlight> SimulatedMachine::OpenBacklight(uint32_t* error, std::string* why) {
    std::shared_ptr<SharedBoard> shared = Board(why);
    if (shared == nullptr) {
        *error = win::kErrorFileNotFound;
        return nullptr;
    }
    if (shared->board->display() == nullptr) {
        why->clear();  // a board without a panel
        *error = win::kErrorFileNotFound;
        return nullptr;
    }
    return std::make_unique<PanelBacklight>(shared);
}

// The ROM is part of the description: reading it needs no running board.
bool SimulatedMachine::ReadFirmwareWindow(std::vector<uint8_t>* window, std::string* error) {
    return sim::FirmwareWindow(description_, window, error);
}

}  // namespace platform::linux_backend
