// eapi-sim-install BOARD.json PROFILE.pro
//
// Puts a simulated EC board on this machine (the system root named by EAPI_ROOT) as the
// installer would for a real one: copies helvac.sys next to the system's drivers, creates and
// starts the HELVAC kernel-driver service with the board description as its hardware, and
// imports the board profile. Running it again brings the same machine back; stored board
// state (storage areas, boot counter) is kept.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/wintypes.h"
#include "sim/board.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kServiceName = "HELVAC";
constexpr const char* kImagePath = "System32\\Drivers\\helvac.sys";
constexpr const char* kParametersKey = "SYSTEM\\CurrentControlSet\\Services\\HELVAC\\Parameters";

bool Fail(const std::string& what) {
    std::fprintf(stderr, "eapi-sim-install: %s\n", what.c_str());
    return false;
}

std::string Win32Error(const char* step) {
    return std::string(step) + " failed (error " + std::to_string(platform::GetLastError()) + ")";
}

// A board that would not load is refused before anything is installed.
bool CheckBoardDescription(const std::string& board) {
    std::string error;
    return sim::Board::Load(board, "", *platform::Services().clock, &error) != nullptr ||
           Fail(error);
}

bool CopyDriverFile() {
    platform::Files& files = *platform::Services().files;
    char system[win::kMaxPath] = {};
    const uint32_t length = files.SystemDirectory(system, sizeof system);
    if (length == 0 || length >= sizeof system) {
        return Fail("the system directory is not available");
    }
    const std::string from = files.ModuleDirectory() + "/helvac.sys";
    const std::string to = std::string(system) + "\\Drivers\\helvac.sys";
    return files.Copy(from.c_str(), to.c_str(), false) ||
           Fail(Win32Error(("copying " + from).c_str()));
}

bool SetBoardParameter(const std::string& board) {
    platform::Registry& registry = *platform::Services().registry;
    platform::RegKey key = 0;
    if (registry.CreateKey(kParametersKey, &key) != win::kErrorSuccess) {
        return Fail("cannot create the HELVAC parameters key");
    }
    const uint32_t result = registry.SetValue(key, "Board", win::kRegSz,
                                              reinterpret_cast<const uint8_t*>(board.c_str()),
                                              static_cast<uint32_t>(board.size() + 1));
    registry.CloseKey(key);
    return result == win::kErrorSuccess || Fail("cannot write the HELVAC board parameter");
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
    const bool ok = CheckBoardDescription(board.string()) && CopyDriverFile() &&
                    SetBoardParameter(board.string()) && InstallAndStartService() &&
                    ImportProfile(argv[2]);
    if (!ok) {
        return 1;
    }
    std::printf("Simulated board installed: %s, profile %s\n", board.filename().c_str(),
                fs::path(argv[2]).filename().c_str());
    return 0;
}
