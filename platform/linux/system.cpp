#include "platform/linux/system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/linux/hardware_choice.h"
#include "sim/board.h"

namespace platform::linux_backend {

namespace {

constexpr const char* kDefaultRoot = "/var/lib/eapi";
constexpr const char* kRootVariable = "EAPI_ROOT";

// Win32 errors not named in wintypes.h.
constexpr uint32_t kErrorFileExists = 80;
constexpr uint32_t kErrorDiskFull = 112;
constexpr uint32_t kErrorDirNotEmpty = 145;
constexpr uint32_t kErrorFilenameExcedRange = 206;

bool StartsWithFolded(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && FoldCase(text.substr(0, prefix.size())) == prefix;
}

std::string Stem(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0) {
        name.erase(dot);
    }
    return name;
}

// A process that ends does not power its boards off: they run on, as a board outlives a
// program. What their firmware finishes meanwhile (a storage commit whose time is up) only
// happens at the next access, and none follows the process's last one, so at exit each board
// is brought up to its time once more; a change of its non-volatile state is saved then.
struct BoardsToSettle {
    std::mutex mutex;
    std::vector<std::weak_ptr<SharedBoard>> boards;
};

BoardsToSettle& SettleList() {
    static auto* list = new BoardsToSettle;  // never destroyed: the exit handler uses it
    return *list;
}

void SettleBoardsAtExit() {
    BoardsToSettle& list = SettleList();
    std::lock_guard<std::mutex> guard(list.mutex);
    for (const std::weak_ptr<SharedBoard>& weak : list.boards) {
        if (std::shared_ptr<SharedBoard> shared = weak.lock()) {
            std::lock_guard<std::mutex> boardGuard(shared->mutex);
            const auto hold = shared->board->Hold();
            shared->board->Ec().Nv();
        }
    }
}

void SettleAtExit(const std::shared_ptr<SharedBoard>& board) {
    static const bool registered = std::atexit(SettleBoardsAtExit) == 0;
    (void)registered;
    BoardsToSettle& list = SettleList();
    std::lock_guard<std::mutex> guard(list.mutex);
    std::erase_if(list.boards,
                  [](const std::weak_ptr<SharedBoard>& weak) { return weak.expired(); });
    list.boards.push_back(board);
}

// Follows a relative path below `base`, matching each component without regard to case when
// no exact match exists (Windows paths in the registry are written in any case).
std::string FollowRelative(const std::string& base, const std::string& relative) {
    std::string path = base;
    size_t pos = 0;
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
    std::string out = path == nullptr ? "" : path;
    for (char& c : out) {
        if (c == '\\') {
            c = '/';
        }
    }
    return out;
}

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
        default:
            return win::kErrorGenFailure;
    }
}

std::string ServiceKeyPath(const std::string& service) {
    return std::string(kServicesKey) + "\\" + service;
}

// --- paths -----------------------------------------------------------------------------------

SystemPaths SystemPaths::Default() {
    const char* root = std::getenv(kRootVariable);
    std::string folder = root != nullptr && root[0] != '\0' ? root : kDefaultRoot;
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
    return !path.empty() && path[0] != '/' ? root + "/" + path : path;
}

std::string SystemPaths::ResolveImagePath(const std::string& imagePath) const {
    std::string path = ToLinuxPath(imagePath.c_str());
    // "\SystemRoot\..." and "%SystemRoot%\..." name the Windows folder as well.
    for (const std::string prefix : {"/SYSTEMROOT/", "%SYSTEMROOT%/"}) {
        if (StartsWithFolded(path, prefix)) {
            path = path.substr(prefix.size());
            break;
        }
    }
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    return FollowRelative(WindowsDirectory(), path);
}

// --- shared boards ---------------------------------------------------------------------------

SharedBoard::SharedBoard(std::unique_ptr<sim::Board> loaded) : board(std::move(loaded)) {}
SharedBoard::~SharedBoard() = default;

uint8_t SharedBoard::LockedPorts::InByte(uint16_t port) {
    std::lock_guard<std::mutex> guard(owner_.mutex);
    return owner_.board->Ports().InByte(port);
}

void SharedBoard::LockedPorts::OutByte(uint16_t port, uint8_t value) {
    std::lock_guard<std::mutex> guard(owner_.mutex);
    owner_.board->Ports().OutByte(port, value);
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

bool LinuxSystem::PrepareFolders() {
    return MakeDirectories(paths_.DriversDirectory()) && MakeDirectories(paths_.StateDirectory());
}

std::string LinuxSystem::BoardDescriptionOf(const std::string& service) {
    const HardwareChoice choice = ChooseHardware(*this, service);
    return choice.machine == Machine::kSimulated ? choice.board : std::string();
}

std::shared_ptr<SharedBoard> LinuxSystem::Board(const std::string& description,
                                                std::string* error) {
    std::shared_ptr<SharedBoard> shared;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = boards_.find(description);
        if (it != boards_.end()) {
            return it->second;
        }
        MakeDirectories(paths_.StateDirectory());
        std::unique_ptr<sim::Board> board =
            sim::Board::Load(description, paths_.BoardStatePath(description), boardClock_, error,
                             paths_.BoardMemoryPath(description));
        if (board == nullptr) {
            return nullptr;
        }
        // A save that fails is told on the debug channel and once on the terminal.
        board->onStateError = [this](const std::string& why) {
            driverDebug_.DebugOutput(why.c_str());
            WarnOnce(why);
        };
        shared = std::make_shared<SharedBoard>(std::move(board));
        boards_[description] = shared;
    }
    SettleAtExit(shared);
    // A board that cannot save at all says so now, not at its first commit.
    std::string why;
    if (!shared->board->StateWritable(&why)) {
        shared->board->onStateError("the simulated board cannot save its state: " + why);
    }
    return shared;
}

std::shared_ptr<SharedBoard> LinuxSystem::EcBoard(std::string* error) {
    const std::string description = BoardDescriptionOf("HELVAC");
    if (description.empty()) {
        error->clear();
        return nullptr;
    }
    return Board(description, error);
}

// What a board's firmware has due (a storage commit whose time is up) is done before the
// process lets go of it.
void LinuxSystem::DropBoards() {
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto& [description, shared] : boards_) {
        std::lock_guard<std::mutex> boardGuard(shared->mutex);
        const auto hold = shared->board->Hold();
        shared->board->Ec().Nv();
    }
    boards_.clear();
}

void LinuxSystem::WarnOnce(const std::string& text) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!warned_.insert(text).second) {
            return;
        }
    }
    std::fprintf(stderr, "eapi: %s\n", text.c_str());
}

}  // namespace platform::linux_backend
