// eapi: the board's EApi functions from a shell, for scripts and the bench.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "tools/eapi/commands.h"
#include "tools/eapi/hex.h"
#include "tools/eapi/session.h"

namespace eapi_cli {

// The details go into CLI11's footer, which is why they appear under the options in the command's
// own --help.
CLI::App* AddCommand(CLI::App* parent, const char* name, const char* summary, const char* details) {
    CLI::App* command = parent->add_subcommand(name, summary);
    command->footer(details);
    return command;
}

void OnChosen(CLI::App* sub, Cli& cli, std::function<int()> command) {
    // Only records the command. CLI11 calls this callback during parsing, and Run executes
    // cli.action once parsing has finished, so `cli` must outlive the parse.
    sub->callback([&cli, command] { cli.action = command; });
}

void OnChosenWithLibrary(CLI::App* sub, Cli& cli, std::function<int(bool json)> command,
                         std::function<bool()> argumentsOk) {
    OnChosen(sub, cli, [&cli, command, argumentsOk] {
        // argumentsOk runs when the action runs and before RunWithLibrary, so a refused argument
        // never initialises the library.
        if (argumentsOk && !argumentsOk()) {
            // The cast keeps the lambda's deduced return type int for both returns, because
            // RunWithLibrary returns int while kExitUsage is an ExitCode.
            return static_cast<int>(kExitUsage);
        }
        // cli.json is read when the action runs, so it holds the parsed value of --json wherever
        // on the command line it was given.
        return RunWithLibrary([&cli, &command] { return command(cli.json); });
    });
}

void OnChosenWithBytes(CLI::App* sub, Cli& cli, std::function<int(std::vector<uint8_t>)> write) {
    // The tokens live in a shared vector because CLI11 fills it while parsing and the action reads
    // it later, after this function has returned.
    auto tokens = std::make_shared<std::vector<std::string>>();
    sub->add_option("BYTES", *tokens, "The bytes, in hexadecimal")->required();
    OnChosen(sub, cli, [tokens, write] {
        std::string error;
        // The bytes are parsed before the library is initialised, so a malformed token is refused
        // with kExitUsage and the board is never touched.
        const std::optional<std::vector<uint8_t>> bytes = ParseHexBytes(*tokens, &error);
        if (!bytes) {
            return Refused(error);
        }
        return RunWithLibrary([&write, &bytes] { return write(*bytes); });
    });
}

CLI::Validator NumberIn(uint32_t min, uint32_t max, bool hex) {
    const auto show = [hex](uint32_t value) {
        char text[16];
        // With `hex` set, a range of 0 to 127 shows as 0x00 to 0x7F.
        std::snprintf(text, sizeof text, hex ? "0x%02X" : "%u", static_cast<unsigned>(value));
        return std::string(text);
    };
    return CLI::Validator(
        [min, max, show](std::string& text) -> std::string {
            const std::optional<uint32_t> value = ParseNumber(text);
            if (!value) {
                return "'" + text + "' is not a number (decimal, or hexadecimal with 0x)";
            }
            if (*value < min || *value > max) {
                return text + " is out of range (" + show(min) + " to " + show(max) + ")";
            }
            // Rewrites the text in decimal so CLI11's own conversion into the bound integer sees
            // plain digits: "0x10" becomes "16".
            text = std::to_string(*value);
            return {};
        },
        "");
}

namespace {

constexpr const char* kFooter = R"(Exit status:
  0  success
  1  an EApi function failed; stderr names it and its status (name and number)
  2  bad or missing arguments, refused before anything was changed
  3  the library could not be initialised (no board device)

Environment:
  EAPI_ROOT   the system root with the board's registry and drivers (default /var/lib/eapi)
  EAPI_DEBUG  set to 1 for the library's and the drivers' debug lines on stderr

Each run initialises the library once and un-initialises it at the end: storage written by
one run is committed and read back by the next. See eapi(1) for examples.)";

int Run(int argc, char** argv) {
    CLI::App app("Reads and drives the board through the EApi functions.", "eapi");
    app.footer(kFooter);
    app.require_subcommand(1);
    app.fallthrough();  // --json also after the command's name
    Cli cli;
    app.add_flag("--json", cli.json, "Print what a command reads as one JSON document");
    app.set_version_flag("--version", "eapi " EAPI_TOOL_VERSION);
    AddInfoCommand(app, cli);
    AddWatchdogCommands(app, cli);
    AddGpioCommands(app, cli);
    AddStorageCommands(app, cli);
    AddI2cCommands(app, cli);
    AddBacklightCommands(app, cli);
    AddMetricsCommand(app, cli);
    try {
        // Parsing also runs the chosen command's callback, but that only stores its action;
        // nothing reaches the board until the action runs at the end.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        // Any other parse error, such as a missing argument or a value that NumberIn refused, ends
        // with kExitUsage.
        std::fprintf(stderr, "eapi: %s\nRun 'eapi --help' (or 'eapi COMMAND --help') for usage.\n",
                     error.what());
        return kExitUsage;
    }
    // An empty action means no command set one, which also counts as a usage error.
    return cli.action ? cli.action() : kExitUsage;
}

}  // namespace

}  // namespace eapi_cli

int main(int argc, char** argv) {
    try {
        // An exception that escapes Run, outside the catch in RunWithLibrary, is printed on stderr
        // and gives kExitFailed.
        return eapi_cli::Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "eapi: %s\n", error.what());
        return eapi_cli::kExitFailed;
    }
}
