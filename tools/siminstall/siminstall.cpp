// eapi-sim-install BOARD.json [PROFILE_FOLDER]   (or a profile file in that folder)
//
// Puts a simulated board on this machine (the system root named by EAPI_ROOT, made when it
// does not exist: this is the installer) and installs the board support on it as the
// installer package does on a real board:
//   1. the simulated board becomes the root's hardware (the root's hardware setting names its
//      description; its firmware ROM carries the board marker);
//   2. the drivers are copied into System32\Drivers;
//   3. Drubek installs and starts the driver services from HELVAC.cfg (a board with an EC) and
//      TOLMAR.cfg;
//   4. Quendal imports the board's profiles (EAPI_<id>.pro, <id>.pro) from a copy of the
//      profile folder, then removes the copy. By default the profile folder is the folder
//      <board>.pro beside the description (sim/boards/sio-it87.pro for sio-it87.json), or the
//      description's own folder when there is none.
// Everything is checked before anything changes. Running it again brings the same machine
// back; stored board state (storage areas, boot counter) is kept. Before each action a line
// of its own names the service or the profile the action's own messages are about.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/hardware_choice.h"
#include "platform/linux/system.h"
#include "platform/services.h"
#include "platform/wintypes.h"
#include "setup/drubek/drubek.h"
#include "setup/host/action_host.h"
#include "setup/quendal/quendal.h"
#include "sim/board.h"
#include "sim/firmware_rom.h"

namespace {

namespace fs = std::filesystem;

// One driver of the package: its file beside this program and its service's configuration.
struct PackageDriver {
    const char* file;
    const char* config;
    // A driver the build may not have yet: without its file its service is left out.
    bool optional;
    // The EC's driver: installed only on a board that has an EC.
    bool forEc;
};
constexpr PackageDriver kDrivers[] = {
    {"helvac.sys", "HELVAC.cfg", false, true},
    {"sarnok.sys", "TOLMAR.cfg", true, false},
};

constexpr const char* kUsage = "usage: eapi-sim-install BOARD.json [PROFILE_FOLDER]\n";
constexpr const char* kHelp = R"(
Installs a simulated board into the system root (EAPI_ROOT, else /var/lib/eapi), as the
installer package installs the board support on a real board: the board becomes the root's
hardware, the drivers are copied into the root, Drubek installs and starts their services,
and Quendal imports the board's profiles. The root is made when it does not exist. Everything
is checked before anything changes; run again, it brings the same machine back and keeps the
board's stored state (storage areas, boot counter).

  BOARD.json      the board description (sim/boards/default.json in the source tree,
                  /usr/share/velmar/boards/ once installed)
  PROFILE_FOLDER  the folder holding the board's profiles EAPI_<id>.pro and <id>.pro (a
                  profile file in it names it too); by default the folder <board>.pro beside
                  the description, else the description's own folder

Exit status: 0 installed, 1 a check or a step failed, 2 bad arguments.
)";

bool Fail(const std::string& what) {
    std::fprintf(stderr, "eapi-sim-install: %s\n", what.c_str());
    return false;
}

std::string Win32Error(const std::string& step) {
    return step + " failed (error " + std::to_string(platform::GetLastError()) + ")";
}

