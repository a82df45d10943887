#include "sim/board_memory.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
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

#ifndef _WIN32
bool SameBoard(const BoardMemoryLayout& a, const BoardMemoryLayout& b) {
    return a.magic == b.magic && a.version == b.version && a.descriptionHash == b.descriptionHash;
}
#endif

}  // namespace

BoardMemory::BoardMemory() : layout_(new BoardMemoryLayout) {
    InitLocks(layout_);
}

#ifdef _WIN32
// The Windows test build of the drivers keeps the board in its one process.
std::unique_ptr<BoardMemory> BoardMemory::Map(const std::string&, const BoardMemoryLayout& powerOn,
                                              std::string*) {
    std::unique_ptr<BoardMemory> memory(new BoardMemory);
    DestroyLocks(memory->layout_);
    std::memcpy(static_cast<void*>(memory->layout_), &powerOn, sizeof powerOn);
    InitLocks(memory->layout_);
    return memory;
}
#else
std::unique_ptr<BoardMemory> BoardMemory::Map(const std::string& path,
                                              const BoardMemoryLayout& powerOn,
                                              std::string* error) {
    const auto fail = [&](const char* what) {
        *error = "the board's memory: " + fileio::Describe(what, path, errno);
        return nullptr;
    };
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // Never through a link: the memory is written at every access.
    const int fd = fileio::Open(path, O_RDWR | O_CREAT).Release();
    if (fd < 0) {
        return fail("open");
    }
    std::unique_ptr<BoardMemory> memory(new BoardMemory);
    {
        const fileio::FileLock fileLock(fd);
        struct stat st;
        const bool sized = ::fstat(fd, &st) == 0 && st.st_size == sizeof(BoardMemoryLayout);
        if (!sized && ::ftruncate(fd, sizeof(BoardMemoryLayout)) != 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return fail("size");
        }
        void* address =
            ::mmap(nullptr, sizeof(BoardMemoryLayout), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (address == MAP_FAILED) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return fail("map");
        }
        auto* shared = static_cast<BoardMemoryLayout*>(address);
        DestroyLocks(memory->layout_);
        delete memory->layout_;
        memory->layout_ = shared;
        memory->mapped_ = true;
        memory->wasRunning_ = sized && SameBoard(*shared, powerOn);
        if (!memory->wasRunning_) {
            std::memcpy(static_cast<void*>(shared), &powerOn, sizeof powerOn);
            InitLocks(shared);
        }
    }
    ::close(fd);
    return memory;
}
#endif

BoardMemory::~BoardMemory() {
#ifndef _WIN32
    if (mapped_) {
        ::munmap(layout_, sizeof(BoardMemoryLayout));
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

void BoardMemory::lock() {
    LockShared(&layout_->lock);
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
