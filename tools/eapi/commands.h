// The command tree of eapi: each family adds its commands to the program's CLI11 app. The
// command the user chose leaves its work in `action`, which main runs after parsing, so
// that every argument is checked before the library is touched.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eapi_cli {

struct Cli {
    bool json = false;
    std::function<int()> action;
};

// A command under `parent`: a one-line summary for the parent's list, and details that its
// own --help shows under the options.
CLI::App* AddCommand(CLI::App* parent, const char* name, const char* summary,
                     const char* details = "");

// Makes `command` the action of `sub` when the user chooses it.
void OnChosen(CLI::App* sub, Cli& cli, std::function<int()> command);

// Makes `command` the action of `sub`, run between the library's initialisation and teardown
// and told whether the user asked for JSON. `argumentsOk`, when given, checks what CLI11
// cannot before the library is touched; it says why when it returns false.
void OnChosenWithLibrary(CLI::App* sub, Cli& cli, std::function<int(bool json)> command,
                         std::function<bool()> argumentsOk = nullptr);

// The BYTES argument of a write command: hexadecimal bytes, parsed (and refused when they do
// not parse) before the library is touched, then handed to `write` as the command's action.
void OnChosenWithBytes(CLI::App* sub, Cli& cli, std::function<int(std::vector<uint8_t>)> write);

// An unsigned number between min and max, decimal or 0x hexadecimal; the text is turned into
// decimal for CLI11's own conversion. `hex` shows the range in hexadecimal in messages.
CLI::Validator NumberIn(uint32_t min, uint32_t max, bool hex = false);

void AddInfoCommand(CLI::App& app, Cli& cli);
void AddWatchdogCommands(CLI::App& app, Cli& cli);
void AddGpioCommands(CLI::App& app, Cli& cli);
void AddStorageCommands(CLI::App& app, Cli& cli);
void AddI2cCommands(CLI::App& app, Cli& cli);
void AddBacklightCommands(CLI::App& app, Cli& cli);
void AddMetricsCommand(CLI::App& app, Cli& cli);

}  // namespace eapi_cli
