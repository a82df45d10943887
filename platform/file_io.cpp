#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#else
#include <sys/file.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace fileio {

namespace {

#ifdef _WIN32
// The Windows test build of the drivers keeps its board files in its own folder: no links to
// refuse, a file is flushed with _commit, a folder needs no flush, a lock is the process's own.
constexpr int kNoFollow = 0;
constexpr int kCloseOnExec = 0;
int FlushFile(int fd) {
    return ::_commit(fd);
}
#else
constexpr int kNoFollow = O_NOFOLLOW;
constexpr int kCloseOnExec = O_CLOEXEC;
int FlushFile(int fd) {
    return ::fsync(fd);
}
#endif

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name nobody else uses for a new file beside `path`: this process's id and a random number.
std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}() ^
                                        (static_cast<uint64_t>(::getpid()) << 32)};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "%ld.%016llx%04x", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(random()), counter++ & 0xFFFFu);
    return path + ".tmp." + suffix;
}

}  // namespace

Fd::~Fd() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.Release();
    }
    return *this;
}

int Fd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool Fd::Close() {
    const int fd = Release();
    return fd < 0 || ::close(fd) == 0;
}

Fd Open(const std::string& path, int flags, int mode) {
    return Fd(::open(path.c_str(), flags | kNoFollow | kCloseOnExec, mode));
}

bool ReadAll(int fd, std::string* contents) {
    contents->clear();
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        contents->append(buffer, static_cast<size_t>(n));
    }
}

bool ReadAll(const std::string& path, std::string* contents) {
    const Fd fd(::open(path.c_str(), O_RDONLY | kCloseOnExec));
    return fd.Valid() && ReadAll(fd.Get(), contents);
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size != 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool IsLink(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
#endif
}

bool ReplaceAtomically(const std::string& path, const std::string& contents, int mode) {
    if (IsLink(path)) {
        errno = ELOOP;
        return false;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        mode = static_cast<int>(st.st_mode & 07777);
    }
    const std::string temporary = TemporaryName(path);
    Fd fd = Open(temporary, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (!fd.Valid()) {
        return false;
    }
    int error = 0;
    if (!WriteAll(fd.Get(), contents.data(), contents.size()) || FlushFile(fd.Get()) != 0) {
        error = errno;
    }
    if (!fd.Close() && error == 0) {
        error = errno;
    }
    // Only a completely written copy replaces the file; a failed one leaves it as it was.
    // (rename never follows a link: one planted since the check above is replaced, not written.)
#ifdef _WIN32
    if (error == 0) {
        ::remove(path.c_str());  // rename does not replace an existing file there
    }
#endif
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    FlushFolder(FolderOf(path));
    return true;
}

bool CanReplace(const std::string& path) {
    if (IsLink(path)) {
        errno = ELOOP;
        return false;
    }
    const std::string probe = TemporaryName(path);
    Fd fd = Open(probe, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (!fd.Valid()) {
        return false;
    }
    fd.Close();
    ::unlink(probe.c_str());
    return true;
}

std::string TemporaryPrefix(const std::string& path) {
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp.";
}

long TemporaryOwner(const std::string& path, const std::string& name) {
    const std::string prefix = TemporaryPrefix(path);
    if (name.compare(0, prefix.size(), prefix) != 0) {
        return 0;
    }
    const char* digits = name.c_str() + prefix.size();
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    // Names of older versions end after the id; newer ones go on with a dot and a number.
    return end != digits && (*end == '\0' || *end == '.') && pid > 0 ? pid : 0;
}

void FlushFolder(const std::string& folder) {
#ifdef _WIN32
    (void)folder;
#else
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
}

std::string Describe(const char* what, const std::string& path, int error) {
    const std::string reason =
        error == ELOOP ? "it is a symbolic link, which is never followed" : std::strerror(error);
    return std::string("cannot ") + what + " \"" + path + "\": " + reason;
}

FileLock::FileLock(int fd) : fd_(fd) {
#ifndef _WIN32
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
#endif
}

FileLock::~FileLock() {
#ifndef _WIN32
    ::flock(fd_, LOCK_UN);
#endif
}

}  // namespace fileio
