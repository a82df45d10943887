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

#ifndef _WIN32
bool SameBoard(const BoardMemoryLayout& a, const BoardMemoryLayout& b) {
    return a.magic == b.magic && a.version == b.version && a.descriptionHash == b.descriptionHash;
}
#endif

#ifndef _WIN32
// Holds the file's flock while the memory is checked or made, so that two processes starting
// together do not both power the board up.
class FileLock {
  public:
    explicit FileLock(int fd) : fd_(fd) {
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() { ::flock(fd_, LOCK_UN); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int fd_;
};

#endif

}  // namespace

BoardMemory::BoardMemory() : layout_(new BoardMemoryLayout) {
    InitLock(&layout_->lock);
}

#ifdef _WIN32
// The Windows test build of the drivers keeps the board in its one process.
std::unique_ptr<BoardMemory> BoardMemory::Map(const std::string&, const BoardMemoryLayout& powerOn,
                                              std::string*) {
    std::unique_ptr<BoardMemory> memory(new BoardMemory);
    pthread_mutex_destroy(&memory->layout_->lock);
    std::memcpy(static_cast<void*>(memory->layout_), &powerOn, sizeof powerOn);
    InitLock(&memory->layout_->lock);
    return memory;
}
#else
std::unique_ptr<BoardMemory> BoardMemory::Map(const std::string& path,
                                              const BoardMemoryLayout& powerOn,
                                              std::string* error) {
    const auto fail = [&](const char* what) {
        *error = std::string(what) + " the board memory \"" + path + "\": " + std::strerror(errno);
        return nullptr;
    };
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return fail("cannot open");
    }
    std::unique_ptr<BoardMemory> memory(new BoardMemory);
    {
        FileLock fileLock(fd);
        struct stat st;
        const bool sized = ::fstat(fd, &st) == 0 && st.st_size == sizeof(BoardMemoryLayout);
        if (!sized && ::ftruncate(fd, sizeof(BoardMemoryLayout)) != 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return fail("cannot size");
        }
        void* address =
            ::mmap(nullptr, sizeof(BoardMemoryLayout), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (address == MAP_FAILED) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return fail("cannot map");
        }
        auto* shared = static_cast<BoardMemoryLayout*>(address);
        pthread_mutex_destroy(&memory->layout_->lock);
        delete memory->layout_;
        memory->layout_ = shared;
        memory->mapped_ = true;
        memory->wasRunning_ = sized && SameBoard(*shared, powerOn);
        if (!memory->wasRunning_) {
            std::memcpy(static_cast<void*>(shared), &powerOn, sizeof powerOn);
            InitLock(&shared->lock);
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
    pthread_mutex_destroy(&layout_->lock);
    delete layout_;
}

void BoardMemory::lock() {
#ifdef _WIN32
    pthread_mutex_lock(&layout_->lock);
#else
    if (pthread_mutex_lock(&layout_->lock) == EOWNERDEAD) {
        // The process that held it ended mid-access; the chips' state is what it left.
        pthread_mutex_consistent(&layout_->lock);
    }
#endif
}

void BoardMemory::unlock() {
    pthread_mutex_unlock(&layout_->lock);
}

}  // namespace sim
