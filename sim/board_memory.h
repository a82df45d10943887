// The memory behind a simulated board's chips: every chip model keeps its registers and timers
// in a plain struct here, so that one board can be the same board for several processes.
// Either private to the process, or a file mapped into every process that uses the board
// (beside its state file), guarded by a process-shared lock.
//
// A further chip goes in as its state struct (trivially copyable, every timer an absolute
// deadline on the board's clock) added to BoardMemoryLayout, with kVersion raised so that an
// older board's memory is powered up afresh rather than misread. Its bounded fields get a check
// in CheckBoardMemory: a memory found damaged is powered up afresh rather than trusted.
#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/services.h"
#include "sim/ec_firmware.h"
#include "sim/ec_mailbox.h"
#include "sim/i2c_devices.h"
#include "sim/sio_f81216.h"
#include "sim/sio_f81865.h"
#include "sim/sio_it87.h"
#include "sim/sio_ports.h"
#include "sim/sio_sch3114.h"
#include "sim/sio_w83627.h"

namespace sim {

// The flat panel's levels for each power source.
struct DisplayState {
    uint8_t policy = 3;  // 1 (AC), 2 (DC) or 3 (both)
    uint8_t acLevel = 0;
    uint8_t dcLevel = 0;
};

// The Super-I/O chips a board may carry, at most one of each family; the description says
// which of them the board has.
struct SuperIoStates {
    It87State it87;
    W83627State w83627;
    F81216State f81216;
    Sch3114State sch3114;
    F81865State f81865;
    PlainPortsState ports;
};

struct BoardMemoryLayout {
    static constexpr uint32_t kMagic = 0x4D425345;  // "ESBM"
    static constexpr uint32_t kVersion = 4;
    static constexpr size_t kMaxI2cDevices = 8;
    static constexpr size_t kRequestLocks = 4;
    static constexpr size_t kServiceNameSize = 24;

    // A driver's request lock, claimed by the driver's service name.
    struct RequestLockSlot {
        char service[kServiceNameSize];  // empty while unclaimed
        pthread_mutex_t lock;
    };

    // Which board this memory belongs to: a board powers up afresh when its description
    // changes or the layout does.
    uint32_t magic = 0;
    uint32_t version = 0;
    uint64_t descriptionHash = 0;

    pthread_mutex_t lock;       // process-shared and robust: a process that dies holding it
                                // does not stop the board
    uint64_t lastNowMs = 0;     // the board's time never goes back
    uint64_t portAccesses = 0;  // every port read and write the drivers made, for benchmarks
    // The drivers' request locks, process-shared and robust as the board's: the requests of one
    // driver take turns whichever process makes them.
    std::array<RequestLockSlot, kRequestLocks> requestLocks;
    EcFirmwareState ec;
    EcMailboxState mailbox;
    DisplayState display;
    std::array<I2cRegisterFileState, kMaxI2cDevices> i2cDevices;
    SuperIoStates superIo;
};

static_assert(std::is_trivially_copyable_v<EcFirmwareState>);
static_assert(std::is_trivially_copyable_v<EcMailboxState>);
static_assert(std::is_trivially_copyable_v<I2cRegisterFileState>);
static_assert(std::is_trivially_copyable_v<SuperIoStates>);

// The first field of `memory` that no running board could hold, compared with the board it
// powered up as (`powerOn`, what the description fixes); null when every field is sound.
const char* CheckBoardMemory(const BoardMemoryLayout& memory, const BoardMemoryLayout& powerOn);

// Takes a process-shared robust lock; one whose holder died is taken over as it stands.
void LockShared(pthread_mutex_t* mutex);

class BoardMemory {
  public:
    // Memory of this process only.
    BoardMemory();
    // The board's memory in a file shared by every process: mapped as it is when it holds
    // the same board (magic, version and description hash of `powerOn`) and passes
    // CheckBoardMemory, otherwise made from `powerOn`. Null with *error when the file cannot be
    // opened or mapped. `clock` paces the check of the file's size (see lock()).
    static std::unique_ptr<BoardMemory> Map(const std::string& path,
                                            const BoardMemoryLayout& powerOn,
                                            platform::Clock& clock, std::string* error);
    ~BoardMemory();
    BoardMemory(const BoardMemory&) = delete;
    BoardMemory& operator=(const BoardMemory&) = delete;

    BoardMemoryLayout& Layout() { return *layout_; }
    bool Shared() const { return mapped_; }
    // Whether Map found this board's memory in place (false when it powered it up).
    bool WasRunning() const { return wasRunning_; }
    // Why the board's memory found in the file was not trusted (its size, its header, a chip's
    // field) and the board powered up afresh; empty when it was trusted or was not there.
    const std::string& Damage() const { return damage_; }
    // Told, with the board's lock held, when the file was found cut short under the running
    // board and the board powered up afresh in it (the message says why).
    std::function<void(const std::string&)> onPoweredUpAfresh;

    // The board's lock: one access of one process at a time. The file of a shared memory is
    // first checked to be whole, once per millisecond of the clock: one cut short by another
    // hand is sized back and the board powered up afresh in it, rather than the process
    // killed at its next touch of the memory.
    void lock();
    // lock() with the clock already read by the caller.
    void LockAt(uint64_t nowMs);
    void unlock();

    // The request lock of a driver service, claimed for it on first use; null when every slot
    // is taken by other services. The caller holds the board's lock.
    pthread_mutex_t* RequestLock(const std::string& service);

  private:
    bool CutShort() const;
    bool RestoreSize();
    void PowerUp();

    BoardMemoryLayout* layout_ = nullptr;
    bool mapped_ = false;
    bool wasRunning_ = false;
    std::string damage_;
    // A shared memory's file and the board it powers up as.
    int fd_ = -1;
    std::string path_;
    platform::Clock* clock_ = nullptr;
    std::atomic<uint64_t> sizeCheckedMs_{0};
    std::unique_ptr<BoardMemoryLayout> powerOn_;
};

}  // namespace sim
