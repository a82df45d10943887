// eapi-sim-install BOARD.json PROFILE.pro
//
// Puts a simulated EC board on this machine (the system root named by EAPI_ROOT) as the
// installer would for a real one: copies helvac.sys next to the system's drivers, makes the
// board description the machine's hardware, creates and starts the HELVAC kernel-driver
// service, and imports the board profile. Running it again brings the same machine back; stored
// board state (storage areas, boot counter) is kept.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/hardware_choice.h"
#include "platform/linux/system.h"
#include "platform/services.h"
#include "platform/wintypes.h"
#include "sim/board.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kServiceName = "HELVAC";
constexpr const char* kImagePath = "System32\\Drivers\\helvac.sys";

bool Fail(const std::string& what) {
    std::fprintf(stderr, "eapi-sim-install: %s\n", what.c_str());
    return false;
}

std::string Win32Error(const char* step) {
    return std::string(step) + " failed (error " + std::to_string(platform::GetLastError()) + ")";
}

// A board that would not load, with the state this machine keeps for it, is refused before
// anything is installed.
bool CheckBoardDescription(const std::string& board) {
    const std::string state = platform::linux_backend::SystemPaths::Default().BoardStatePath(board);
    std::string error;
    std::unique_ptr<sim::Board> loaded = sim::Board::Load(board, fs::exists(state) ? state : "",
                                                          *platform::Services().clock, &error);
    if (loaded == nullptr) {
        return Fail(error);
    }
    loaded->LeaveStateFile();
    return true;
}

// A profile is a registry export: it must be there and hold at least one HKLM key.
bool CheckProfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Fail("cannot read the profile " + path);
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("[HKEY_LOCAL_MACHINE\\", 0) == 0) {
            return true;
        }
    }
    return Fail("the profile " + path + " holds no [HKEY_LOCAL_MACHINE\\...] key");
}

std::string DriverSource() {
    return platform::Services().files->ModuleDirectory() + "/helvac.sys";
}

bool CheckDriverFile() {
    return fs::is_regular_file(DriverSource()) || Fail("no driver file at " + DriverSource());
}

bool CopyDriverFile() {
    platform::Files& files = *platform::Services().files;
    char system[win::kMaxPath] = {};
    const uint32_t length = files.SystemDirectory(system, sizeof system);
    if (length == 0 || length >= sizeof system) {
        return Fail("the system directory is not available");
    }
    const std::string from = DriverSource();
    const std::string to = std::string(system) + "\\Drivers\\helvac.sys";
    return files.Copy(from.c_str(), to.c_str(), false) ||
           Fail(Win32Error(("copying " + from).c_str()));
}

bool SetText(platform::RegKey key, const char* name, const std::string& text) {
    return platform::Services().registry->SetValue(
               key, name, win::kRegSz, reinterpret_cast<const uint8_t*>(text.c_str()),
               static_cast<uint32_t>(text.size() + 1)) == win::kErrorSuccess;
}

// The machine's hardware setting: this root runs on the simulated board.
bool ChooseSimulatedBoard(const std::string& board) {
    using namespace platform::linux_backend;
    platform::Registry& registry = *platform::Services().registry;
    platform::RegKey key = 0;
    if (registry.CreateKey(kHardwareKey, &key) != win::kErrorSuccess) {
        return Fail(std::string("cannot create the key ") + kHardwareKey);
    }
    const bool ok =
        SetText(key, kMachineValue, kMachineSimulated) && SetText(key, kBoardValue, board);
    registry.CloseKey(key);
    return ok || Fail("cannot write the machine's hardware setting");
}

