// A simulated board, built from a board description (JSON): its I/O port space with the EC
// behind ports 0x68/0x6C, the I2C devices on the EC's bus, the Super-I/O chips (or plain
// register-defined ports), the display's brightness levels and the base-board strings. Non-volatile
// state (storage areas, boot counter, running-time meter, EEPROM contents) lives in a state file
// that survives the process as it survives a power cycle. The chips' running state lives in the
// board's memory: the process's own, or a file every process maps, which makes them all use one
// board.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel.h"
#include "platform/services.h"
#include "sim/board_description.h"
#include "sim/board_memory.h"
#include "sim/board_state_file.h"
#include "sim/ec_firmware.h"
#include "sim/ec_mailbox.h"
#include "sim/i2c_devices.h"
#include "sim/port_space.h"
#include "sim/superio.h"

namespace sim {

// The flat panel's backlight as the display brightness control sees it: its supported levels
// and one level for each power source. A query reports the power policy, the AC level and the
// DC level.
class Display {
  public:
    static constexpr uint8_t kPolicyAc = 1;
    static constexpr uint8_t kPolicyDc = 2;
    static constexpr uint8_t kPolicyBoth = 3;

    std::vector<uint8_t> levels;  // supported levels, ascending

    uint8_t Policy() const { return s_->policy; }
    uint8_t AcLevel() const { return s_->acLevel; }
    uint8_t DcLevel() const { return s_->dcLevel; }

    // Sets the level of each power source the policy names, at the highest supported level
    // not above the one asked for. False, and nothing set, for a level above the highest or
    // an unknown policy.
    bool Set(uint8_t setPolicy, uint8_t ac, uint8_t dc);

    // Keeps the panel's state in `state` from now on (the board's memory).
    void Bind(DisplayState* state) { s_ = state; }
    DisplayState& State() { return *s_; }

  private:
    DisplayState own_;
    DisplayState* s_ = &own_;
};

class Board {
  public:
    // statePath may be empty (no persistence). memoryPath, when given, is the file of the
    // board's memory that every process using the board maps: the board then runs on after
    // this object is gone, and its timers go on counting. Returns nullptr and sets *error on
    // failure.
    static std::unique_ptr<Board> Load(const std::string& descriptionPath,
                                       const std::string& statePath, platform::Clock& clock,
                                       std::string* error, const std::string& memoryPath = {});
    // A board in the process's own memory is powered off: the state file is written once
    // more (the running-time meter). A shared board runs on.
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // The board's I/O port space (EC at 0x68/0x6C). An access from inside a request goes
    // straight to the chips; any other takes the board's lock and brings the chips up to time.
    kernel::PortIo& Ports();
    PortSpace& Bus();  // the same space without the lock, for attaching further devices
    // Holds the board's lock for what the caller does to its chips directly.
    std::unique_lock<BoardMemory> Hold() { return std::unique_lock<BoardMemory>(*memory_); }

