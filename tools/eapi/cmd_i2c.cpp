// eapi i2c: transfers on the board's I2C bus.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "include/EApi.h"
#include "tools/eapi/commands.h"
#include "tools/eapi/hex.h"
#include "tools/eapi/session.h"

namespace eapi_cli {

namespace {

// The highest 7-bit address. It bounds ADDRESS, --first and --last.
constexpr uint32_t kMaxAddress = 0x7F;  // 7-bit addresses
// A scan leaves out the addresses I2C reserves (general call, start byte, 10-bit prefixes).
constexpr uint32_t kFirstScanAddress = 0x08;
// With the first address 0x08, the default scan covers 0x08 to 0x77 inclusive, 112 probes.
constexpr uint32_t kLastScanAddress = 0x77;

// One per subcommand. --cmd and --ext-cmd exclude each other, so at most one of command and
// extendedCommand is set.
struct I2cOptions {
    uint32_t bus = EAPI_ID_I2C_EXTERNAL;
    uint32_t address = 0;
    uint32_t length = 0;
    std::optional<uint32_t> command;          // one command byte
    std::optional<uint32_t> extendedCommand;  // two command bytes
    uint32_t first = kFirstScanAddress;
    uint32_t last = kLastScanAddress;
};

// The one-byte command is checked first. With neither given, the transfer carries EAPI_I2C_NO_CMD.
uint32_t EncodedCommand(const I2cOptions& options) {
    if (options.command) {
        return EAPI_I2C_ENC_STD_CMD(*options.command);
    }
    if (options.extendedCommand) {
        return EAPI_I2C_ENC_EXT_CMD(*options.extendedCommand);
    }
    return EAPI_I2C_NO_CMD;
}

// Command bytes the transfer sends ahead of the data.
uint32_t CommandBytes(const I2cOptions& options) {
    // The same count feeds the block check and decides whether the refusal mentions the command.
    return options.command ? 1 : options.extendedCommand ? 2 : 0;
}

// At least two uppercase hex digits: 0x8 becomes "0x08" and 0x50 stays "0x50".
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}

// Data bytes plus command bytes must fit the bus's longest block.
int RefuseAboveBlock(const I2cOptions& options, uint64_t dataBytes) {
    // The block limit is asked of the library on each call. dataBytes is 64-bit, so a huge LENGTH
    // cannot wrap the sum. With a 32-byte block, 31 bytes plus a two-byte --ext-cmd makes 33 and
    // is refused.
    uint32_t maxBlock = 0;
    const EApiStatus_t status = EApiI2CGetBusCap(options.bus, &maxBlock);
    if (status != EAPI_STATUS_SUCCESS) {
        return Failed("EApiI2CGetBusCap", status);
    }
    if (dataBytes + CommandBytes(options) <= maxBlock) {
        return kExitOk;
    }
    return Refused(std::to_string(dataBytes) + " byte(s)" +
                   (CommandBytes(options) != 0 ? " and the command" : "") +
                   " are more than the bus takes in one transfer (" + std::to_string(maxBlock) +
                   " bytes)");
}

nlohmann::ordered_json Device(const I2cOptions& options) {
    return {{"bus", options.bus}, {"address", options.address}};
}

// Any status other than success, including no device, goes to Failed, so the JSON only ever says
// present: true.
int Probe(const I2cOptions& options, bool json) {
    const EApiStatus_t status =
        EApiI2CProbeDevice(options.bus, EAPI_I2C_ENC_7BIT_ADDR(options.address));
    if (status != EAPI_STATUS_SUCCESS) {
        return Failed("EApiI2CProbeDevice", status);
    }
    nlohmann::ordered_json document = Device(options);
    document["present"] = true;
    Emit(json, document, Hex(options.address) + ": a device answered\n");
    return kExitOk;
}

int Read(const I2cOptions& options, bool json) {
    if (const int result = RefuseAboveBlock(options, options.length); result != kExitOk) {
        return result;
    }
    // The buffer is sized to LENGTH, and LENGTH is passed both as the buffer size and as the count
    // to read.
    std::vector<uint8_t> bytes(options.length);
    const EApiStatus_t status =
        EApiI2CReadTransfer(options.bus, EAPI_I2C_ENC_7BIT_ADDR(options.address),
                            EncodedCommand(options), bytes.data(), options.length, options.length);
    if (status != EAPI_STATUS_SUCCESS) {
        return Failed("EApiI2CReadTransfer", status);
    }
    nlohmann::ordered_json document = Device(options);
    // JSON gets the bytes as one hex string; the text dump starts numbering at 0.
    document["data"] = HexString(bytes);
    Emit(json, document, HexDump(bytes, 0));
    return kExitOk;
}

// The block check runs before the transfer, so a too-long write sends nothing.
int Write(const I2cOptions& options, std::vector<uint8_t> bytes) {
    if (const int result = RefuseAboveBlock(options, bytes.size()); result != kExitOk) {
        return result;
    }
    const EApiStatus_t status = EApiI2CWriteTransfer(
        options.bus, EAPI_I2C_ENC_7BIT_ADDR(options.address), EncodedCommand(options), bytes.data(),
        static_cast<uint32_t>(bytes.size()));
    return status == EAPI_STATUS_SUCCESS ? kExitOk : Failed("EApiI2CWriteTransfer", status);
}

int Scan(const I2cOptions& options, bool json) {
    std::vector<uint32_t> found;
    std::string text;
    // --last is at most 0x7F, so the increment cannot wrap, and the check lambda ensures first <=
    // last.
    for (uint32_t address = options.first; address <= options.last; ++address) {
        const EApiStatus_t status =
            EApiI2CProbeDevice(options.bus, EAPI_I2C_ENC_7BIT_ADDR(address));
        if (status == EAPI_STATUS_SUCCESS) {
            found.push_back(address);
            text += Hex(address) + "\n";
        } else if (status != EAPI_STATUS_NOT_FOUND) {
            return Failed("EApiI2CProbeDevice", status, "probing " + Hex(address));
        }
    }
    // Devices go to JSON as an array of plain numbers; the text shows one hex address per line.
    Emit(json, {{"bus", options.bus}, {"devices", found}}, text);
    return kExitOk;
}

void AddBusOption(CLI::App* sub, I2cOptions& options) {
    // Any 32-bit id is accepted; whether the bus exists is left to the library calls.
    sub->add_option("--bus", options.bus, "The bus id (default 0, the external bus)")
        ->transform(NumberIn(0, UINT32_MAX));
}

void AddAddress(CLI::App* sub, I2cOptions& options) {
    // Required and limited to 0 to 0x7F. Reserved addresses are allowed here; only a default scan
    // leaves them out.
    sub->add_option("ADDRESS", options.address, "7-bit device address, as 0x50")
        ->required()
        ->transform(NumberIn(0, kMaxAddress, true));
}

void AddCommandByteOptions(CLI::App* sub, I2cOptions& options) {
    CLI::Option* command = sub->add_option("--cmd", options.command,
                                           "A command byte sent first (a register number, say)")
                               ->transform(NumberIn(0, 0xFF, true));
    CLI::Option* extended =
        sub->add_option("--ext-cmd", options.extendedCommand, "A two-byte command sent first")
            ->transform(NumberIn(0, 0xFFFF, true));
    // Giving both --cmd and --ext-cmd is a parse error, so EncodedCommand never has to choose
    // between them.
    command->excludes(extended);
}

}  // namespace

