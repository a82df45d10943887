// Files and folders. Callers build paths the Windows way ("<system dir>\Drivers\x.sys"), so
// every path is taken with '\' as a separator too. Failures set the thread's last error.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/file_io.h"
#include "platform/linux/backends.h"

namespace platform::linux_backend {

namespace {

// An address inside the library (or program) this backend is linked into.
void Anchor() {}

// Where an installed library or program finds the driver modules, relative to its own folder
// (the build sets these; in the build tree everything shares one folder).
#ifndef EAPI_DRIVERS_FROM_LIBRARY
#define EAPI_DRIVERS_FROM_LIBRARY ""
#endif
#ifndef EAPI_DRIVERS_FROM_PROGRAMS
#define EAPI_DRIVERS_FROM_PROGRAMS ""
#endif
constexpr const char* kDriversFromOwnFolder[] = {EAPI_DRIVERS_FROM_LIBRARY,
                                                 EAPI_DRIVERS_FROM_PROGRAMS};

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Fail(int error) {
    platform::SetLastError(Win32ErrorFromErrno(error));
    return false;
}

std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

uint32_t LinuxFiles::SystemDirectory(char* buffer, uint32_t size) {
    const std::string folder = system_.Paths().SystemDirectory();
    if (!system_.PrepareFolders()) {
        // The folder is reported all the same, as Windows reports one that always exists;
        // a copy into it then fails on its own.
        platform::SetLastError(Win32ErrorFromErrno(errno));
    }
    const auto length = static_cast<uint32_t>(folder.size());
    if (buffer == nullptr || size <= length) {
        return length + 1;  // the size needed, with the terminating zero
    }
    std::memcpy(buffer, folder.c_str(), length + 1);
    return length;
}

std::string LinuxFiles::ModuleDirectory() {
    Dl_info info{};
    char resolved[PATH_MAX];
    std::string file;
    if (::dladdr(reinterpret_cast<void*>(&Anchor), &info) != 0 && info.dli_fname != nullptr &&
        std::strchr(info.dli_fname, '/') != nullptr &&
        ::realpath(info.dli_fname, resolved) != nullptr) {
        file = resolved;
    } else {
        // The main program reports no usable file name: ask the kernel.
        const ssize_t n = ::readlink("/proc/self/exe", resolved, sizeof resolved - 1);
        if (n <= 0) {
            return ".";
        }
        file.assign(resolved, static_cast<size_t>(n));
    }
    // What Windows keeps beside the library (the driver files) has a folder of its own once
    // installed: the library's own folder stands for it.
    const std::string own = Folder(file);
    for (const char* relative : kDriversFromOwnFolder) {
        if (relative[0] != '\0' && IsFolder(own + "/" + relative)) {
            return own + "/" + relative;
        }
    }
    return own;
}

bool LinuxFiles::Copy(const char* from, const char* to, bool failIfExists) {
    const std::string source = ToLinuxPath(from);
    const std::string target = ToLinuxPath(to);
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return Fail(errno);
    }
    struct stat st;
    const int statError = ::fstat(in, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EACCES);
    if (statError != 0) {
        ::close(in);
        return Fail(statError);
    }
    // Written beside the target and renamed over it: a reader sees the old file or the new
    // one, never half of it.
    static std::atomic<unsigned> copies{0};
    const std::string temp = Folder(target) + "/.copy." + std::to_string(::getpid()) + "." +
                             std::to_string(copies++) + ".tmp";
    if (fileio::IsLink(target)) {
        ::close(in);
        return Fail(ELOOP);  // a link in the target's place is not followed, nor replaced
    }
    const int out = fileio::Open(temp, O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 0777).Release();
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return Fail(error);
    }
    int error = 0;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) {
            break;
        }
        if (!fileio::WriteAll(out, buffer, static_cast<size_t>(n))) {
            error = errno;
            break;
        }
    }
    ::close(in);
    if (::close(out) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0) {
        if (failIfExists) {
            // link() refuses an existing name, so nothing is replaced even in a race.
            if (::link(temp.c_str(), target.c_str()) != 0) {
                error = errno;
            }
        } else if (::rename(temp.c_str(), target.c_str()) != 0) {
            error = errno;
        }
    }
    ::unlink(temp.c_str());
    return error == 0 || Fail(error);
}

bool LinuxFiles::ReadWhole(const char* path, std::string* contents) {
    return fileio::ReadAll(ToLinuxPath(path), contents) || Fail(errno);
}

bool LinuxFiles::WriteNew(const char* path, const std::string& contents) {
    const std::string file = ToLinuxPath(path);
    fileio::Fd fd = fileio::Open(file, O_WRONLY | O_CREAT | O_EXCL);
    if (!fd.Valid()) {
        return Fail(errno);
    }
    int error = fileio::WriteAll(fd.Get(), contents.data(), contents.size()) ? 0 : errno;
    if (!fd.Close() && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(file.c_str());
        return Fail(error);
    }
    return true;
}

// Like FindFirstFile/FindNextFile: "." and ".." first, then the names in order. The path may
// end in a pattern ("folder\*.*").
bool LinuxFiles::ListDirectory(const char* path, std::vector<std::string>* names) {
    std::string folder = ToLinuxPath(path);
    std::string pattern = "*";
    const size_t slash = folder.rfind('/');
    const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
    if (last.find_first_of("*?") != std::string::npos) {
        pattern = last == "*.*" ? "*" : last;
        folder = slash == std::string::npos ? "." : folder.substr(0, std::max<size_t>(slash, 1));
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return Fail(errno);
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." &&
            ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
            found.push_back(name);
        }
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    names->clear();
    if (::fnmatch(pattern.c_str(), ".", 0) == 0) {
        names->push_back(".");
        names->push_back("..");
    }
    names->insert(names->end(), found.begin(), found.end());
    return true;
}

// As DeleteFileA: a folder is not removed (unlink refuses it, as Windows does, with access
// denied).
bool LinuxFiles::Remove(const char* path) {
    return ::unlink(ToLinuxPath(path).c_str()) == 0 || Fail(errno);
}

bool LinuxFiles::RemoveFolder(const char* path) {
    return ::rmdir(ToLinuxPath(path).c_str()) == 0 || Fail(errno);
}

}  // namespace platform::linux_backend