    // One driver request: the board's lock is taken and every chip brought up to the board's
    // time once, then the request's port accesses go straight to the chips until EndRequest.
    // The calling thread holds the board meanwhile; requests do not nest.
    void BeginRequest();
    void EndRequest();
    // Whether the calling thread is inside a request on this board.
    bool InRequest() const {
        return requestThread_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // The port reads and writes the drivers have made on this board, by every process.
    uint64_t PortAccesses() const { return memory_->Layout().portAccesses; }
    // The request lock of a driver service in the board's memory (null when none is free).
    pthread_mutex_t* RequestLock(const std::string& service);
    bool Shared() const { return memory_->Shared(); }
    const BaseBoardStrings& BaseBoard() const;
    Display* display();  // nullptr when the board has none
    const std::string& Name() const { return name_; }

    // Whether the board has an EC at 0x68/0x6C. A board described with Super-I/O chips and
    // no "ec" part has none; its non-volatile memory (the boot counter a chip's watchdog
    // raises) is still kept by Ec().
    bool HasEc() const { return hasEc_; }
    // The EC: its host mailbox (timing, fault injection) and its firmware (registers).
    EcMailbox& Mailbox() { return mailbox_; }
    EcFirmware& Ec() { return firmware_; }
    I2cBus& I2c() { return i2c_; }
    // The Super-I/O chips' state (registers, watchdog counters, fault switches).
    SuperIoStates& SuperIo() { return memory_->Layout().superIo; }
    // Brings every chip up to the board's time (a watchdog whose time is up resets the board),
    // as the next port access does. The caller holds the board's lock.
    void BringUpToTime();
    // Brings the chips and the EC's firmware up to the board's time, so that what is due (a
    // storage commit whose time is up) is done now, before a process lets go of the board.
    void Settle();
    // The power goes: what is due is done and the state file saved, the running-time meter
    // with it. A board of its own does this when it is destroyed; a shared board's memory is
    // removed by whoever powers it off, after this.
    void PowerOff();

    // From now on the board writes nothing to its state file (a board loaded to be checked).
    void LeaveStateFile() { statePath_.clear(); }
    // Whether the state file can be written now; false with the file and the reason in *why.
    bool StateWritable(std::string* why);
    // The last failure of a state write, empty when none failed.
    const std::string& StateError() const { return stateError_; }
    // Told of every failed state write: the file and the reason.
    std::function<void(const std::string&)> onStateError;
    // Why the board's memory found in its file was damaged and the board powered up afresh at
    // Load; empty when it was sound (or there was none).
    const std::string& MemoryDamage() const { return memory_->Damage(); }
    // Told when the memory's file is found cut short under the running board, which is then
    // powered up afresh from its description and state file.
    std::function<void(const std::string&)> onMemoryDamage;

  private:
    // The board's clock: the caller's, never going back for this board.
    class BoardClock : public platform::Clock {
      public:
        BoardClock(platform::Clock& clock, Board& board) : clock_(clock), board_(board) {}
        void SleepMs(uint32_t ms) override { clock_.SleepMs(ms); }
        uint64_t NowMs() override;
        // The time of the clock under the board's, which may lag the board's own.
        uint64_t SourceNowMs() { return clock_.NowMs(); }

      private:
        platform::Clock& clock_;
        Board& board_;
    };
    class LockedPorts : public kernel::PortIo {
      public:
        explicit LockedPorts(Board& board) : board_(board) {}
        uint8_t InByte(uint16_t port) override;
        void OutByte(uint16_t port, uint8_t value) override;

      private:
        Board& board_;
    };

    explicit Board(platform::Clock& clock);
    // Builds the board the description gives, in the process's own memory.
    void Assemble(const BoardDescription& description);
    // Points every chip at the board's memory.
    void BindChips();
    template <class Chip>
    void AddChip(std::unique_ptr<Chip> chip);
    void RestoreNv();
    void SaveNv(NvPart part);
    void SaveEeprom(uint8_t address);
    // Writes the state file with `change` made to what it holds now, and the meter.
    bool WriteState(const StateChange& change);
    // The EEPROMs whose contents the state file keeps.
    std::vector<SavedEeprom> SavedEeproms();

    std::unique_ptr<BoardMemory> memory_;
    BoardClock clock_;
    LockedPorts lockedPorts_{*this};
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
    };
    std::vector<PersistedEeprom> eeproms_;
    std::vector<I2cRegisterFile*> registerFiles_;  // in the order of their memory slots
    bool hasEc_ = true;
    // Which Super-I/O families the description names (bit = SuperIoFamily).
    uint32_t superIoFamilies_ = 0;
    // The views over the chips' states in the board's memory, attached to the port space.
    std::vector<std::unique_ptr<AttachedDevice>> chips_;
    std::vector<std::function<void()>> bringUpToTime_;
    std::atomic<std::thread::id> requestThread_{};
    EcNvState factoryNv_;  // the non-volatile state the description gives
    bool loaded_ = false;  // Load finished: from then on the board's state is its own to save
};

}  // namespace sim
