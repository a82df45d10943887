/*
 * Drives the real machine through Linux device files: the I/O ports through the port device,
 * request locks as flock'd files in the lock directory, base-board strings from DMI attribute
 * files, the first sysfs backlight, and the firmware window from the memory device. Every path
 * comes from paths_, so none is fixed here. Each request lock pairs an in-process mutex with its
 * file lock, so threads of one process and separate processes take turns on the same chips.
 */
#include "platform/linux/real_machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_io.h"

namespace platform::linux_backend {

namespace {

// 0xF0000 plus 0x10000 ends exactly at 0x100000, the 1 MiB mark.
constexpr uint32_t kFirmwareWindowAddress = 0xF0000;
constexpr size_t kFirmwareWindowSize = 0x10000;

// --- DMI -------------------------------------------------------------------------------------

// One DMI attribute: its text without the line feed; null when the firmware has none;
// unreadable when the file cannot be read (board_serial is root's only).
platform::BaseBoard::Object ReadDmi(const std::string& path) {
    platform::BaseBoard::Object object;
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        // A missing file means the firmware has no such string (null). Any other open failure,
        // such as the permission a root-only attribute needs, makes it unreadable.
        object.result = errno == ENOENT ? PropertyResult::kNull : PropertyResult::kUnreadable;
        return object;
    }
    std::string text;
    char buffer[256];
    size_t n = 0;
    // Reads 256-byte chunks until fread returns 0, which happens both at end of file and on error;
    // ferror then tells the two apart.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) != 0) {
        text.append(buffer, n);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        object.result = PropertyResult::kUnreadable;
        return object;
    }
    // Trailing line feeds and spaces are stripped, so an all-blank attribute becomes empty text,
    // not null.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    object.result = PropertyResult::kText;
    object.text = text;
    return object;
}

// --- the backlight class ---------------------------------------------------------------------

// The brightness record carries one byte per level, so a backlight with at most 255 steps is
// presented as it is (levels 0..max_brightness); a finer one is presented in percent (levels
// 0..100, raw = round(level * max / 100)), which keeps every level distinct and reads back
// the level that was set.
constexpr uint32_t kMaxByteLevels = 255;
constexpr uint32_t kPercentLevels = 100;

bool ReadNumber(const std::string& path, uint32_t* value) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    unsigned long number = 0;
    // The file must start with a number that fits 32 bits; no number or a larger one fails.
    const bool ok = std::fscanf(file, "%lu", &number) == 1 && number <= 0xFFFFFFFFul;
    std::fclose(file);
    *value = static_cast<uint32_t>(number);
    return ok;
}

class SysfsBacklight : public Backlight {
  public:
    explicit SysfsBacklight(std::string folder) : folder_(std::move(folder)) {}

    bool Levels(std::vector<uint8_t>* levels) override {
        uint32_t max = 0;
        if (!ReadNumber(folder_ + "/max_brightness", &max)) {
            return false;
        }
        // Levels run 0..Top inclusive: max 7 gives the eight levels 0..7, while max 1000 gives the
        // 101 levels 0..100.
        const uint32_t top = Top(max);
        levels->clear();
        for (uint32_t l = 0; l <= top; ++l) {
            levels->push_back(static_cast<uint8_t>(l));
        }
        return true;
    }
    // One backlight: the same level for both power sources.
    bool Current(uint8_t record[display::kBrightnessRecordSize]) override {
        uint32_t max = 0;
        uint32_t raw = 0;
        if (!ReadNumber(folder_ + "/max_brightness", &max) ||
            !ReadNumber(folder_ + "/brightness", &raw)) {
            return false;
        }
        // A raw value above max is clamped, so the level never exceeds Top.
        raw = std::min(raw, max);
        // Rounds to the nearest percent in 64 bits: max 1000 and raw 505 give (50500 + 500) / 1000
        // = 51.
        const uint8_t level = static_cast<uint8_t>(
            Percent(max) ? (static_cast<uint64_t>(raw) * kPercentLevels + max / 2) / max : raw);
        record[0] = display::kDisplayPolicyBoth;
        record[1] = level;
        record[2] = level;
        return true;
    }
    // The level of the policy's power source (AC for "both").
    win::NtStatus Set(const uint8_t record[display::kBrightnessRecordSize]) override {
        // Any other policy byte is rejected before the file is touched.
        switch (record[0]) {
            case display::kDisplayPolicyAc:
            case display::kDisplayPolicyBoth:
                return SetLevel(record[1]);
            case display::kDisplayPolicyDc:
                return SetLevel(record[2]);
            default:
                return win::kStatusInvalidParameter;
        }
    }

