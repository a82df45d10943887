// Sarnok's requests on each shipped Super-I/O board, its configuration the board's own
// TOLMAR profile with overrides. Input: a byte choosing the board, an options byte (bit 0:
// the registry cannot be read), a count of overrides and each override
//   [subkey: HWMON, WDT, DIO] [name] [kind: dword, string, deleted, two bytes] [dword]
// (a name byte past the table of value names is one of InAddr<n>, InMask<n>, OutAddr<n>,
// OutMask<n>, n the next byte), then the driver load and requests:
//   op % 22 < 18: the eighteen control codes (input length, output length, input bytes)
//   18: any control code (dword, lengths, bytes)    19: a create and a close
//   20: the clock advances by a word of milliseconds 21: chip faults (byte: bit 0 absent,
//       bit 1 a stall after the next byte's count of port accesses)
// Every request completes with the request lock free and no more bytes than the output
// buffer holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "drivers/sarnok/tolmar.h"
#include "drivers/sarnok/tolmarioctl.h"
#include "fuzz/fuzz_support.h"
#include "platform/linux/registry_store.h"
#include "platform/linux/system.h"
#include "sim/board.h"
#include "tests/support/fakes.h"

namespace {

using fuzzing::Finding;
using platform::linux_backend::RegistryImage;
using platform::linux_backend::RegKeyNode;
using platform::linux_backend::RegValue;

// Each entry pairs a board description with the TOLMAR profile that becomes its registry. Both
// paths are relative to the source tree, given to SourcePath and ReadSourceFile.
struct ShippedBoard {
    const char* description;
    const char* tolmarProfile;
};

// The first input byte modulo kBoardCount picks an entry: byte 9 gives 9 % 7 = 2, the F81216
// board. kBoardCount and Profile's per-board cache both follow this table's length.
constexpr ShippedBoard kBoards[] = {
    {"sim/boards/sio-it87.json", "sim/boards/sio-it87.pro/IT87.pro"},
    {"sim/boards/sio-w83627.json", "sim/boards/sio-w83627.pro/W627.pro"},
    {"sim/boards/sio-f81216.json", "sim/boards/sio-f81216.pro/F216.pro"},
    {"sim/boards/sio-sch3114.json", "sim/boards/sio-sch3114.pro/3114.pro"},
    {"sim/boards/sio-f81865.json", "sim/boards/sio-f81865.pro/F865.pro"},
    {"sim/boards/sio-ports.json", "sim/boards/sio-ports.pro/PORT.pro"},
    {"sim/boards/ec-sio.json", "sim/boards/ec-sio.pro/MIX1.pro"},
};
constexpr size_t kBoardCount = sizeof kBoards / sizeof kBoards[0];

// Indexed directly by op when op < 18, so the order decides which op byte reaches which control
// code, and reordering changes what every saved input does.
constexpr uint32_t kCodes[] = {
    sarnok::IOCTL_TOLMAR_HWM_GET_DATA,      sarnok::IOCTL_TOLMAR_HWM_FAN_CONTROL,
    sarnok::IOCTL_TOLMAR_RESERVED_804,      sarnok::IOCTL_TOLMAR_RESERVED_805,
    sarnok::IOCTL_TOLMAR_DIO_GET_CONFIG,    sarnok::IOCTL_TOLMAR_DIO_READ_INPUTS,
    sarnok::IOCTL_TOLMAR_DIO_WRITE_OUTPUTS, sarnok::IOCTL_TOLMAR_DIO_READ_OUTPUTS,
    sarnok::IOCTL_TOLMAR_WDT_SET_TIMEOUT,   sarnok::IOCTL_TOLMAR_WDT_START,
    sarnok::IOCTL_TOLMAR_WDT_STOP,          sarnok::IOCTL_TOLMAR_WDT_TRIGGER,
    sarnok::IOCTL_TOLMAR_WDT_GET_CAPS,      sarnok::IOCTL_TOLMAR_CD_READ_STATUS,
    sarnok::IOCTL_TOLMAR_CD_PULSE,          sarnok::IOCTL_TOLMAR_CD_GET_COUNT,
    sarnok::IOCTL_TOLMAR_DIO_SET_DIRECTION, sarnok::IOCTL_TOLMAR_CD_SET_LEVEL,
};
constexpr size_t kCodeCount = sizeof kCodes / sizeof kCodes[0];
// Ties the table to the op decoding in LLVMFuzzerTestOneInput, where ops 18 to 21 are the extra
// actions. A nineteenth code would collide with op 18 unless those numbers move, and this check
// stops the build first.
static_assert(kCodeCount == 18);

// Override picks one by byte % 3 and appends it to SOFTWARE\ZEP\TOLMAR.
constexpr const char* kSubkeys[] = {"HWMON", "WDT", "DIO"};
// Every value name the driver reads, but the numbered ones.
constexpr const char* kValueNames[] = {
    "SuperIO",         "DeviceType",
    "GPIOGroup",       "GPIOOutGroup",
    "InBits",          "OutBits",
    "Start",           "Stop",
    "Timeout",         "Reset",
    "StopBeforeReset", "IOBaseIn",
    "IOBaseOut",       "InMask",
    "OutMask",         "IOBaseIn2",
    "IOBaseOut2",      "InMask2",
    "OutMask2",        "CDPort",
    "CDOutPort",       "CDInMask",
    "CDOutMask",       "CDIsOutInvert",
    "CDIsInInvert",    "UseSpecificSetting",
    "SpecificMaskIo",  "SpecificDataIo",
};
// 28 names. A name byte below 28 indexes kValueNames; bytes 28 to 255 build a numbered name from
// kNumberedNames instead.
constexpr size_t kValueNameCount = sizeof kValueNames / sizeof kValueNames[0];
// Chosen by name byte % 4, with the next input byte as the number. Name byte 30 and next byte 7
// give 30 % 4 = 2, "OutAddr7".
constexpr const char* kNumberedNames[] = {"InAddr", "InMask", "OutAddr", "OutMask"};

// Paths the driver passes may start with this prefix. Find strips it when the folded head of the
// path equals it, so the rest can be looked up among the hive's own paths.
constexpr const char* kMachinePrefix = "\\REGISTRY\\MACHINE";

// The driver's registry reads over a hive in memory, as they are over the store.
class ImageRegistry : public kernel::KernelRegistry {
  public:
    // A per-run copy of the board's cached profile plus the overrides; changing it never touches
    // Profile's cache.
    RegistryImage image;
    // Every read method checks this first, so when options bit 0 is set the driver gets a failure
    // from every read, whatever the image holds.
    bool unreadable = false;