// Creates the service unless it exists, then starts it unless it runs.
bool InstallAndStartService() {
    platform::ServiceControl& scm = *platform::Services().serviceControl;
    const platform::ScHandle manager = scm.OpenManager(win::kScManagerAllAccess);
    if (manager == 0) {
        return Fail(Win32Error("opening the service manager"));
    }
    platform::ScHandle service = scm.Open(manager, kServiceName, win::kServiceAllAccess);
    if (service == 0 && platform::GetLastError() == win::kErrorServiceDoesNotExist) {
        platform::ServiceConfig config;
        config.name = kServiceName;
        config.displayName = kServiceName;
        config.access = win::kServiceAllAccess;
        config.serviceType = win::kServiceKernelDriver;
        config.startType = win::kServiceDemandStart;
        config.errorControl = win::kServiceErrorNormal;
        config.binaryPath = kImagePath;
        service = scm.Create(manager, config);
    }
    bool ok = service != 0 || Fail(Win32Error("creating the HELVAC service"));
    if (ok && !scm.Start(service) && platform::GetLastError() != win::kErrorServiceAlreadyRunning) {
        ok = Fail(Win32Error("starting the HELVAC service"));
    }
    if (service != 0) {
        scm.CloseServiceHandle(service);
    }
    scm.CloseServiceHandle(manager);
    return ok;
}

// One value line of a profile file: "name"="text" or "name"=<tag>:<hex number>.
bool ParseValueLine(const std::string& line, std::string* name, bool* isText, std::string* text,
                    uint32_t* number) {
    const size_t nameEnd = line.find('"', 1);
    if (line.empty() || line[0] != '"' || nameEnd == std::string::npos ||
        nameEnd + 1 >= line.size() || line[nameEnd + 1] != '=') {
        return false;
    }
    *name = line.substr(1, nameEnd - 1);
    const std::string data = line.substr(nameEnd + 2);
    if (!data.empty() && data[0] == '"') {
        const size_t end = data.find('"', 1);
        if (end == std::string::npos) {
            return false;
        }
        *isText = true;
        *text = data.substr(1, end - 1);
        return true;
    }
    const size_t colon = data.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    *isText = false;
    try {
        const unsigned long value = std::stoul(data.substr(colon + 1), nullptr, 16);
        if (value > 0xFFFFFFFFul) {
            return false;
        }
        *number = static_cast<uint32_t>(value);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Writes every section of a profile file into HKLM, each key cleared first.
bool ImportProfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Fail("cannot read the profile " + path);
    }
    platform::Registry& registry = *platform::Services().registry;
    constexpr const char kHeader[] = "[HKEY_LOCAL_MACHINE\\";
    platform::RegKey key = 0;
    bool inSection = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.rfind(kHeader, 0) == 0 && line.back() == ']') {
            if (inSection) {
                registry.CloseKey(key);
            }
            const std::string subKey =
                line.substr(sizeof kHeader - 1, line.size() - sizeof kHeader);
            registry.DeleteKey(subKey.c_str());
            if (registry.CreateKey(subKey.c_str(), &key) != win::kErrorSuccess) {
                return Fail("cannot create " + subKey);
            }
            inSection = true;
            continue;
        }
        if (!inSection) {
            continue;
        }
        std::string name, text;
        bool isText = false;
        uint32_t number = 0;
        if (!ParseValueLine(line, &name, &isText, &text, &number)) {
            registry.CloseKey(key);
            inSection = false;
            continue;
        }
        const uint32_t result =
            isText ? registry.SetValue(key, name.c_str(), win::kRegSz,
                                       reinterpret_cast<const uint8_t*>(text.c_str()),
                                       static_cast<uint32_t>(text.size() + 1))
                   : registry.SetValue(key, name.c_str(), win::kRegDword,
                                       reinterpret_cast<const uint8_t*>(&number), sizeof number);
        if (result != win::kErrorSuccess) {
            registry.CloseKey(key);
            return Fail("cannot write " + name);
        }
    }
    if (inSection) {
        registry.CloseKey(key);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: eapi-sim-install BOARD.json PROFILE.pro\n");
        return 2;
    }
    std::error_code ec;
    const fs::path board = fs::absolute(argv[1], ec);
    if (ec || !fs::is_regular_file(board)) {
        std::fprintf(stderr, "eapi-sim-install: no board description at %s\n", argv[1]);
        return 2;
    }
    // Everything is checked before anything is changed.
    const bool ok = CheckBoardDescription(board.string()) && CheckProfile(argv[2]) &&
                    CheckDriverFile() && CopyDriverFile() && ChooseSimulatedBoard(board.string()) &&
                    InstallAndStartService() && ImportProfile(argv[2]);
    if (!ok) {
        return 1;
    }
    std::printf("Simulated board installed: %s, profile %s\n", board.filename().c_str(),
                fs::path(argv[2]).filename().c_str());
    return 0;
}