// Each subcommand owns its I2cOptions through a shared_ptr captured by its lambdas.
void AddI2cCommands(CLI::App& app, Cli& cli) {
    CLI::App* i2c = AddCommand(&app, "i2c", "I2C bus: probe, read, write, scan");
    i2c->require_subcommand(1);

    auto probe = std::make_shared<I2cOptions>();
    CLI::App* probeCommand = AddCommand(
        i2c, "probe", "Tell whether a device answers at an address",
        "Exit status 0 when a device answers, 1 (EAPI_STATUS_NOT_FOUND) when none does.");
    AddBusOption(probeCommand, *probe);
    AddAddress(probeCommand, *probe);
    OnChosenWithLibrary(probeCommand, cli, [probe](bool json) { return Probe(*probe, json); });

    auto read = std::make_shared<I2cOptions>();
    CLI::App* readCommand = AddCommand(
        i2c, "read", "Read bytes from a device",
        "With --cmd (one byte) or --ext-cmd (two bytes) the command is written first, then the\n"
        "bytes are read: 'eapi i2c read 0x50 16 --cmd 0x00' reads an EEPROM from word 0. LENGTH\n"
        "and the command bytes together may not exceed the bus's block length.");
    AddBusOption(readCommand, *read);
    AddAddress(readCommand, *read);
    readCommand->add_option("LENGTH", read->length, "Bytes to read")
        ->required()
        ->transform(NumberIn(1, UINT32_MAX));
    AddCommandByteOptions(readCommand, *read);
    OnChosenWithLibrary(readCommand, cli, [read](bool json) { return Read(*read, json); });

    auto write = std::make_shared<I2cOptions>();
    CLI::App* writeCommand = AddCommand(
        i2c, "write", "Write bytes given in hexadecimal to a device",
        "With --cmd or --ext-cmd the command goes first: 'eapi i2c write 0x50 --cmd 0x10 de ad'\n"
        "writes two bytes to EEPROM word 0x10. Bytes as for 'eapi storage write'.");
    AddBusOption(writeCommand, *write);
    AddAddress(writeCommand, *write);
    AddCommandByteOptions(writeCommand, *write);
    // The parsed byte list is moved into Write, which checks it against the block length before
    // sending.
    OnChosenWithBytes(writeCommand, cli, [write](std::vector<uint8_t> bytes) {
        return Write(*write, std::move(bytes));
    });

    auto scan = std::make_shared<I2cOptions>();
    CLI::App* scanCommand =
        AddCommand(i2c, "scan", "List the addresses where a device answers",
                   "Probes 0x08 to 0x77 unless --first and --last narrow the range.");
    AddBusOption(scanCommand, *scan);
    // Each of --first and --last is range-checked alone; their order is checked at run time below.
    scanCommand->add_option("--first", scan->first, "First address to probe")
        ->transform(NumberIn(0, kMaxAddress, true));
    scanCommand->add_option("--last", scan->last, "Last address to probe")
        ->transform(NumberIn(0, kMaxAddress, true));
    OnChosenWithLibrary(
        scanCommand, cli, [scan](bool json) { return Scan(*scan, json); },
        [scan] {
            // A reversed range is refused before any probe, rather than scanning nothing.
            if (scan->first > scan->last) {
                Refused("--first is above --last");
                return false;
            }
            return true;
        });
}

}  // namespace eapi_cli
