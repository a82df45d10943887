/*
 * Gathers the pieces the Linux backends share: where the root and its files lie, how Windows paths
 * and errno values map to Linux, and which hardware the root uses. SystemPaths derives every file
 * from the root folder, which comes from EAPI_ROOT or a default. It resolves registry image paths
 * below the Windows folder, matching path components without regard to case. LinuxSystem owns the
 * registry store and creates hardware objects on demand, reusing them until DropHardware. It sends
 * each distinct warning to the debug channel once.
 */
#include "platform/linux/system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/linux/hardware_choice.h"
#include "platform/linux/real_machine.h"
#include "platform/linux/simulated_machine.h"

namespace platform::linux_backend {

namespace {

// Used when EAPI_ROOT is unset or empty.
constexpr const char* kDefaultRoot = "/var/lib/eapi";
constexpr const char* kRootVariable = "EAPI_ROOT";

// Win32 errors not named in wintypes.h.
constexpr uint32_t kErrorNotReady = 21;  // the root has chosen no hardware
constexpr uint32_t kErrorFileExists = 80;
constexpr uint32_t kErrorDiskFull = 112;
constexpr uint32_t kErrorDirNotEmpty = 145;
constexpr uint32_t kErrorFilenameExcedRange = 206;

// Only the text is folded, so the prefix must already be upper case, as the prefixes in
// ResolveImagePath are.
bool StartsWithFolded(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && FoldCase(text.substr(0, prefix.size())) == prefix;
}

// Removes the folders, split on either separator, and the last extension. For example,
// "boards/x.y.desc" gives "x.y", while ".hidden" stays whole because its only dot is at index 0.
std::string Stem(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0) {
        name.erase(dot);
    }
    return name;
}

// Follows a relative path below `base`, matching each component without regard to case when
// no exact match exists (Windows paths in the registry are written in any case).
std::string FollowRelative(const std::string& base, const std::string& relative) {
    std::string path = base;
    size_t pos = 0;
    // The loop runs while pos <= size so that the text after the last slash is still taken. Empty
    // and "." parts are skipped, and ".." is appended as it is.
    while (pos <= relative.size()) {
        size_t slash = relative.find('/', pos);
        if (slash == std::string::npos) {
            slash = relative.size();
        }
        std::string part = relative.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        struct stat st;
        // The folder is scanned only when the exact name is missing, and the first entry that
        // matches under FoldCase wins. If nothing matches, the part is appended as given, so the
        // result may name a file that does not exist.
        if (::stat((path + "/" + part).c_str(), &st) != 0) {
            if (DIR* dir = ::opendir(path.c_str())) {
                while (const dirent* entry = ::readdir(dir)) {
                    if (FoldCase(entry->d_name) == FoldCase(part)) {
                        part = entry->d_name;
                        break;
                    }
                }
                ::closedir(dir);
            }
        }
        path += "/" + part;
    }
    return path;
}

}  // namespace

// Only ASCII a to z change; every other byte, including UTF-8, stays as it is.
std::string FoldCase(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string ToLinuxPath(const char* path) {
    // A null path gives an empty string.
    std::string out = path == nullptr ? "" : path;
    for (char& c : out) {
        if (c == '\\') {
            c = '/';
        }
    }
    return out;
}

// Parents are created first, by recursion, which stops at a path with no slash or one starting
// with "/x". An existing non-folder fails with errno ENOTDIR. EEXIST from mkdir counts as success,
// because the folder may have appeared after the stat.
bool MakeDirectories(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return true;
        }
        errno = ENOTDIR;
        return false;
    }
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash != 0 && !MakeDirectories(path.substr(0, slash))) {
        return false;
    }
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

uint32_t Win32ErrorFromErrno(int error) {
    switch (error) {
        case 0:
            return win::kErrorSuccess;
        case ENOENT:
            return win::kErrorFileNotFound;
        case ENOTDIR:
            return win::kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return win::kErrorAccessDenied;
        case EEXIST:
            return kErrorFileExists;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kErrorDiskFull;
        case ENOTEMPTY:
            return kErrorDirNotEmpty;
        case ENAMETOOLONG:
            return kErrorFilenameExcedRange;
        case ENOMEM:
            return win::kErrorNotEnoughMemory;
        // Any errno not listed above becomes a general failure.
        default:
            return win::kErrorGenFailure;
    }
}

// The service name is joined as given; lookups compare key paths without regard to case.
std::string ServiceKeyPath(const std::string& service) {
    return std::string(kServicesKey) + "\\" + service;
}

// --- paths -----------------------------------------------------------------------------------