bool ReadText(const fs::path& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

struct Plan {
    fs::path board;
    fs::path profiles;
    fs::path package;  // this program's folder: the drivers and their configurations
    std::string boardId;
    bool hasEc = true;
    std::vector<const PackageDriver*> drivers;
};

// --- checks: nothing changes until all pass ------------------------------------------------

// A board that would not load, with the state this machine keeps for it, is refused; its
// board id is what the installer reads from its firmware.
bool CheckBoard(Plan* plan) {
    const std::string board = plan->board.string();
    const std::string state = platform::linux_backend::SystemPaths::Default().BoardStatePath(board);
    std::string error;
    std::unique_ptr<sim::Board> loaded = sim::Board::Load(board, fs::exists(state) ? state : "",
                                                          *platform::Services().clock, &error);
    if (loaded == nullptr) {
        return Fail(error);
    }
    loaded->LeaveStateFile();
    plan->hasEc = loaded->HasEc();
    std::vector<uint8_t> window;
    if (!sim::FirmwareWindow(board, &window, &error)) {
        return Fail(error);
    }
    if (!FindBoardMarker(window, &plan->boardId)) {
        return Fail("the firmware of " + board + " carries no board marker");
    }
    return true;
}

bool CheckProfileFile(const fs::path& path, bool required) {
    std::string text;
    if (!ReadText(path, &text)) {
        return !required || Fail("no profile " + path.string());
    }
    std::vector<ProfileValue> values;
    std::string problem;
    return ParseProfile(text, &values, &problem) || Fail(path.string() + ", " + problem);
}

bool CheckProfiles(const Plan& plan) {
    return CheckProfileFile(plan.profiles / EapiProfileFileName(plan.boardId), true) &&
           CheckProfileFile(plan.profiles / TolmarProfileFileName(plan.boardId), false);
}

bool CheckDrivers(Plan* plan) {
    for (const PackageDriver& driver : kDrivers) {
        if (driver.forEc && !plan->hasEc) {
            std::printf("the board has no EC: the %s service is left out\n",
                        fs::path(driver.config).stem().c_str());
            continue;
        }
        const fs::path file = plan->package / driver.file;
        if (!fs::is_regular_file(file)) {
            if (driver.optional) {
                std::printf("%s is not built: the %s service is left out\n", driver.file,
                            fs::path(driver.config).stem().c_str());
                continue;
            }
            return Fail("no driver " + file.string());
        }
        std::string text;
        DriverConfig config;
        std::string problem;
        if (!ReadText(plan->package / driver.config, &text) ||
            !ParseDriverConfig(text, &config, &problem)) {
            return Fail("the service configuration " + (plan->package / driver.config).string() +
                        " is unusable " + problem);
        }
        plan->drivers.push_back(&driver);
    }
    return true;
}

// --- the installation --------------------------------------------------------------------

bool SetText(platform::RegKey key, const char* name, const std::string& text) {
    return platform::Services().registry->SetValue(
               key, name, win::kRegSz, reinterpret_cast<const uint8_t*>(text.c_str()),
               static_cast<uint32_t>(text.size() + 1)) == win::kErrorSuccess;
}

// The machine's hardware setting: this root runs on the simulated board.
bool ChooseBoard(const Plan& plan) {
    using namespace platform::linux_backend;
    platform::Registry& registry = *platform::Services().registry;
    platform::RegKey key = 0;
    if (registry.CreateKey(kHardwareKey, &key) != win::kErrorSuccess) {
        return Fail(std::string("cannot create the key ") + kHardwareKey);
    }
    const bool ok = SetText(key, kMachineValue, kMachineSimulated) &&
                    SetText(key, kBoardValue, plan.board.string());
    registry.CloseKey(key);
    return ok || Fail("cannot write the machine's hardware setting");
}

bool CopyDrivers(const Plan& plan) {
    platform::Files& files = *platform::Services().files;
    char system[win::kMaxPath] = {};
    const uint32_t length = files.SystemDirectory(system, sizeof system);
    if (length == 0 || length >= sizeof system) {
        return Fail("the system directory is not available");
    }
    for (const PackageDriver* driver : plan.drivers) {
        const std::string from = (plan.package / driver->file).string();
        const std::string to = std::string(system) + "\\Drivers\\" + driver->file;
        if (!files.Copy(from.c_str(), to.c_str(), false)) {
            return Fail(Win32Error("copying " + from));
        }
    }
    return true;
}

// The root is made by the installer, the only program that makes one.
bool MakeRoot() {
    const std::string root = platform::linux_backend::SystemPaths::Default().root;
    std::error_code ec;
    if (fs::is_directory(root, ec)) {
        return true;
    }
    std::printf("Making the system root %s\n", root.c_str());
    fs::create_directories(root, ec);
    return !ec || Fail("cannot make the system root " + root + ": " + ec.message());
}

bool InstallServices(const Plan& plan, setup_host::ActionHost& host) {
    for (const PackageDriver* driver : plan.drivers) {
        // The action's own messages do not say which driver they are about.
        std::printf("Drubek: the %s service, from %s\n", fs::path(driver->config).stem().c_str(),
                    driver->config);
        std::fflush(stdout);
        host.SetCustomActionData((plan.package / driver->config).string());
        DrubekOutcome outcome;
        InstallDriverService(setup_host::ActionHost::kInstall, &outcome);
        if (!outcome.done) {
            return Fail(std::string("the ") + fs::path(driver->config).stem().c_str() +
                        " service is not running");
        }
    }
    return true;
}

// The installer unpacks the profile folder, runs both imports on it and deletes it.
bool ImportProfiles(const Plan& plan, setup_host::ActionHost& host) {
    std::string pattern = (fs::temp_directory_path() / "eapi-profiles-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return Fail("cannot make a folder for the profiles in " +
                    fs::temp_directory_path().string());
    }
    const fs::path folder = pattern;
    std::error_code ec;
    for (const std::string& name :
         {EapiProfileFileName(plan.boardId), TolmarProfileFileName(plan.boardId)}) {
        if (fs::exists(plan.profiles / name)) {
            fs::copy_file(plan.profiles / name, folder / name, ec);
            if (ec) {
                fs::remove_all(folder, ec);
                return Fail("cannot copy " + (plan.profiles / name).string());
            }
        }
    }
    host.SetCustomActionData(folder.string());
    bool ok = true;
    for (const ProfileKind kind : {ProfileKind::kEapi, ProfileKind::kTolmar}) {
        std::printf("Quendal: the %s %s\n",
                    kind == ProfileKind::kEapi ? "board profile" : "TOLMAR configuration",
                    (kind == ProfileKind::kEapi ? EapiProfileFileName(plan.boardId)
                                                : TolmarProfileFileName(plan.boardId))
                        .c_str());
        std::fflush(stdout);
        QuendalOutcome outcome;
        ImportProfile(kind, setup_host::ActionHost::kInstall, &outcome);
        if (outcome.result != QuendalResult::kDone) {
            ok = Fail(outcome.problem);
            break;
        }
        const std::string file = outcome.path.substr(outcome.path.rfind('\\') + 1);
        std::printf("Board %s: %zu values imported from %s\n", outcome.boardId.c_str(),
                    outcome.values, file.c_str());
    }
    std::printf("Quendal: removing the copy of the profile folder\n");
    std::fflush(stdout);
    QuendalOutcome removed;
    RemoveProfileFolder(setup_host::ActionHost::kInstall, &removed);
    fs::remove_all(folder, ec);  // whatever the action left of our own copy
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::printf("%s%s", kUsage, kHelp);
            return 0;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "eapi-sim-install: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    std::error_code ec;
    Plan plan;
    plan.board = fs::absolute(argv[1], ec);
    if (ec || !fs::is_regular_file(plan.board)) {
        std::fprintf(stderr, "eapi-sim-install: no board description at %s\n", argv[1]);
        return 2;
    }
    // The profile folder, or a profile file in it; by default the board's own profile folder
    // beside it, else the description's folder.
    fs::path own = plan.board;
    own.replace_extension(".pro");
    plan.profiles = argc == 3               ? fs::absolute(argv[2], ec)
                    : fs::is_directory(own) ? own
                                            : plan.board.parent_path();
    if (!ec && fs::is_regular_file(plan.profiles)) {
        plan.profiles = plan.profiles.parent_path();
    }
    if (ec || !fs::is_directory(plan.profiles)) {
        std::fprintf(stderr, "eapi-sim-install: no profile folder at %s\n",
                     argc == 3 ? argv[2] : plan.profiles.c_str());
        return 2;
    }
    plan.package = platform::Services().files->ModuleDirectory();

    if (!CheckBoard(&plan) || !CheckProfiles(plan) || !CheckDrivers(&plan)) {
        return 1;
    }
    setup_host::ActionHost host;
    if (!MakeRoot() || !ChooseBoard(plan) || !CopyDrivers(plan) || !InstallServices(plan, host) ||
        !ImportProfiles(plan, host)) {
        return 1;
    }
    std::printf("Simulated board installed: %s (board id %s)\n", plan.board.filename().c_str(),
                plan.boardId.c_str());
    return 0;
}
