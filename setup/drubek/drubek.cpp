#include "setup/drubek/drubek.h"

#include <array>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

namespace {

// --- the configuration file ----------------------------------------------------------------

enum ConfigKey { kDriverFile, kServiceName, kDisplayName, kAccess, kType, kStart, kErrorControl };

constexpr std::array<const char*, 7> kConfigKeys = {
    "NAME_OF_DRIVER_FILE", "NAME_OF_SERVICE", "NAME_TO_DESPLAY", "DESIRED_ACCESS",
    "SERVICE_TYPE",        "START_TYPE",      "ERROR_CONTROL",
};

struct Symbol {
    std::string_view text;
    uint32_t value;
};

constexpr Symbol kAccessSymbols[] = {
    {"SERVICE_ALL_ACCESS", 0xF01FF},
    {"SERVICE_QUERY_CONFIG", 0x1},
    {"SERVICE_CHANGE_CONFIG", 0x2},
    {"SERVICE_QUERY_STATUS", 0x4},
    {"SERVICE_ENUMERATE_DEPENDENTS", 0x8},
    {"SERVICE_START", 0x10},
    {"SERVICE_STOP", 0x20},
    {"SERVICE_PAUSE_CONTINUE", 0x40},
    {"SERVICE_INTERROGATE", 0x80},
    {"SERVICE_USER_DEFINED_CONTROL", 0x100},
};

constexpr Symbol kTypeSymbols[] = {
    {"SERVICE_KERNEL_DRIVER", 0x1},
    {"SERVICE_FILE_SYSTEM_DRIVER", 0x2},
    {"SERVICE_ADAPTER", 0x4},
    {"SERVICE_RECOGNIZER_DRIVER", 0x8},
    {"SERVICE_DRIVER", 0xB},
    {"SERVICE_WIN32_OWN_PROCESS", 0x10},
    {"SERVICE_WIN32_SHARE_PROCESS", 0x20},
    {"SERVICE_WIN32", 0x30},
    {"SERVICE_INTERACTIVE_PROCESS", 0x100},
    {"SERVICE_TYPE_ALL", 0x13F},
};

constexpr Symbol kStartSymbols[] = {
    {"SERVICE_BOOT_START", 0},   {"SERVICE_SYSTEM_START", 1}, {"SERVICE_AUTO_START", 2},
    {"SERVICE_DEMAND_START", 3}, {"SERVICE_DISABLED", 4},
};

constexpr Symbol kErrorControlSymbols[] = {
    {"SERVICE_ERROR_IGNORE", 0},
    {"SERVICE_ERROR_NORMAL", 1},
    {"SERVICE_ERROR_SEVERE", 2},
    {"SERVICE_ERROR_CRITICAL", 3},
};

// The file as the reader sees it: lines of at most 99 characters, each with its line feed
// when it had one. The file is read as text, so a carriage return before a line feed is not
// part of the line.
std::vector<std::string> ConfigLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        line.push_back(text[i]);
        if (text[i] == '\n' || line.size() == kDrubekLineChars) {
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    if (!line.empty()) {
        lines.push_back(std::move(line));
    }
    return lines;
}

// The second non-empty piece of the line split at colons and line feeds; false when there
// is none.
bool SecondPiece(const std::string& line, std::string* value) {
    int piece = 0;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] != ':' && line[i] != '\n') {
            continue;
        }
        if (i > start && ++piece == 2) {
            *value = line.substr(start, i - start);
            return true;
        }
        start = i + 1;
    }
    return false;
}

bool Translate(const std::string& text, std::span<const Symbol> table, uint32_t* value) {
    for (const Symbol& symbol : table) {
        if (text == symbol.text) {
            *value = symbol.value;
            return true;
        }
    }
    return false;
}

// --- the service -----------------------------------------------------------------------------

constexpr const char* kNoManagerRights =
    "You do not have rights to access the Service Control Manager and\n the driver is not "
    "installed or started. Please ask\n your administrator to install the driver on your "
    "behalf";
constexpr const char* kNoDatabaseRights = "You do not have rights to the service database";
constexpr const char* kInvalidName = "The specified service name is invalid.";

void Say(const char* text) {
    platform::Services().ui->DebugOutput(text);
}

void SayError(uint32_t error, const char* operation) {
    char text[32];
    std::snprintf(text, sizeof text, "err = %x", static_cast<unsigned>(error));
    Say(text);
    Say(operation);
}

