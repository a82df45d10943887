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
    shared.board->Settle();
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
        *levels = board_->board->display()->levels;  // part of the description
        return true;
    }
    bool Current(uint8_t record[display::kBrightnessRecordSize]) override {
        const auto hold = board_->board->Hold();
        const sim::Display& panel = *board_->board->display();
        record[0] = panel.Policy();
        record[1] = panel.AcLevel();
        record[2] = panel.DcLevel();
        return true;
    }
    win::NtStatus Set(const uint8_t record[display::kBrightnessRecordSize]) override {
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

// A driver's request lock on a simulated board: the service's lock in the board's memory,
// then the board itself for the request's port accesses.
class BoardRequestLock : public kernel::RequestLock {
  public:
    BoardRequestLock(std::shared_ptr<SharedBoard> board, pthread_mutex_t* lock)
        : board_(std::move(board)), lock_(lock) {}
    void Acquire() override {
        sim::LockShared(lock_);
        board_->board->BeginRequest();
    }
    void Release() override {
        board_->board->EndRequest();
        pthread_mutex_unlock(lock_);
    }

  private:
    std::shared_ptr<SharedBoard> board_;
    pthread_mutex_t* lock_;
};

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
        // A save that fails, and a board's memory found damaged (the board then powered up
        // afresh), are told on the debug channel, once per reason; the caller's
        // initialisation goes on with the board powered up.
        LinuxSystem& system = system_;
        const auto report = [&system](const std::string& why) { system.WarnOnce(why); };
        board->onStateError = report;
        board->onMemoryDamage = report;
        if (!board->MemoryDamage().empty()) {
            report(board->MemoryDamage());
        }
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
    return std::shared_ptr<kernel::PortIo>(shared, &shared->board->Ports());
}

std::unique_ptr<kernel::RequestLock> SimulatedMachine::NewRequestLock(const std::string& service,
                                                                      uint32_t number,
                                                                      std::string* why) {
    std::shared_ptr<SharedBoard> shared = Board(why);
    if (shared == nullptr) {
        return nullptr;
    }
    std::string name = service;
    if (number != 0) {
        name += '.';
        name += std::to_string(number);
    }
    pthread_mutex_t* lock = shared->board->RequestLock(name);
    if (lock == nullptr) {
        *why = "the simulated board has no request lock left for " + name;
        return nullptr;
    }
    return std::make_unique<BoardRequestLock>(shared, lock);
}

void SimulatedMachine::DelayMs(platform::Clock& clock, uint32_t ms) {
    std::shared_ptr<SharedBoard> shared;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        shared = board_;
    }
    const bool inRequest = shared != nullptr && shared->board->InRequest();
    if (inRequest) {
        shared->board->EndRequest();
    }
    clock.SleepMs(ms);
    if (inRequest) {
        shared->board->BeginRequest();
    }
}

bool SimulatedMachine::ReadBaseBoard(BaseBoardObjects* strings, std::string* why) {
    std::shared_ptr<SharedBoard> shared = Board(why);
    if (shared == nullptr) {
        return false;
    }
    const sim::BaseBoardStrings& board = shared->board->BaseBoard();  // part of the description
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
