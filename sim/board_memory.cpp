#include "sim/board_memory.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>

#include "platform/file_io.h"

namespace sim {

namespace {

void InitLock(pthread_mutex_t* mutex) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
#ifndef _WIN32
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
#endif
    pthread_mutex_init(mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

// The board's lock and the request locks, as a board powers up.
void InitLocks(BoardMemoryLayout* layout) {
    InitLock(&layout->lock);
    for (BoardMemoryLayout::RequestLockSlot& slot : layout->requestLocks) {
        std::memset(slot.service, 0, sizeof slot.service);
        InitLock(&slot.lock);
    }
}

void DestroyLocks(BoardMemoryLayout* layout) {
    pthread_mutex_destroy(&layout->lock);
    for (BoardMemoryLayout::RequestLockSlot& slot : layout->requestLocks) {
        pthread_mutex_destroy(&slot.lock);
    }
}

// The Super-I/O chips' states, each family's parts as it has them.
void CheckSuperIo(const SuperIoStates& s, const SuperIoStates& p, uint64_t now, StateCheck& check) {
    Check(s.it87.sio, p.it87.sio, check);
    Check(s.it87.watchdog, now, check);
    Check(s.w83627.sio, p.w83627.sio, check);
    Check(s.w83627.watchdog, now, check);
    Check(s.w83627.pins, check);
    Check(s.f81216.sio, p.f81216.sio, check);
    Check(s.f81216.watchdog, now, check);
    Check(s.sch3114.sio, p.sch3114.sio, check);
    Check(s.sch3114.watchdog, now, check);
    Check(s.sch3114.pins, check);
    Check(s.f81865.sio, p.f81865.sio, check);
    Check(s.f81865.watchdog, now, check);
    Check(s.f81865.pins, check);
    check.Expect("ports setup", s.ports.ports == p.ports.ports);
    Check(s.ports.watchdog, now, check);
    Check(s.ports.faults, check);
    Check(s.ports.pins, check);
}

#ifndef _WIN32
constexpr off_t kFileSize = sizeof(BoardMemoryLayout);
// The header: magic, version and description hash.
constexpr size_t kHeaderSize = 16;
static_assert(offsetof(BoardMemoryLayout, magic) == 0 &&
              offsetof(BoardMemoryLayout, version) == 4 &&
              offsetof(BoardMemoryLayout, descriptionHash) == 8);

// The board's lock of a memory that may be damaged: taken within two seconds (it is held for
// microseconds), or not at all.
bool TakeWithin(pthread_mutex_t* mutex) {
    timespec deadline;
    ::clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 2;
    int result = pthread_mutex_timedlock(mutex, &deadline);
    if (result == EOWNERDEAD) {
        pthread_mutex_consistent(mutex);
        result = 0;
    }
    return result == 0;
}

// Why a memory file of `size` bytes cannot be trusted as it stands; empty when it can.
// *sameBoard: the file holds `powerOn`'s board. A file that is new (empty), or holds another
// description's or layout's board, is powered up afresh with nothing wrong with it.
std::string FileDamage(int fd, off_t size, const BoardMemoryLayout& powerOn, bool* sameBoard) {
    *sameBoard = false;
    if (size == 0) {
        return {};
    }
    uint8_t header[kHeaderSize];
    if (size >= static_cast<off_t>(kHeaderSize) &&
        ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header)) {
        uint32_t magic = 0;
        uint32_t version = 0;
        uint64_t hash = 0;
        std::memcpy(&magic, header, 4);
        std::memcpy(&version, header + 4, 4);
        std::memcpy(&hash, header + 8, 8);
        if (magic != BoardMemoryLayout::kMagic) {
            return "its header is not a board's";
        }
        if (version != powerOn.version || hash != powerOn.descriptionHash) {
            return {};
        }
        if (size == kFileSize) {
            *sameBoard = true;
            return {};
        }
    }
    return "its size is " + std::to_string(size) + " bytes, not " + std::to_string(kFileSize);
}
#endif

}  // namespace

const char* CheckBoardMemory(const BoardMemoryLayout& memory, const BoardMemoryLayout& powerOn) {
    StateCheck check;
    for (const BoardMemoryLayout::RequestLockSlot& slot : memory.requestLocks) {
        check.Expect("request lock name",
                     std::memchr(slot.service, 0, sizeof slot.service) != nullptr);
    }
    const uint64_t now = memory.lastNowMs;
    Check(memory.ec, now, check);
    Check(memory.mailbox, check);
    check.Expect("display policy", memory.display.policy >= 1 && memory.display.policy <= 3);
    for (size_t i = 0; i < memory.i2cDevices.size(); ++i) {
        Check(memory.i2cDevices[i], powerOn.i2cDevices[i], check);
    }
    CheckSuperIo(memory.superIo, powerOn.superIo, now, check);
    return check.Fault();
}

BoardMemory::BoardMemory() : layout_(new BoardMemoryLayout) {
    InitLocks(layout_);
}

#ifdef _WIN32
// The Windows test build of the drivers keeps the board in its one process.
std::unique_ptr<BoardMemory> BoardMemory::Map(const std::string&, const BoardMemoryLayout& powerOn,
                                              platform::Clock&, std::string*) {
    std::unique_ptr<BoardMemory> memory(new BoardMemory);
    DestroyLocks(memory->layout_);
    std::memcpy(static_cast<void*>(memory->layout_), &powerOn, sizeof powerOn);
    InitLocks(memory->layout_);
    return memory;
}
#else
std::unique_ptr<BoardMemory> BoardMemory::Map(const std::string& path,
                                              const BoardMemoryLayout& powerOn,
                                              platform::Clock& clock, std::string* error) {
    const auto fail = [&](const char* what) {
        *error = "the board's memory: " + fileio::Describe(what, path, errno);
        return nullptr;
    };
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // Never through a link: the memory is written at every access.
    fileio::Fd fd = fileio::Open(path, O_RDWR | O_CREAT);
    if (!fd.Valid()) {
        return fail("open");
    }
    std::unique_ptr<BoardMemory> memory(new BoardMemory);
    memory->path_ = path;
    memory->clock_ = &clock;
    memory->sizeCheckedMs_ = clock.NowMs();
    memory->powerOn_ = std::make_unique<BoardMemoryLayout>();
    std::memcpy(static_cast<void*>(memory->powerOn_.get()), &powerOn, sizeof powerOn);
    {
        const fileio::FileLock fileLock(fd.Get());
        struct stat st;
        if (::fstat(fd.Get(), &st) != 0) {
            return fail("stat");
        }
        bool sameBoard = false;
        std::string damage = FileDamage(fd.Get(), st.st_size, powerOn, &sameBoard);
        if (st.st_size != kFileSize && ::ftruncate(fd.Get(), kFileSize) != 0) {
            return fail("size");
        }
        void* address = ::mmap(nullptr, sizeof(BoardMemoryLayout), PROT_READ | PROT_WRITE,
                               MAP_SHARED, fd.Get(), 0);
        if (address == MAP_FAILED) {
            return fail("map");
        }
        auto* shared = static_cast<BoardMemoryLayout*>(address);
        DestroyLocks(memory->layout_);
        delete memory->layout_;
        memory->layout_ = shared;
        memory->mapped_ = true;
        if (sameBoard) {
            // Checked under the board's lock: a process in the middle of a change finishes it.
            if (!TakeWithin(&shared->lock)) {
                damage = "its lock cannot be taken";
            } else {
                if (const char* field = CheckBoardMemory(*shared, powerOn)) {
                    damage = std::string(field) + " out of range";
                }
                pthread_mutex_unlock(&shared->lock);
            }
        }
        memory->wasRunning_ = sameBoard && damage.empty();
        if (!damage.empty()) {
            memory->damage_ = "the board's memory " + path + " is damaged (" + damage +
                              "): the board is powered up afresh from its description and "
                              "state file";
        }
        if (!memory->wasRunning_) {
            memory->PowerUp();
        }
    }
    memory->fd_ = fd.Release();
    return memory;
}

// A file cut short under the running board (by another hand: the board never shrinks it).
bool BoardMemory::CutShort() const {
    struct stat st;
    return ::fstat(fd_, &st) == 0 && st.st_size < kFileSize;
}

// The pages past the end of a file cut short are gone, and a touch of them would kill the
// process: sized back, the file is the memory of a board powered up afresh. False when
// another process has done so already, or the file cannot be sized.
bool BoardMemory::RestoreSize() {
    const fileio::FileLock fileLock(fd_);
    struct stat st;
    if (::fstat(fd_, &st) != 0 || st.st_size >= kFileSize || ::ftruncate(fd_, kFileSize) != 0) {
        return false;
    }
    damage_ = "the board's memory " + path_ + " was cut short to " + std::to_string(st.st_size) +
              " bytes while the board ran: the board is powered up afresh from its description "
              "and state file";
    PowerUp();
    return true;
}
#endif

void BoardMemory::PowerUp() {
    std::memcpy(static_cast<void*>(layout_), powerOn_.get(), sizeof(BoardMemoryLayout));
    InitLocks(layout_);
}

BoardMemory::~BoardMemory() {
#ifndef _WIN32
    if (mapped_) {
        ::munmap(layout_, sizeof(BoardMemoryLayout));
        ::close(fd_);
        return;
    }
#endif
    DestroyLocks(layout_);
    delete layout_;
}

// A board's lock is held for microseconds (one request). A process that finds it taken tries
// again for about as long before it sleeps: sleeping and waking cost the kernel more than the
// wait, and two programs calling the library at full speed on one board would otherwise pay
// for both at almost every call.
void LockShared(pthread_mutex_t* mutex) {
#ifdef _WIN32
    pthread_mutex_lock(mutex);
#else
    constexpr int kTries = 1000;
    int result = EBUSY;
    for (int i = 0; i < kTries && result == EBUSY; ++i) {
        result = pthread_mutex_trylock(mutex);
    }
    if (result == EBUSY) {
        result = pthread_mutex_lock(mutex);
    }
    if (result == EOWNERDEAD) {
        // The process that held it ended mid-access; the chips' state is what it left.
        pthread_mutex_consistent(mutex);
    }
#endif
}

// A file cut short is found before the lock in it is touched. The check costs a system call
// (microseconds, as much as a request), so it is made once per millisecond: a cut made since the
// last check within the same millisecond, or while a request runs, is not caught by it.
void BoardMemory::lock() {
    LockAt(mapped_ ? clock_->NowMs() : 0);
}

void BoardMemory::LockAt(uint64_t now) {
#ifndef _WIN32
    bool afresh = false;
    if (mapped_) {
        // A plain load first: most requests fall in a millisecond already checked.
        if (sizeCheckedMs_.load(std::memory_order_relaxed) != now &&
            sizeCheckedMs_.exchange(now, std::memory_order_relaxed) != now) {
            afresh = CutShort() && RestoreSize();
        }
    }
#else
    (void)now;  // no file to check
    const bool afresh = false;
#endif
    LockShared(&layout_->lock);
    if (afresh && onPoweredUpAfresh) {
        onPoweredUpAfresh(damage_);
    }
}

void BoardMemory::unlock() {
    pthread_mutex_unlock(&layout_->lock);
}

pthread_mutex_t* BoardMemory::RequestLock(const std::string& service) {
    BoardMemoryLayout::RequestLockSlot* unclaimed = nullptr;
    for (BoardMemoryLayout::RequestLockSlot& slot : layout_->requestLocks) {
        if (std::strncmp(slot.service, service.c_str(), sizeof slot.service) == 0) {
            return &slot.lock;
        }
        if (slot.service[0] == '\0' && unclaimed == nullptr) {
            unclaimed = &slot;
        }
    }
    if (unclaimed == nullptr || service.empty() || service.size() >= sizeof unclaimed->service) {
        return nullptr;
    }
    std::memcpy(unclaimed->service, service.c_str(), service.size() + 1);
    return &unclaimed->lock;
}

}  // namespace sim