    bool ReadDword(const char* keyPath, const char* valueName, uint32_t* value) override {
        const RegKeyNode* key = Find(keyPath);
        return !unreadable && key != nullptr && key->ReadDword(valueName, value);
    }
    // Copies the text and its terminating zero only when both fit: a 5-character text needs size
    // of at least 6. Otherwise it returns false and leaves buffer untouched.
    bool ReadString(const char* keyPath, const char* valueName, char* buffer,
                    uint32_t size) override {
        const RegKeyNode* key = Find(keyPath);
        if (unreadable || key == nullptr || key->FindValue(valueName) == nullptr) {
            return false;
        }
        const std::string text = key->ReadText(valueName);
        if (text.size() + 1 > size) {
            return false;
        }
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return true;
    }
    // A missing key and a missing value both give kStatusObjectNameNotFound; only the unreadable
    // flag gives kStatusUnsuccessful.
    win::NtStatus QueryValue(const char* keyPath, const char* valueName, uint32_t* type,
                             uint32_t* dword) override {
        if (unreadable) {
            return win::kStatusUnsuccessful;
        }
        const RegKeyNode* key = Find(keyPath);
        const RegValue* value = key == nullptr ? nullptr : key->FindValue(valueName);
        if (value == nullptr) {
            return win::kStatusObjectNameNotFound;
        }
        *type = value->type;
        *dword = 0;
        // dword was zeroed just above, so a string or any other non-DWORD type reports 0 alongside
        // its real type.
        if (value->type == win::kRegDword) {
            key->ReadDword(value->name, dword);
        }
        return win::kStatusSuccess;
    }

