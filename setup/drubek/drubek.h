// Drubek: the installer action that installs and starts, or stops and deletes, one
// kernel-driver service described by a small configuration file. The installer passes the
// file's full path in CustomActionData; messages go to the debug channel.
#pragma once

#include <cstdint>
#include <string>

#include "platform/services.h"

// The results of both entry points.
constexpr uint32_t kDrubekDone = 0;            // whatever happened to the service
constexpr uint32_t kDrubekConfigUnusable = 2;  // no file, or a value it cannot use

constexpr uint32_t kDrubekPropertyChars = 200;  // the CustomActionData buffer, with its zero
constexpr size_t kDrubekLineChars = 99;         // longer lines are read as several
constexpr size_t kDrubekValueChars = 31;        // a 32-byte field with its zero

// The seven values of a configuration file, the symbolic ones translated.
struct DriverConfig {
    std::string driverFile;   // NAME_OF_DRIVER_FILE
    std::string serviceName;  // NAME_OF_SERVICE
    std::string displayName;  // NAME_TO_DESPLAY
    uint32_t access = 0;
    uint32_t serviceType = 0;
    uint32_t startType = 0;
    uint32_t errorControl = 0;
};

// Reads the configuration from the file's text. False when a value is unusable: a symbolic
// value that matches no entry of its table (an empty one included), a value longer than 31
// characters, or no driver file or service name. *problem names it.
bool ParseDriverConfig(const std::string& text, DriverConfig* config, std::string* problem);

// The entry points, which report to the installer only their result; why a configuration
// is unusable goes to the debug channel.
uint32_t InstallDriver(platform::InstallHandle install);
uint32_t UnInstallDriver(platform::InstallHandle install);

// What a run did beyond its result, for the programs that run the action: whether the
// service ended as the action meant (install: registered and running; uninstall: gone), and
// why the configuration was unusable.
struct DrubekOutcome {
    bool done = false;
    std::string problem;
};
uint32_t InstallDriverService(platform::InstallHandle install, DrubekOutcome* outcome);
uint32_t RemoveDriverService(platform::InstallHandle install, DrubekOutcome* outcome);