  private:
    win::NtStatus SetLevel(uint8_t level) {
        uint32_t max = 0;
        if (!ReadNumber(folder_ + "/max_brightness", &max)) {
            return win::kStatusUnsuccessful;
        }
        // A level above Top is refused rather than clamped.
        if (level > Top(max)) {
            return win::kStatusInvalidParameter;
        }
        // The inverse of Current: max 1000 and level 51 give (51000 + 50) / 100 = 510, which
        // Current reads back as 51.
        const uint64_t raw =
            Percent(max)
                ? (static_cast<uint64_t>(level) * max + kPercentLevels / 2) / kPercentLevels
                : level;
        // Written as decimal text with a line feed in one write; a short write counts as failure.
        const std::string text = std::to_string(raw) + "\n";
        const int fd = ::open((folder_ + "/brightness").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) {
            // Permission errors become access denied, and any other open failure is unsuccessful.
            return errno == EACCES || errno == EPERM ? win::kStatusAccessDenied
                                                     : win::kStatusUnsuccessful;
        }
        const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return ok ? win::kStatusSuccess : win::kStatusUnsuccessful;
    }

    static bool Percent(uint32_t max) { return max > kMaxByteLevels; }
    static uint32_t Top(uint32_t max) { return Percent(max) ? kPercentLevels : max; }

    std::string folder_;
};

// The first backlight device (by name), or "" when there is none.
std::string FirstBacklight(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that cannot be opened leaves the list empty, so the result is "".
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            // Dot entries, "." and ".." among them, are skipped.
            if (entry->d_name[0] != '.') {
                names.emplace_back(entry->d_name);
            }
        }
        ::closedir(dir);
    }
    // Sorting makes the choice the same on every call. The first device whose max_brightness reads
    // as a number wins, and devices without one are passed over.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        uint32_t max = 0;
        if (ReadNumber(folder + "/" + name + "/max_brightness", &max)) {
            return folder + "/" + name;
        }
    }
    return {};
}

}  // namespace

// --- the port device -------------------------------------------------------------------------

std::unique_ptr<DevPortIo> DevPortIo::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    return std::make_unique<DevPortIo>(fd);
}

DevPortIo::~DevPortIo() {
    ::close(fd_);
}

uint8_t DevPortIo::InByte(uint16_t port) {
    uint8_t value = 0xFF;  // what an unclaimed port reads
    // The port number is the file offset, so a one-byte pread at that offset reads the port. A
    // failed read also reports 0xFF.
    if (::pread(fd_, &value, 1, port) != 1) {
        return 0xFF;
    }
    return value;
}

void DevPortIo::OutByte(uint16_t port, uint8_t value) {
    // The write likewise goes to the port's offset; OutByte returns nothing, and the byte count is
    // discarded.
    [[maybe_unused]] const ssize_t written = ::pwrite(fd_, &value, 1, port);
}

// --- the machine -----------------------------------------------------------------------------

std::shared_ptr<kernel::PortIo> RealMachine::Ports(uint32_t* error, std::string* why) {
    // Each call opens a fresh descriptor, so each driver holds its own. On failure the null
    // pointer is returned with why and error filled.
    std::shared_ptr<kernel::PortIo> ports = DevPortIo::Open(paths_.portDevice);
    if (ports == nullptr) {
        *why = "cannot open " + paths_.portDevice + ": " + std::strerror(errno) +
               " (driving the machine's I/O ports needs root)";
        *error = win::kErrorAccessDenied;
    }
    return ports;
}