  private:
    // Strips the machine prefix, normalises the remainder, then looks it up. A path that fails to
    // normalise returns nullptr, which every caller treats as a missing key.
    const RegKeyNode* Find(const char* keyPath) const {
        std::string path = keyPath;
        const size_t prefix = std::strlen(kMachinePrefix);
        if (platform::linux_backend::FoldCase(path.substr(0, prefix)) == kMachinePrefix) {
            path.erase(0, prefix);
        }
        std::string normalised;
        if (!platform::linux_backend::NormaliseKeyPath(path.c_str(), &normalised)) {
            return nullptr;
        }
        return image.Find(normalised);
    }
};

// Each board's TOLMAR profile as Quendal imports it.
const RegistryImage& Profile(size_t board) {
    // Each profile is parsed once per process and kept across runs; callers copy the returned
    // image before changing it.
    static RegistryImage images[kBoardCount];
    static bool parsed[kBoardCount] = {};
    if (!parsed[board]) {
        std::string error;
        if (!platform::linux_backend::ParseRegistryText(
                fuzzing::ReadSourceFile(kBoards[board].tolmarProfile), &images[board], &error)) {
            Finding(std::string(kBoards[board].tolmarProfile) + ": " + error);
        }
        // Set whether or not the parse succeeded, so a broken profile file is read and reported
        // once per board, not on every run.
        parsed[board] = true;
    }
    return images[board];
}

// Consumes, in order, a subkey byte, a name byte, a number byte only for names 28 and up, a kind
// byte and a dword: 8 or 9 bytes. The dword is taken even for kinds that ignore it, so later
// fields keep their place.
void Override(RegistryImage& image, fuzzing::Input& input) {
    const std::string key = std::string("SOFTWARE\\ZEP\\TOLMAR\\") + kSubkeys[input.Byte() % 3];
    const uint8_t which = input.Byte();
    std::string name;
    if (which < kValueNameCount) {
        name = kValueNames[which];
    } else {
        name = std::string(kNumberedNames[which % 4]) + std::to_string(input.Byte());
    }
    const uint8_t kind = input.Byte() % 4;
    const uint32_t number = input.Dword();
    // Create runs before the switch, so a deletion (kind 2) still leaves the subkey existing.
    RegKeyNode& node = image.Create(key);
    RegValue value;
    value.name = name;
    switch (kind) {
        case 0:
            value.type = win::kRegDword;
            // Little-endian: number 0x12345678 is stored as {0x78, 0x56, 0x34, 0x12}.
            value.data = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                          static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
            break;
        case 1:
            value.type = win::kRegSz;
            // Kind 1 always stores the text "1", a string where the driver may read a number.
            value.data = {'1', 0};
            break;
        case 2:
            node.DeleteValue(name);
            return;
        default:
            value.type = win::kRegDword;  // too short to be one
            // Keeps only the low two bytes: 0x12345678 becomes {0x78, 0x56}.
            value.data = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)};
            break;
    }
    node.SetValue(value);
}

// Writes one fault set into the state of every chip model, not just the loaded board's. Bit 1
// consumes one more byte as the access count; -1 means no stall.
void SetFaults(sim::Board& board, uint8_t bits, fuzzing::Input& input) {
    sim::SioFaults faults;
    faults.absent = (bits & 1) != 0;
    faults.accessesBeforeStall = (bits & 2) != 0 ? input.Byte() : -1;
    // The object Hold returns lives to the end of the function, spanning all six writes below.
    const auto hold = board.Hold();
    sim::SuperIoStates& chips = board.SuperIo();
    chips.it87.sio.faults = faults;
    chips.w83627.sio.faults = faults;
    chips.f81216.sio.faults = faults;
    chips.sch3114.sio.faults = faults;
    chips.f81865.sio.faults = faults;
    chips.ports.faults = faults;
}

// Both lengths are one byte, 0 to 255. The resize makes the buffer exactly inputLength long even
// when the input ran out before that many bytes.
void Request(sarnok::Tolmar& device, fuzzing::DriverHost& host, uint32_t code,
             fuzzing::Input& input) {
    const uint8_t inputLength = input.Byte();
    const uint8_t outputLength = input.Byte();
    std::vector<uint8_t> in = input.Bytes(inputLength);
    in.resize(inputLength);
    fuzzing::Send(device, code, in, outputLength);
    if (host.lock.Held()) {
        Finding("the request lock is still held after the request");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Input input(data, size);
    const size_t which = input.Byte() % kBoardCount;
    testing_support::VirtualClock clock;
    std::string error;
    const std::unique_ptr<sim::Board> board =
        sim::Board::Load(fuzzing::SourcePath(kBoards[which].description), "", clock, &error);
    if (board == nullptr) {
        Finding("a shipped board does not load: " + error);
    }
    ImageRegistry registry;
    registry.image = Profile(which);
    const uint8_t options = input.Byte();
    // 0 to 31 overrides, each applied to the copied profile before the driver is built.
    const uint8_t overrides = input.Byte() % 32;
    for (uint8_t i = 0; i < overrides; ++i) {
        Override(registry.image, input);
    }
    // Set after the overrides, so they still shape the image, though with bit 0 set the driver
    // cannot read any of it.
    registry.unreadable = (options & 1) != 0;
    fuzzing::DriverHost host(board->Ports(), registry, clock);

    sarnok::Tolmar device(host);
    // Runs once, before any request.
    device.BindFamilies();
    while (!input.Empty()) {
        // Ops 0 to 17 are table codes and 18 to 20 the named actions; 21 is the only value left
        // for chip faults.
        const uint8_t op = input.Byte() % 22;
        if (op < kCodeCount) {
            Request(device, host, kCodes[op], input);
        } else if (op == 18) {
            Request(device, host, input.Dword(), input);
        } else if (op == 19) {
            fuzzing::OpenAndClose(device);
        } else if (op == 20) {
            clock.Advance(input.Word());
        } else {
            SetFaults(*board, input.Byte(), input);
        }
        // Cleared each turn so the clock's record of sleeps does not grow across a long input.
        clock.sleeps.clear();
    }
    return 0;
}