// The installer sees only the result: why the configuration was refused goes to the debug
// channel.
void ReportUnusable(const char* entry, uint32_t result, const DrubekOutcome& outcome) {
    if (result == kDrubekConfigUnusable) {
        Say((std::string("Drubek ") + entry + ": unusable configuration: " + outcome.problem)
                .c_str());
    }
}

// CustomActionData names the file; a path that would not fit the buffer is refused rather
// than cut.
bool ReadDriverConfig(platform::InstallHandle install, DriverConfig* config, std::string* problem) {
    char path[kDrubekPropertyChars] = {};
    uint32_t length = sizeof path;
    const uint32_t result =
        platform::Services().installer->GetProperty(install, "CustomActionData", path, &length);
    if (result == win::kErrorMoreData) {
        *problem = "CustomActionData is longer than 199 characters";
        return false;
    }
    if (result != win::kErrorSuccess || path[0] == '\0') {
        *problem = "CustomActionData names no configuration file";
        return false;
    }
    std::string text;
    if (!platform::Services().files->ReadWhole(path, &text)) {
        *problem = std::string("cannot read ") + path;
        return false;
    }
    return ParseDriverConfig(text, config, problem);
}

// The service manager with all access, or 0 after the message that says why not.
platform::ScHandle OpenManager(platform::ServiceControl& scm) {
    const platform::ScHandle manager = scm.OpenManager(win::kScManagerAllAccess);
    if (manager == 0) {
        const uint32_t error = platform::GetLastError();
        if (error == win::kErrorAccessDenied) {
            Say(kNoManagerRights);
        } else {
            SayError(error, "OpenSCManager");
        }
    }
    return manager;
}

void CreateDriverService(platform::ServiceControl& scm, const DriverConfig& config) {
    char system[win::kMaxPath + 1] = {};
    const uint32_t length = platform::Services().files->SystemDirectory(system, sizeof system);
    if (length == 0 || length >= sizeof system) {
        Say("Failed to get System Directory. Is System Directory Path > 261 Characters?\n"
            "Please manually copy driver to your system32/driver directory.");
        return;
    }
    const std::string imagePath = std::string(system) + "\\Drivers\\" + config.driverFile;
    const platform::ScHandle manager = scm.OpenManager(win::kScManagerAllAccess);
    if (manager == 0) {
        Say("Unknown error while creating Service.");
        return;
    }
    platform::ServiceConfig create;
    create.name = config.serviceName.c_str();
    create.displayName = config.displayName.c_str();
    create.access = config.access;
    create.serviceType = config.serviceType;
    create.startType = config.startType;
    create.errorControl = config.errorControl;
    create.binaryPath = imagePath.c_str();
    const platform::ScHandle service = scm.Create(manager, create);
    if (service != 0) {
        Say("Driver successfully installed.\n");
        scm.CloseServiceHandle(service);
    } else if (platform::GetLastError() == win::kErrorServiceExists) {
        Say("Driver already exists. No action taken.");
    } else {
        Say("Unknown error while creating Service.");
    }
    scm.CloseServiceHandle(manager);
}

// Opens the service for install or uninstall; 0 after the message for the error. Install
// creates a missing service once and opens it again.
platform::ScHandle OpenService(platform::ServiceControl& scm, platform::ScHandle manager,
                               const DriverConfig& config, bool createMissing) {
    for (int attempt = 0;; ++attempt) {
        const platform::ScHandle service =
            scm.Open(manager, config.serviceName.c_str(), win::kServiceAllAccess);
        if (service != 0) {
            return service;
        }
        const uint32_t error = platform::GetLastError();
        if (error == win::kErrorAccessDenied) {
            Say(kNoDatabaseRights);
        } else if (error == win::kErrorInvalidName) {
            Say(kInvalidName);
        } else if (error != win::kErrorServiceDoesNotExist) {
            SayError(error, "OpenService");
        } else if (!createMissing) {
            Say("The driver does not exist...");
        } else if (attempt == 0) {
            Say("The driver does not exist. Installing driver.\nThis can take up to 30 seconds "
                "on some machines...");
            CreateDriverService(scm, config);
            Say("Done\n");
            continue;
        }
        // A service that is still missing after its creation was tried: the creation's
        // message has said why.
        return 0;
    }
}

void StartDriver(platform::ServiceControl& scm, platform::ScHandle service,
                 DrubekOutcome* outcome) {
    if (scm.Start(service)) {
        Say("The driver has been successfully started.");
        outcome->done = true;
        return;
    }
    const uint32_t error = platform::GetLastError();
    SayError(error, "StartService");
    if (error == win::kErrorServiceAlreadyRunning) {
        Say("The driver is already running.\n");
        outcome->done = true;
    } else {
        Say("Unknown error while starting driver service.\nDoes driver exist in your "
            "\\System32\\Drivers Directory?");
    }
}

