// The firmware window. A simulated machine keeps its ROM as an image file in the root; the
// real machine's ROM is read from physical memory, which only root may do.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/backends.h"

namespace platform::linux_backend {

namespace {

// Up to `size` bytes from `offset`; fewer when the file ends first.
bool ReadAt(int fd, off_t offset, size_t size, std::vector<uint8_t>* out) {
    out->assign(size, 0);
    size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd, out->data() + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    out->resize(done);
    return true;
}

}  // namespace

bool LinuxFirmware::ReadWindow(std::vector<uint8_t>* window) {
    const SystemPaths& paths = system_.Paths();
    const std::string image = paths.FirmwareImagePath();
    const bool simulated = ::access(image.c_str(), F_OK) == 0;
    const std::string source = simulated ? image : paths.memoryDevice;
    const off_t offset = simulated ? 0 : static_cast<off_t>(kWindowAddress);
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (!simulated && (error == EACCES || error == EPERM)) {
            system_.WarnOnce("cannot read the firmware window: " + source +
                             " is readable by root only (run as root, or install a simulated "
                             "board into the root " +
                             paths.root + ")");
        } else {
            system_.WarnOnce("cannot read the firmware window from " + source + ": " +
                             std::strerror(error));
        }
        platform::SetLastError(Win32ErrorFromErrno(error));
        return false;
    }
    const bool ok = ReadAt(fd, offset, kWindowSize, window);
    const int error = errno;
    ::close(fd);
    if (!ok) {
        system_.WarnOnce("cannot read the firmware window from " + source + ": " +
                         std::strerror(error));
        platform::SetLastError(Win32ErrorFromErrno(error));
        return false;
    }
    return true;
}

}  // namespace platform::linux_backend
