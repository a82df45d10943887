// The built-in display brightness device "\\.\LCD": the supported levels, the current level
// and setting it, over the simulated board's display when the EC driver's service names a
// board, otherwise over the first device of the Linux backlight class.
//
// The brightness record carries one byte per level, so a backlight with at most 255 steps
// is presented as it is (levels 0..max_brightness); a finer one is presented in percent
// (levels 0..100, raw = round(level * max / 100)), which keeps every level distinct and
// reads back the level that was set.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display_ioctl.h"
#include "platform/linux/backends.h"
#include "sim/board.h"

namespace platform::linux_backend {

namespace {

constexpr uint32_t kMaxByteLevels = 255;
constexpr uint32_t kPercentLevels = 100;

// What the device needs of a backlight. Records are DISPLAY_BRIGHTNESS: policy, AC level,
// DC level.
class Brightness {
  public:
    virtual ~Brightness() = default;
    virtual bool Levels(std::vector<uint8_t>* levels) = 0;
    virtual bool Current(uint8_t record[display::kBrightnessRecordSize]) = 0;
    virtual win::NtStatus Set(const uint8_t record[display::kBrightnessRecordSize]) = 0;
};

class SimulatedBrightness : public Brightness {
  public:
    explicit SimulatedBrightness(std::shared_ptr<SharedBoard> board) : board_(std::move(board)) {}

    bool Levels(std::vector<uint8_t>* levels) override {
        std::lock_guard<std::mutex> guard(board_->mutex);
        *levels = board_->board->display()->levels;
        return true;
    }
    bool Current(uint8_t record[display::kBrightnessRecordSize]) override {
        std::lock_guard<std::mutex> guard(board_->mutex);
        const auto hold = board_->board->Hold();
        const sim::Display& panel = *board_->board->display();
        record[0] = panel.Policy();
        record[1] = panel.AcLevel();
        record[2] = panel.DcLevel();
        return true;
    }
    win::NtStatus Set(const uint8_t record[display::kBrightnessRecordSize]) override {
        std::lock_guard<std::mutex> guard(board_->mutex);
        const auto hold = board_->board->Hold();
        return board_->board->display()->Set(record[0], record[1], record[2])
                   ? win::kStatusSuccess
                   : win::kStatusInvalidParameter;
    }

  private:
    std::shared_ptr<SharedBoard> board_;
};

bool ReadNumber(const std::string& path, uint32_t* value) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    unsigned long number = 0;
    const bool ok = std::fscanf(file, "%lu", &number) == 1 && number <= 0xFFFFFFFFul;
    std::fclose(file);
    *value = static_cast<uint32_t>(number);
    return ok;
}

class SysfsBrightness : public Brightness {
  public:
    explicit SysfsBrightness(std::string folder) : folder_(std::move(folder)) {}

    bool Levels(std::vector<uint8_t>* levels) override {
        uint32_t max = 0;
        if (!ReadNumber(folder_ + "/max_brightness", &max)) {
            return false;
        }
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
        raw = std::min(raw, max);
        const uint8_t level = static_cast<uint8_t>(
            Percent(max) ? (static_cast<uint64_t>(raw) * kPercentLevels + max / 2) / max : raw);
        record[0] = display::kDisplayPolicyBoth;
        record[1] = level;
        record[2] = level;
        return true;
    }
    // The level of the policy's power source (AC for "both").
    win::NtStatus Set(const uint8_t record[display::kBrightnessRecordSize]) override {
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
        if (level > Top(max)) {
            return win::kStatusInvalidParameter;
        }
        const uint64_t raw =
            Percent(max)
                ? (static_cast<uint64_t>(level) * max + kPercentLevels / 2) / kPercentLevels
                : level;
        const std::string text = std::to_string(raw) + "\n";
        const int fd = ::open((folder_ + "/brightness").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) {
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
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.') {
                names.emplace_back(entry->d_name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        uint32_t max = 0;
        if (ReadNumber(folder + "/" + name + "/max_brightness", &max)) {
            return folder + "/" + name;
        }
    }
    return {};
}

class DisplayDevice : public kernel::DriverCore {
  public:
    explicit DisplayDevice(std::unique_ptr<Brightness> brightness)
        : brightness_(std::move(brightness)) {}

    win::NtStatus Dispatch(kernel::Request& request) override {
        request.information = 0;
        request.status = Handle(request);
        return request.status;
    }

  private:
    win::NtStatus Handle(kernel::Request& request) {
        if (request.major != kernel::Major::kDeviceControl) {
            return win::kStatusSuccess;
        }
        switch (request.code) {
            case display::IOCTL_VIDEO_QUERY_SUPPORTED_BRIGHTNESS: {
                std::vector<uint8_t> levels;
                if (!brightness_->Levels(&levels)) {
                    return win::kStatusUnsuccessful;
                }
                if (request.outputLength < levels.size()) {
                    return win::kStatusBufferTooSmall;
                }
                std::copy(levels.begin(), levels.end(), request.buffer);
                request.information = static_cast<uint32_t>(levels.size());
                return win::kStatusSuccess;
            }
            case display::IOCTL_VIDEO_QUERY_DISPLAY_BRIGHTNESS: {
                if (request.outputLength < display::kBrightnessRecordSize) {
                    return win::kStatusBufferTooSmall;
                }
                if (!brightness_->Current(request.buffer)) {
                    return win::kStatusUnsuccessful;
                }
                request.information = display::kBrightnessRecordSize;
                return win::kStatusSuccess;
            }
            case display::IOCTL_VIDEO_SET_DISPLAY_BRIGHTNESS: {
                if (request.inputLength < display::kBrightnessRecordSize) {
                    return win::kStatusInvalidParameter;
                }
                return brightness_->Set(request.buffer);
            }
            default:
                return win::kStatusNotSupported;
        }
    }

    std::unique_ptr<Brightness> brightness_;
};

}  // namespace

std::unique_ptr<kernel::DriverCore> MakeDisplayDevice(LinuxSystem& system, uint32_t* error) {
    std::string loadError;
    std::shared_ptr<SharedBoard> board = system.EcBoard(&loadError);
    if (board != nullptr) {
        if (board->board->display() == nullptr) {
            *error = win::kErrorFileNotFound;  // a board without a panel
            return nullptr;
        }
        return std::make_unique<DisplayDevice>(std::make_unique<SimulatedBrightness>(board));
    }
    if (!loadError.empty()) {
        system.WarnOnce("no display: the simulated board of the HELVAC service does not load: " +
                        loadError);
        *error = win::kErrorFileNotFound;
        return nullptr;
    }
    const std::string folder = FirstBacklight(system.Paths().backlightDirectory);
    if (folder.empty()) {
        *error = win::kErrorFileNotFound;
        return nullptr;
    }
    return std::make_unique<DisplayDevice>(std::make_unique<SysfsBrightness>(folder));
}

}  // namespace platform::linux_backend