std::string RealMachine::RequestLockBase(const std::string& service) const {
    // A lock directory D and service HELVAC give D/eapi-HELVAC.
    return paths_.lockDirectory + "/eapi-" + service;
}

std::unique_ptr<kernel::RequestLock> RealMachine::NewRequestLock(const std::string& service,
                                                                 uint32_t number,
                                                                 std::string* why) {
    std::string name = RequestLockBase(service);
    // Lock 0 is D/eapi-HELVAC.lock and lock 2 is D/eapi-HELVAC.2.lock. Every process derives the
    // same names, so drivers of one service in different processes lock the same files.
    if (number != 0) {
        name += '.';  // appended apart: g++ 12 warns (-Wrestrict) on "." + to_string
        name += std::to_string(number);
    }
    name += ".lock";
    // The lock directory is created, if it is missing, before each lock file is opened.
    if (!MakeDirectories(paths_.lockDirectory)) {
        *why = "cannot create " + paths_.lockDirectory + ": " + std::strerror(errno);
        return nullptr;
    }
    auto lock = std::make_unique<FileRequestLock>(name);
    // An unusable lock is dropped, and why carries errno's text.
    if (!lock->Usable()) {
        *why = "cannot open " + name + ": " + std::strerror(errno);
        return nullptr;
    }
    return lock;
}

// --- the request lock ------------------------------------------------------------------------

FileRequestLock::FileRequestLock(const std::string& path)
    : fd_(fileio::Open(path, O_RDWR | O_CREAT).Release()) {}

FileRequestLock::~FileRequestLock() {
    // Only a non-negative descriptor is closed.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void FileRequestLock::Acquire() {
    // The mutex is taken first and held until Release, so only one thread of the process waits on
    // the file lock. flock is retried when a signal interrupts it.
    mutex_.lock();
    while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void FileRequestLock::Release() {
    // The file is unlocked before the mutex is released. Because flock belongs to the shared
    // descriptor, another thread taking the mutex first could relock that descriptor only to have
    // this unlock drop its hold.
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
    }
    mutex_.unlock();
}

bool RealMachine::ReadBaseBoard(BaseBoardObjects* strings, std::string* why) {
    const std::string& folder = paths_.dmiDirectory;
    struct stat st;
    // Without a DMI folder the machine has no board strings, and why is left empty.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why->clear();  // a machine without DMI tables: nothing to tell
        return false;
    }
    // Each string is read on its own, so a null or unreadable one leaves the others intact, and
    // the call still returns true.
    strings->manufacturer = ReadDmi(folder + "/board_vendor");
    strings->product = ReadDmi(folder + "/board_name");
    strings->serialNumber = ReadDmi(folder + "/board_serial");
    strings->version = ReadDmi(folder + "/board_version");
    return true;
}

std::unique_ptr<Backlight> RealMachine::OpenBacklight(uint32_t* error, std::string* why) {
    const std::string folder = FirstBacklight(paths_.backlightDirectory);
    if (folder.empty()) {
        why->clear();  // a machine without a panel
        *error = win::kErrorFileNotFound;
        return nullptr;
    }
    return std::make_unique<SysfsBacklight>(folder);
}

bool RealMachine::ReadFirmwareWindow(std::vector<uint8_t>* window, std::string* error) {
    const std::string& device = paths_.memoryDevice;
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + device + ": " + std::strerror(errno) +
                 " (reading the firmware window needs root)";
        return false;
    }
    // The buffer is sized and zeroed first, then filled in place; the physical address serves as
    // the file offset.
    window->assign(kFirmwareWindowSize, 0);
    size_t done = 0;
    // pread may return fewer bytes than asked, so the loop resumes where it stopped, retrying on
    // EINTR.
    while (done < kFirmwareWindowSize) {
        const ssize_t n = ::pread(fd, window->data() + done, kFirmwareWindowSize - done,
                                  static_cast<off_t>(kFirmwareWindowAddress + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 means the device ended before the window did.
        if (n <= 0) {
            *error = "cannot read the firmware window from " + device + ": " +
                     (n < 0 ? std::strerror(errno) : "end of memory");
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return true;
}

}  // namespace platform::linux_backend
