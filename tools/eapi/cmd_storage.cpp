// eapi storage: the board's non-volatile user areas.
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

struct StorageArea {
    const char* name;
    uint32_t id;
};
// The names are what --area accepts, and the first entry is the default. "vendor" maps to
// EAPI_ID_STORAGE_ZEP.
constexpr StorageArea kAreas[] = {
    {"std", EAPI_ID_STORAGE_STD},
    {"vendor", EAPI_ID_STORAGE_ZEP},
};

// An empty length means read from offset to the end of the area.
struct StorageOptions {
    std::string area = kAreas[0].name;
    uint32_t offset = 0;
    std::optional<uint32_t> length;
};

// Linear lookup by name. The fallback is not reached because AddAreaOption only admits these
// names.
uint32_t AreaId(const std::string& name) {
    for (const StorageArea& area : kAreas) {
        if (name == area.name) {
            return area.id;
        }
    }
    return kAreas[0].id;  // unreachable: the option accepts the names only
}

struct AreaCaps {
    uint32_t size = 0;
    uint32_t blockLength = 0;
};

// The capabilities are asked again for every command, and both the range and the block checks use
// them.
int ReadCaps(const StorageOptions& options, AreaCaps* caps) {
    const EApiStatus_t status =
        EApiStorageCap(AreaId(options.area), &caps->size, &caps->blockLength);
    return status == EAPI_STATUS_SUCCESS ? kExitOk : Failed("EApiStorageCap", status);
}

// Offset and length must lie inside the area (64-bit sums: no wrap-around).
int RefuseOutsideArea(const StorageOptions& options, const AreaCaps& caps, uint64_t length) {
    // The sum is done in 64 bits. Offset 0xFFFFFFF0 plus 0x20 bytes would wrap to 0x10 in 32 bits
    // and pass; as 0x100000010 it is refused.
    if (static_cast<uint64_t>(options.offset) + length <= caps.size) {
        return kExitOk;
    }
    return Refused(std::to_string(length) + " byte(s) at offset " + std::to_string(options.offset) +
                   " do not fit the " + options.area + " area (" + std::to_string(caps.size) +
                   " bytes)");
}

int ShowCaps(const StorageOptions& options, bool json) {
    AreaCaps caps;
    if (const int result = ReadCaps(options, &caps); result != kExitOk) {
        return result;
    }
    Emit(json, {{"area", options.area}, {"size", caps.size}, {"blockLength", caps.blockLength}},
         "Size          " + std::to_string(caps.size) + " bytes\nBlock length  " +
             std::to_string(caps.blockLength) + " bytes\n");
    return kExitOk;
}

int Read(const StorageOptions& options, bool json) {
    AreaCaps caps;
    if (const int result = ReadCaps(options, &caps); result != kExitOk) {
        return result;
    }
    // This check must come before the default length below, because size - offset would underflow
    // for an offset past the end (size 256, offset 300).
    if (options.offset >= caps.size) {
        return Refused("offset " + std::to_string(options.offset) + " is past the end of the " +
                       options.area + " area (" + std::to_string(caps.size) + " bytes)");
    }
    // By default, size 256 and offset 16 give 240 bytes, up to the end of the area.
    const uint32_t length = options.length.value_or(caps.size - options.offset);
    if (const int result = RefuseOutsideArea(options, caps, length); result != kExitOk) {
        return result;
    }
    std::vector<uint8_t> bytes(length);
    const EApiStatus_t status =
        EApiStorageAreaRead(AreaId(options.area), options.offset, bytes.data(), length, length);
    if (status != EAPI_STATUS_SUCCESS) {
        return Failed("EApiStorageAreaRead", status);
    }
    // The dump numbers its lines from the area offset, so addresses match positions in the area.
    Emit(json, {{"area", options.area}, {"offset", options.offset}, {"data", HexString(bytes)}},
         HexDump(bytes, options.offset));
    return kExitOk;
}

// Order: capabilities, range, then block alignment, and only then the write. A refused request
// writes nothing.
int Write(const StorageOptions& options, std::vector<uint8_t> bytes) {
    AreaCaps caps;
    if (const int result = ReadCaps(options, &caps); result != kExitOk) {
        return result;
    }
    if (const int result = RefuseOutsideArea(options, caps, bytes.size()); result != kExitOk) {
        return result;
    }
    // A block length of 0 or 1 imposes no alignment. With 4-byte blocks, offset 6 or a 6-byte
    // write is refused.
    if (caps.blockLength > 1 &&
        (options.offset % caps.blockLength != 0 || bytes.size() % caps.blockLength != 0)) {
        return Refused("offset and length must be multiples of the block length (" +
                       std::to_string(caps.blockLength) + " bytes)");
    }
    const EApiStatus_t status = EApiStorageAreaWrite(
        AreaId(options.area), options.offset, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return status == EAPI_STATUS_SUCCESS ? kExitOk : Failed("EApiStorageAreaWrite", status);
}

// The accepted names are built from kAreas, so the check and AreaId cannot disagree.
void AddAreaOption(CLI::App* sub, StorageOptions& options) {
    std::vector<std::string> names;
    for (const StorageArea& area : kAreas) {
        names.emplace_back(area.name);
    }
    sub->add_option("--area", options.area,
                    "The area: std (the standard user area, default) or vendor")
        ->check(CLI::IsMember(names));
}

}  // namespace

// Each subcommand owns its StorageOptions through a shared_ptr captured by its action.
void AddStorageCommands(CLI::App& app, Cli& cli) {
    CLI::App* storage = AddCommand(&app, "storage", "Non-volatile user storage: read, write, caps");
    storage->require_subcommand(1);

    auto caps = std::make_shared<StorageOptions>();
    CLI::App* capsCommand =
        AddCommand(storage, "caps", "Show the size and block length of an area");
    AddAreaOption(capsCommand, *caps);
    OnChosenWithLibrary(capsCommand, cli, [caps](bool json) { return ShowCaps(*caps, json); });

    auto read = std::make_shared<StorageOptions>();
    CLI::App* readCommand =
        AddCommand(storage, "read", "Show bytes of an area as a hex dump",
                   "In JSON the bytes are one string of hex digits (\"data\").");
    AddAreaOption(readCommand, *read);
    readCommand->add_option("--offset", read->offset, "First byte (default 0)")
        ->transform(NumberIn(0, UINT32_MAX));
    // The lowest accepted value is 1, so an explicit zero-length read is refused at parse time.
    readCommand->add_option("--length", read->length, "Bytes to read (default: to the end)")
        ->transform(NumberIn(1, UINT32_MAX));
    OnChosenWithLibrary(readCommand, cli, [read](bool json) { return Read(*read, json); });

    auto write = std::make_shared<StorageOptions>();
    CLI::App* writeCommand = AddCommand(
        storage, "write", "Write bytes given in hexadecimal",
        "Bytes as 'de ad be ef', 'deadbeef', 'de:ad:be:ef' or '0xde 0xad'. Bytes that do not fit\n"
        "the area from --offset on are refused before anything is written. The area is\n"
        "committed to non-volatile memory when eapi ends.");
    AddAreaOption(writeCommand, *write);
    writeCommand->add_option("--offset", write->offset, "First byte (default 0)")
        ->transform(NumberIn(0, UINT32_MAX));
    // The parsed bytes are moved into Write, which refuses them whole if they do not fit from
    // --offset on.
    OnChosenWithBytes(writeCommand, cli, [write](std::vector<uint8_t> bytes) {
        return Write(*write, std::move(bytes));
    });
}

}  // namespace eapi_cli
