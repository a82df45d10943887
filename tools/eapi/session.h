// What every eapi command shares: its exit codes, the library initialised once for the
// command and un-initialised at its end (also when it fails), failure messages naming the
// EApi status, and output as text or JSON.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace eapi_cli {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailed = 1,   // an EApi function failed; stderr names the function and its status
    kExitUsage = 2,    // bad or missing arguments, refused before anything was changed
    kExitNoBoard = 3,  // the library could not be initialised
};

// Runs a command between EApiLibInitialize and EApiLibUnInitialize and returns its exit code.
int RunWithLibrary(const std::function<int()>& command);

// "eapi: EApiI2CProbeDevice failed: EAPI_STATUS_NOT_FOUND (0xFFFFFBFF): no device answered",
// with an optional hint on the next line. Returns kExitFailed.
int Failed(const char* function, uint32_t status, const std::string& hint = "");

// "eapi: <message>" for arguments refused; returns kExitUsage.
int Refused(const std::string& message);

// The command's answer on stdout: the JSON document when `json` is set, the text otherwise.
void Emit(bool json, const nlohmann::ordered_json& document, const std::string& text);

}  // namespace eapi_cli