// A driver that does not stop (or is not running) stays registered.
void StopAndDeleteDriver(platform::ServiceControl& scm, platform::ScHandle service,
                         DrubekOutcome* outcome) {
    uint32_t state = 0;
    if (scm.Stop(service, &state)) {
        outcome->done = scm.Delete(service);
    }
}

// Both entry points: the configuration, the manager, the service (created first when
// install finds it missing), then `act` on it; every handle is closed afterwards.
uint32_t RunOnService(platform::InstallHandle install, DrubekOutcome* outcome, bool installing,
                      void (*act)(platform::ServiceControl&, platform::ScHandle, DrubekOutcome*)) {
    DriverConfig config;
    if (!ReadDriverConfig(install, &config, &outcome->problem)) {
        return kDrubekConfigUnusable;
    }
    platform::ServiceControl& scm = *platform::Services().serviceControl;
    const platform::ScHandle manager = OpenManager(scm);
    if (manager == 0) {
        return kDrubekDone;
    }
    const platform::ScHandle service = OpenService(scm, manager, config, installing);
    if (service != 0) {
        act(scm, service, outcome);
        scm.CloseServiceHandle(service);
    } else if (!installing && platform::GetLastError() == win::kErrorServiceDoesNotExist) {
        outcome->done = true;  // nothing to remove
    }
    scm.CloseServiceHandle(manager);
    return kDrubekDone;
}

}  // namespace

bool ParseDriverConfig(const std::string& text, DriverConfig* config, std::string* problem) {
    const std::vector<std::string> lines = ConfigLines(text);
    std::array<std::string, kConfigKeys.size()> values;
    for (size_t key = 0; key < kConfigKeys.size(); ++key) {
        for (const std::string& line : lines) {
            if (line.find(kConfigKeys[key]) != std::string::npos) {
                SecondPiece(line, &values[key]);
            }
        }
        // A value that would not fit its field is refused, never cut: a cut service name
        // would name another service.
        if (values[key].size() > kDrubekValueChars) {
            *problem = std::string(kConfigKeys[key]) + " is longer than 31 characters";
            return false;
        }
        if (values[key].find('\0') != std::string::npos) {
            *problem = std::string(kConfigKeys[key]) + " holds a zero byte";
            return false;
        }
    }
    struct Translation {
        ConfigKey key;
        std::span<const Symbol> table;
        uint32_t* value;
    };
    // In this order; the first value that matches nothing ends the reading.
    const Translation translations[] = {
        {kAccess, kAccessSymbols, &config->access},
        {kType, kTypeSymbols, &config->serviceType},
        {kStart, kStartSymbols, &config->startType},
        {kErrorControl, kErrorControlSymbols, &config->errorControl},
    };
    for (const Translation& t : translations) {
        if (!Translate(values[t.key], t.table, t.value)) {
            *problem =
                std::string(kConfigKeys[t.key]) + " has no known value: \"" + values[t.key] + "\"";
            return false;
        }
    }
    // A service needs a name, and an image: without the file name the image path would be
    // the Drivers folder itself.
    for (const ConfigKey key : {kDriverFile, kServiceName}) {
        if (values[key].empty()) {
            *problem = std::string(kConfigKeys[key]) + " is missing or empty";
            return false;
        }
    }
    config->driverFile = values[kDriverFile];
    config->serviceName = values[kServiceName];
    config->displayName = values[kDisplayName];
    return true;
}

uint32_t InstallDriver(platform::InstallHandle install) {
    DrubekOutcome outcome;
    const uint32_t result = InstallDriverService(install, &outcome);
    ReportUnusable("InstallDriver", result, outcome);
    return result;
}

uint32_t UnInstallDriver(platform::InstallHandle install) {
    DrubekOutcome outcome;
    const uint32_t result = RemoveDriverService(install, &outcome);
    ReportUnusable("UnInstallDriver", result, outcome);
    return result;
}

uint32_t InstallDriverService(platform::InstallHandle install, DrubekOutcome* outcome) {
    return RunOnService(install, outcome, true, StartDriver);
}

uint32_t RemoveDriverService(platform::InstallHandle install, DrubekOutcome* outcome) {
    return RunOnService(install, outcome, false, StopAndDeleteDriver);
}