SystemPaths SystemPaths::Default() {
    const char* root = std::getenv(kRootVariable);
    std::string folder = root != nullptr && root[0] != '\0' ? root : kDefaultRoot;
    // Trailing slashes are dropped but a lone "/" stays. For example, "/srv/eapi//" gives
    // "/srv/eapi".
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return SystemPaths(folder);
}

std::string SystemPaths::BoardStatePath(const std::string& description) const {
    return StateDirectory() + "/" + Stem(description) + ".state";
}

std::string SystemPaths::BoardMemoryPath(const std::string& description) const {
    return StateDirectory() + "/" + Stem(description) + ".board";
}

std::string SystemPaths::BoardLockBase(const std::string& description,
                                       const std::string& service) const {
    return StateDirectory() + "/" + Stem(description) + "." + service;
}

std::string SystemPaths::ResolveBoardPath(const std::string& description) const {
    const std::string path = ToLinuxPath(description.c_str());
    // Backslashes become slashes, and a relative path is taken below the root. For example,
    // "boards\a.desc" gives root + "/boards/a.desc".
    return !path.empty() && path[0] != '/' ? root + "/" + path : path;
}

std::string SystemPaths::ResolveImagePath(const std::string& imagePath) const {
    std::string path = ToLinuxPath(imagePath.c_str());
    // "\SystemRoot\..." and "%SystemRoot%\..." name the Windows folder as well.
    for (const std::string prefix : {"/SYSTEMROOT/", "%SYSTEMROOT%/"}) {
        // For example, "\SystemRoot\System32\x.sys" becomes "/SystemRoot/System32/x.sys" and loses
        // its prefix whatever its case. What remains, "System32/x.sys", is followed below the
        // Windows folder.
        if (StartsWithFolded(path, prefix)) {
            path = path.substr(prefix.size());
            break;
        }
    }
    // A path that is still absolute after the prefix is stripped is used as it stands.
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    return FollowRelative(WindowsDirectory(), path);
}

// --- the system ------------------------------------------------------------------------------

LinuxSystem::LinuxSystem(SystemPaths paths, platform::Clock& clock, platform::Ui& driverDebug,
                         platform::Clock* boardClock)
    : paths_(std::move(paths)),
      clock_(clock),
      driverDebug_(driverDebug),
      boardClock_(boardClock != nullptr ? *boardClock : clock),
      store_(paths_.StorePath()) {}

LinuxSystem::~LinuxSystem() = default;

bool LinuxSystem::RootExists() {
    struct stat st;
    // Only an existing folder counts as the root.
    if (::stat(paths_.root.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return true;
    }
    WarnOnce(HowToMakeRoot(paths_));
    // errno is set to ENOENT so that callers which report errno see a missing root. The hint on
    // how to make the root has already gone out once.
    errno = ENOENT;
    return false;
}

bool LinuxSystem::PrepareFolders() {
    // The drivers and state folders are created only when the root already exists; the root itself
    // is never created here.
    return RootExists() && MakeDirectories(paths_.DriversDirectory()) &&
           MakeDirectories(paths_.StateDirectory());
}

std::shared_ptr<MachineHardware> LinuxSystem::Hardware(uint32_t* error, std::string* why) {
    // ChooseHardware runs before mutex_ is taken. A SimulatedMachine is kept per board
    // description, so every call for the same board shares one loaded board.
    const HardwareChoice choice = ChooseHardware(*this);
    std::lock_guard<std::mutex> guard(mutex_);
    switch (choice.machine) {
        case Machine::kReal:
            if (real_ == nullptr) {
                real_ = std::make_shared<RealMachine>(paths_);
            }
            return real_;
        case Machine::kSimulated: {
            std::shared_ptr<SimulatedMachine>& board = boards_[choice.board];
            if (board == nullptr) {
                board = std::make_shared<SimulatedMachine>(*this, choice.board);
            }
            return board;
        }
        case Machine::kUnchosen:
        default:
            *why = HowToChooseHardware(paths_);
            *error = kErrorNotReady;
            return nullptr;
    }
}

// What a board's firmware has due (a storage commit whose time is up) is done before the
// process lets go of it.
void LinuxSystem::DropHardware() {
    // Each simulated board is settled before it is dropped. The real machine is simply released.
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto& [description, board] : boards_) {
        board->Settle();
    }
    boards_.clear();
    real_.reset();
}

// A library says nothing on its host program's terminal by itself: the reason goes to the
// debug channel, which EAPI_DEBUG opens.
void LinuxSystem::WarnOnce(const std::string& text) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // insert reports false for a text already warned about, so repeats are dropped. The output
        // itself happens outside the lock.
        if (!warned_.insert(text).second) {
            return;
        }
    }
    driverDebug_.DebugOutput(("eapi: " + text).c_str());
}

}  // namespace platform::linux_backend
