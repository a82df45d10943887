#include "sim/board.h"

#ifndef _WIN32
#include <signal.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "platform/file_io.h"

namespace sim {

using nlohmann::json;

namespace {

// A description or state file that does not say what it should. The message names the file
// and the place in it.
struct BoardError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw BoardError(where + ": " + what);
}

// A board value the EC presents, by its key in the description's "ec.values".
struct BoardValue {
    const char* key;
    uint16_t high;  // register of bits 15-8, 0 for a one-byte value
    uint16_t low;   // register of bits 7-0
};

constexpr BoardValue kBoardValues[] = {
    {"cpuTemperature", 0, 0x0200},       // degrees Celsius
    {"systemTemperature", 0, 0x020E},    // degrees Celsius
    {"coreVoltageRaw", 0x0212, 0x0213},  // ADC counts, 341 per volt
    {"voltage3V3Raw", 0x021A, 0x021B},   // ADC counts of half the rail
    {"voltage5VRaw", 0x021C, 0x021D},    // ADC counts of half the rail
    {"voltage12VRaw", 0x021E, 0x021F},   // ADC counts of 10/43 of the rail
    {"batteryVoltage", 0x0025, 0x0024},  // millivolts
    {"cpuFanRpm", 0x0226, 0x0227},       // revolutions per minute
    {"systemFanRpm", 0x0228, 0x0229},    // revolutions per minute
};

// The I2C block length the EC reports when the description gives none.
constexpr uint32_t kDefaultI2cMaxBlockLength = 128;

const json* Member(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const json& Object(const json& value, const std::string& where) {
    if (!value.is_object()) {
        Fail(where, "expected an object");
    }
    return value;
}

// A number: a JSON integer, or a string in decimal or 0x-hexadecimal.
uint64_t Number(const json& value, const std::string& where, uint64_t max) {
    uint64_t n = 0;
    if (value.is_number_unsigned()) {
        n = value.get<uint64_t>();
    } else if (value.is_number_integer()) {
        Fail(where, "expected a number from 0 to " + std::to_string(max));
    } else if (value.is_string()) {
        const std::string text = value.get<std::string>();
        size_t used = 0;
        try {
            n = std::stoull(text, &used, 0);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != text.size() || text[0] == '-') {
            Fail(where, "\"" + text + "\" is not a number");
        }
    } else {
        Fail(where, "expected a number");
    }
    if (n > max) {
        Fail(where, std::to_string(n) + " is above " + std::to_string(max));
    }
    return n;
}

std::string Text(const json& value, const std::string& where) {
    if (!value.is_string()) {
        Fail(where, "expected a string");
    }
    return value.get<std::string>();
}

// Bytes: an array of numbers, or a string of hexadecimal digit pairs (spaces allowed).
std::vector<uint8_t> Bytes(const json& value, const std::string& where, size_t maxSize) {
    std::vector<uint8_t> bytes;
    if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
            bytes.push_back(static_cast<uint8_t>(
                Number(value[i], where + "[" + std::to_string(i) + "]", 0xFF)));
        }
    } else if (value.is_string()) {
        std::string digits;
        for (char c : value.get<std::string>()) {
            if (std::isxdigit(static_cast<unsigned char>(c))) {
                digits += c;
            } else if (!std::isspace(static_cast<unsigned char>(c))) {
                Fail(where, "expected hexadecimal digits");
            }
        }
        if (digits.size() % 2 != 0) {
            Fail(where, "odd number of hexadecimal digits");
        }
        for (size_t i = 0; i < digits.size(); i += 2) {
            bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
        }
    } else {
        Fail(where, "expected an array of bytes or a hexadecimal string");
    }
    if (bytes.size() > maxSize) {
        Fail(where, std::to_string(bytes.size()) + " bytes, at most " + std::to_string(maxSize));
    }
    return bytes;
}

std::string Hex(const uint8_t* data, size_t size) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", data[i]);
        text += pair;
    }
    return text;
}

std::string AddressKey(uint8_t address) {
    char key[8];
    std::snprintf(key, sizeof key, "0x%02x", address);
    return key;
}

json ParseFile(const std::string& path, const std::string& what) {
    std::string text;
    if (!fileio::ReadAll(path, &text)) {
        throw BoardError("cannot read " + what + " \"" + path + "\"");
    }
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        throw BoardError(what + " \"" + path + "\" is not valid JSON: " + e.what());
    }
}

// A pin's wiring; a loop names another pin of the same chip, below `pins`.
GpioWire Wire(const json& value, const std::string& where, uint64_t pins = 8) {
    GpioWire wire;
    if (value.is_string()) {
        const std::string kind = value.get<std::string>();
        if (kind == "high") {
            wire.kind = GpioWire::Kind::kHigh;
        } else if (kind == "low") {
            wire.kind = GpioWire::Kind::kLow;
        } else if (kind == "float") {
            wire.kind = GpioWire::Kind::kFloat;
        } else {
            Fail(where, "unknown wiring \"" + kind + "\"");
        }
        return wire;
    }
    if (value.is_object() && value.size() == 1 && value.contains("loop")) {
        wire.kind = GpioWire::Kind::kLoop;
        wire.source = static_cast<uint8_t>(Number(value["loop"], where + ".loop", pins - 1));
        return wire;
    }
    Fail(where, "expected \"high\", \"low\", \"float\" or {\"loop\": pin}");
}

std::vector<uint8_t> Levels(const json& value, const std::string& where) {
    std::vector<uint8_t> levels;
    if (value.is_array()) {
        levels = Bytes(value, where, 256);
    } else if (value.is_object()) {
        const json* min = Member(value, "min");
        const json* max = Member(value, "max");
        if (min == nullptr || max == nullptr) {
            Fail(where, "expected {\"min\": n, \"max\": n} or an array of levels");
        }
        const uint64_t first = Number(*min, where + ".min", 255);
        const uint64_t last = Number(*max, where + ".max", 255);
        const json* stepValue = Member(value, "step");
        const uint64_t step = stepValue ? Number(*stepValue, where + ".step", 255) : 1;
        if (first > last || step == 0) {
            Fail(where, "empty range of levels");
        }
        for (uint64_t level = first; level <= last; level += step) {
            levels.push_back(static_cast<uint8_t>(level));
        }
    } else {
        Fail(where, "expected {\"min\": n, \"max\": n} or an array of levels");
    }
    if (levels.empty()) {
        Fail(where, "no levels");
    }
    for (size_t i = 1; i < levels.size(); ++i) {
        if (levels[i] <= levels[i - 1]) {
            Fail(where, "levels must rise");
        }
    }
    return levels;
}

// The Super-I/O families a description may name ("superio"), with the chip ids each knows.
enum SuperIoFamily : uint32_t {
    kFamilyIt87,
    kFamilyW83627,
    kFamilyF81216,
    kFamilySch3114,
    kFamilyF81865,
    kFamilyPorts,
};

struct SuperIoKind {
    const char* name;
    SuperIoFamily family;
    uint16_t ids[9];
    size_t idCount;
};

constexpr SuperIoKind kSuperIoKinds[] = {
    {"it87", kFamilyIt87, {0x8712, 0x8718, 0x8783}, 3},
    {"w83627", kFamilyW83627, {0x52, 0x59, 0x82, 0x88, 0xA0, 0xA2, 0xB0, 0x60, 0x68}, 9},
    {"f81216", kFamilyF81216, {0x0208, 0x0216}, 2},
    {"sch3114", kFamilySch3114, {0x7C, 0x7D, 0x7F}, 3},
    {"f81865", kFamilyF81865, {0x0704, 0x1010}, 2},
    {"ports", kFamilyPorts, {}, 0},
};

constexpr uint8_t kF81216Keys[] = {0x77, 0xA0, 0x87, 0x67};

std::string HexNumber(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

}  // namespace

// Reads board descriptions and state files into a board.
class BoardLoader {
  public:
    BoardLoader(Board& board, const std::string& path) : board_(board), path_(path) {}

    // Returns the factory contents of the non-volatile state.
    EcNvState Describe(const json& root) {
        Object(root, path_);
        if (const json* name = Member(root, "name")) {
            board_.name_ = Text(*name, At("name"));
        }
        if (const json* strings = Member(root, "baseBoard")) {
            BaseBoardPart(Object(*strings, At("baseBoard")));
        }
        if (const json* display = Member(root, "display")) {
            DisplayPart(Object(*display, At("display")));
        }
        board_.firmware_.Preset(EcFirmware::kI2cMaxBlockLength, kDefaultI2cMaxBlockLength);
        EcNvState nv;
        if (const json* ec = Member(root, "ec")) {
            EcPart(Object(*ec, At("ec")), &nv);
        }
        if (const json* chips = Member(root, "superio")) {
            SuperIoPart(*chips);
            board_.hasEc_ = Member(root, "ec") != nullptr;
        }
        return nv;
    }

    void Restore(const json& state, EcNvState* nv) {
        Object(state, path_);
        if (const json* v = Member(state, "bootCounter")) {
            nv->bootCounter = static_cast<uint32_t>(Number(*v, At("bootCounter"), 0xFFFFFFFF));
        }
        if (const json* v = Member(state, "runningTimeSeconds")) {
            nv->runningTimeSeconds = Number(*v, At("runningTimeSeconds"), UINT64_MAX / 2);
        }
        if (const json* v = Member(state, "standardArea")) {
            Area(*v, At("standardArea"), &nv->standardArea);
        }
        if (const json* v = Member(state, "vendorArea")) {
            Area(*v, At("vendorArea"), &nv->vendorArea);
        }
        if (const json* eeproms = Member(state, "eeproms")) {
            Object(*eeproms, At("eeproms"));
            for (Board::PersistedEeprom& eeprom : board_.eeproms_) {
                if (const json* v = Member(*eeproms, AddressKey(eeprom.address).c_str())) {
                    const std::span<uint8_t> memory = eeprom.device->Contents();
                    const std::vector<uint8_t> bytes =
                        Bytes(*v, At("eeproms." + AddressKey(eeprom.address)), memory.size());
                    std::copy(bytes.begin(), bytes.end(), memory.begin());
                }
            }
        }
    }

  private:
    std::string At(const std::string& place) const { return path_ + ": " + place; }

    void BaseBoardPart(const json& strings) {
        struct Field {
            const char* key;
            std::string BaseBoardStrings::*text;
        };
        const Field fields[] = {{"manufacturer", &BaseBoardStrings::manufacturer},
                                {"product", &BaseBoardStrings::product},
                                {"serialNumber", &BaseBoardStrings::serialNumber},
                                {"version", &BaseBoardStrings::version}};
        for (const Field& field : fields) {
            if (const json* v = Member(strings, field.key)) {
                board_.baseBoard_.*field.text = Text(*v, At("baseBoard." + std::string(field.key)));
            }
        }
    }

    void DisplayPart(const json& display) {
        const json* levels = Member(display, "levels");
        if (levels == nullptr) {
            Fail(At("display"), "no \"levels\"");
        }
        Display& panel = board_.display_;
        panel.levels = Levels(*levels, At("display.levels"));
        DisplayState& state = panel.State();
        state.acLevel = panel.levels.back();
        if (const json* level = Member(display, "level")) {
            state.acLevel = SupportedLevel(*level, panel.levels, At("display.level"));
        }
        state.dcLevel = state.acLevel;
        if (const json* level = Member(display, "dcLevel")) {
            state.dcLevel = SupportedLevel(*level, panel.levels, At("display.dcLevel"));
        }
        if (const json* policy = Member(display, "policy")) {
            state.policy = static_cast<uint8_t>(Number(*policy, At("display.policy"), 3));
            if (state.policy == 0) {
                Fail(At("display.policy"), "expected 1 (AC), 2 (DC) or 3 (both)");
            }
        }
        board_.hasDisplay_ = true;
    }

    // A panel's level is one of its supported levels.
    static uint8_t SupportedLevel(const json& value, const std::vector<uint8_t>& levels,
                                  const std::string& where) {
        const auto level = static_cast<uint8_t>(Number(value, where, 255));
        if (std::find(levels.begin(), levels.end(), level) == levels.end()) {
            Fail(where, std::to_string(level) + " is not one of the supported levels");
        }
        return level;
    }

    void EcPart(const json& ec, EcNvState* nv) {
        EcFirmware& firmware = board_.firmware_;
        if (const json* mailbox = Member(ec, "mailbox")) {
            Object(*mailbox, At("ec.mailbox"));
            if (const json* v = Member(*mailbox, "inputBusyReads")) {
                board_.mailbox_.timing.inputBusyReads =
                    static_cast<uint32_t>(Number(*v, At("ec.mailbox.inputBusyReads"), 100000));
            }
            if (const json* v = Member(*mailbox, "outputDelayReads")) {
                board_.mailbox_.timing.outputDelayReads =
                    static_cast<uint32_t>(Number(*v, At("ec.mailbox.outputDelayReads"), 100000));
            }
        }
        if (const json* v = Member(ec, "bootCounter")) {
            nv->bootCounter = static_cast<uint32_t>(Number(*v, At("ec.bootCounter"), 0xFFFFFFFF));
        }
        if (const json* v = Member(ec, "runningTimeMinutes")) {
            nv->runningTimeSeconds = 60 * Number(*v, At("ec.runningTimeMinutes"), 0xFFFFFFFF);
        }
        if (const json* values = Member(ec, "values")) {
            Object(*values, At("ec.values"));
            for (const BoardValue& value : kBoardValues) {
                if (const json* v = Member(*values, value.key)) {
                    const std::string where = At("ec.values." + std::string(value.key));
                    const uint64_t n = Number(*v, where, value.high != 0 ? 0xFFFF : 0xFF);
                    firmware.Preset(value.low, static_cast<uint8_t>(n & 0xFF));
                    if (value.high != 0) {
                        firmware.Preset(value.high, static_cast<uint8_t>(n >> 8));
                    }
                }
            }
        }
        if (const json* registers = Member(ec, "registers")) {
            RegistersPart(Object(*registers, At("ec.registers")));
        }
        if (const json* gpio = Member(ec, "gpio")) {
            GpioPart(Object(*gpio, At("ec.gpio")));
        }
        if (const json* i2c = Member(ec, "i2c")) {
            I2cPart(Object(*i2c, At("ec.i2c")));
        }
        if (const json* storage = Member(ec, "storage")) {
            Object(*storage, At("ec.storage"));
            if (const json* v = Member(*storage, "commandMs")) {
                firmware.storageCommandMs =
                    static_cast<uint32_t>(Number(*v, At("ec.storage.commandMs"), 60000));
            }
            if (const json* v = Member(*storage, "standard")) {
                Area(*v, At("ec.storage.standard"), &nv->standardArea);
            }
            if (const json* v = Member(*storage, "vendor")) {
                Area(*v, At("ec.storage.vendor"), &nv->vendorArea);
            }
        }
    }

    // "0x0200": 45, or "0x0100": [1, 2, 3] for consecutive registers.
    void RegistersPart(const json& registers) {
        for (auto it = registers.begin(); it != registers.end(); ++it) {
            const std::string where = At("ec.registers." + it.key());
            const uint64_t first = Number(json(it.key()), where, EcFirmware::kRegisterSpace - 1);
            const std::vector<uint8_t> bytes =
                it->is_array()
                    ? Bytes(*it, where, EcFirmware::kRegisterSpace - first)
                    : std::vector<uint8_t>{static_cast<uint8_t>(Number(*it, where, 0xFF))};
            for (size_t i = 0; i < bytes.size(); ++i) {
                board_.firmware_.Preset(static_cast<uint16_t>(first + i), bytes[i]);
            }
        }
    }

    void GpioPart(const json& gpio) {
        EcFirmware& firmware = board_.firmware_;
        if (const json* v = Member(gpio, "direction")) {
            firmware.Preset(EcFirmware::kGpioDirection,
                            static_cast<uint8_t>(Number(*v, At("ec.gpio.direction"), 0xFF)));
        }
        if (const json* v = Member(gpio, "level")) {
            firmware.Preset(EcFirmware::kGpioLevel,
                            static_cast<uint8_t>(Number(*v, At("ec.gpio.level"), 0xFF)));
        }
        if (const json* wiring = Member(gpio, "wiring")) {
            if (!wiring->is_array() || wiring->size() > firmware.wiring.size()) {
                Fail(At("ec.gpio.wiring"), "expected an array of at most 8 pins");
            }
            for (size_t pin = 0; pin < wiring->size(); ++pin) {
                firmware.wiring[pin] =
                    Wire((*wiring)[pin], At("ec.gpio.wiring[" + std::to_string(pin) + "]"));
            }
        }
    }

    void I2cPart(const json& i2c) {
        EcFirmware& firmware = board_.firmware_;
        if (const json* v = Member(i2c, "maxBlockLength")) {
            firmware.Preset(EcFirmware::kI2cMaxBlockLength,
                            static_cast<uint8_t>(Number(*v, At("ec.i2c.maxBlockLength"), 0xFF)));
        }
        if (const json* v = Member(i2c, "transferMs")) {
            firmware.i2cTransferMs =
                static_cast<uint32_t>(Number(*v, At("ec.i2c.transferMs"), 60000));
        }
        const json* devices = Member(i2c, "devices");
        if (devices == nullptr) {
            return;
        }
        if (!devices->is_array()) {
            Fail(At("ec.i2c.devices"), "expected an array");
        }
        for (size_t i = 0; i < devices->size(); ++i) {
            DevicePart(Object((*devices)[i], At("ec.i2c.devices[" + std::to_string(i) + "]")),
                       "ec.i2c.devices[" + std::to_string(i) + "]");
        }
    }

    void DevicePart(const json& device, const std::string& place) {
        const json* type = Member(device, "type");
        const json* addressValue = Member(device, "address");
        if (type == nullptr || addressValue == nullptr) {
            Fail(At(place), "needs \"type\" and \"address\"");
        }
        const std::string kind = Text(*type, At(place + ".type"));
        const uint8_t address =
            static_cast<uint8_t>(Number(*addressValue, At(place + ".address"), 0x7F));
        if (board_.i2c_.Find(address) != nullptr) {
            Fail(At(place + ".address"), "two devices at " + AddressKey(address));
        }
        const size_t slot = board_.registerFiles_.size();
        if (slot >= BoardMemoryLayout::kMaxI2cDevices) {
            Fail(At(place), "at most " + std::to_string(BoardMemoryLayout::kMaxI2cDevices) +
                                " devices on the bus");
        }
        const json* sizeValue = Member(device, "size");
        std::unique_ptr<I2cRegisterFile> chip;
        if (kind == "eeprom") {
            const size_t size = sizeValue ? Number(*sizeValue, At(place + ".size"), 256) : 256;
            const json* pageValue = Member(device, "pageSize");
            const size_t page = pageValue ? Number(*pageValue, At(place + ".pageSize"), 256) : size;
            if (size == 0 || page == 0 || size % page != 0) {
                Fail(At(place), "the page size must divide the size");
            }
            auto eeprom = std::make_unique<I2cEeprom>(size, page);
            board_.eeproms_.push_back({address, eeprom.get()});
            chip = std::move(eeprom);
        } else if (kind == "clock") {
            const size_t size = sizeValue ? Number(*sizeValue, At(place + ".size"), 256) : 128;
            if (size == 0) {
                Fail(At(place + ".size"), "must not be 0");
            }
            chip = std::make_unique<I2cClockChip>(size);
        } else {
            Fail(At(place + ".type"), "unknown device \"" + kind + "\" (eeprom or clock)");
        }
        // From here on the chip keeps its memory in the board's.
        board_.memory_->Layout().i2cDevices[slot] = chip->State();
        chip->Bind(&board_.memory_->Layout().i2cDevices[slot]);
        board_.registerFiles_.push_back(chip.get());
        if (const json* contents = Member(device, "contents")) {
            const std::vector<uint8_t> bytes =
                Bytes(*contents, At(place + ".contents"), chip->Contents().size());
            std::copy(bytes.begin(), bytes.end(), chip->Contents().begin());
        }
        board_.i2c_.Attach(address, std::move(chip));
    }

    // "superio": an array of chips, at most one of each family.
    void SuperIoPart(const json& chips) {
        if (!chips.is_array()) {
            Fail(At("superio"), "expected an array of chips");
        }
        for (size_t i = 0; i < chips.size(); ++i) {
            const std::string place = "superio[" + std::to_string(i) + "]";
            ChipPart(Object(chips[i], At(place)), place);
        }
    }

    void ChipPart(const json& chip, const std::string& place) {
        const json* name = Member(chip, "chip");
        if (name == nullptr) {
            Fail(At(place), "needs \"chip\"");
        }
        const std::string text = Text(*name, At(place + ".chip"));
        const SuperIoKind* kind = nullptr;
        for (const SuperIoKind& k : kSuperIoKinds) {
            if (text == k.name) {
                kind = &k;
            }
        }
        if (kind == nullptr) {
            Fail(At(place + ".chip"),
                 "unknown chip \"" + text + "\" (it87, w83627, f81216, sch3114, f81865 or ports)");
        }
        const uint32_t bit = 1u << kind->family;
        if ((board_.superIoFamilies_ & bit) != 0) {
            Fail(At(place + ".chip"), "a second " + text + " chip (one of each family)");
        }
        board_.superIoFamilies_ |= bit;

        SuperIoStates& states = board_.memory_->Layout().superIo;
        if (kind->family == kFamilyPorts) {
            states.ports = MakePlainPortsState(PortsSetup(chip, place));
            PinsPart(chip, place, &states.ports.pins);
            return;
        }
        const uint16_t id = ChipId(chip, place, *kind);
        const uint16_t port = IndexPort(chip, place);
        switch (kind->family) {
            case kFamilyIt87: {
                It87Setup setup{.chipId = id, .indexPort = port};
                setup.version = Byte(chip, "version", place, setup.version);
                setup.monitorBase = Word(chip, "monitorBase", place, setup.monitorBase);
                states.it87 = MakeIt87State(setup);
                CommonParts(chip, place, &states.it87.sio, &states.it87.monitor, nullptr);
                break;
            }
            case kFamilyW83627: {
                W83627Setup setup{.chipId = static_cast<uint8_t>(id), .indexPort = port};
                setup.revision = Byte(chip, "revision", place, setup.revision);
                setup.monitorBase = Word(chip, "monitorBase", place, setup.monitorBase);
                if (const json* v = Member(chip, "gpioEnabled")) {
                    if (!v->is_boolean()) {
                        Fail(At(place + ".gpioEnabled"), "expected true or false");
                    }
                    setup.gpioEnabled = v->get<bool>();
                }
                states.w83627 = MakeW83627State(setup);
                CommonParts(chip, place, &states.w83627.sio, &states.w83627.monitor,
                            &states.w83627.pins);
                break;
            }
            case kFamilyF81216: {
                F81216Setup setup{.chipId = id, .indexPort = port};
                setup.key = Byte(chip, "key", place, setup.key);
                if (std::find(std::begin(kF81216Keys), std::end(kF81216Keys), setup.key) ==
                    std::end(kF81216Keys)) {
                    Fail(At(place + ".key"), "expected 0x77, 0xA0, 0x87 or 0x67");
                }
                states.f81216 = MakeF81216State(setup);
                CommonParts(chip, place, &states.f81216.sio, nullptr, nullptr);
                break;
            }
            case kFamilySch3114: {
                Sch3114Setup setup{.chipId = static_cast<uint8_t>(id), .indexPort = port};
                setup.runtimeBase = Word(chip, "runtimeBase", place, setup.runtimeBase);
                if (const json* v = Member(chip, "gpioInputs")) {
                    const std::vector<uint8_t> inputs =
                        Bytes(*v, At(place + ".gpioInputs"), Sch3114Chip::kGpioGroups);
                    std::copy(inputs.begin(), inputs.end(), setup.gpioInputs);
                }
                states.sch3114 = MakeSch3114State(setup);
                CommonParts(chip, place, &states.sch3114.sio, &states.sch3114.monitor,
                            &states.sch3114.pins);
                break;
            }
            case kFamilyF81865: {
                F81865Setup setup{.chipId = id, .indexPort = port};
                setup.monitorBase = Word(chip, "monitorBase", place, setup.monitorBase);
                states.f81865 = MakeF81865State(setup);
                CommonParts(chip, place, &states.f81865.sio, &states.f81865.monitor,
                            &states.f81865.pins);
                break;
            }
            case kFamilyPorts:
                break;
        }
    }

    uint8_t Byte(const json& chip, const char* key, const std::string& place, uint8_t fallback) {
        const json* v = Member(chip, key);
        return v ? static_cast<uint8_t>(Number(*v, At(place + "." + key), 0xFF)) : fallback;
    }
    uint16_t Word(const json& chip, const char* key, const std::string& place, uint16_t fallback) {
        const json* v = Member(chip, key);
        return v ? static_cast<uint16_t>(Number(*v, At(place + "." + key), 0xFFFF)) : fallback;
    }

    uint16_t ChipId(const json& chip, const std::string& place, const SuperIoKind& kind) {
        const json* v = Member(chip, "id");
        if (v == nullptr) {
            Fail(At(place), "needs the chip's \"id\"");
        }
        const auto id = static_cast<uint16_t>(Number(*v, At(place + ".id"), 0xFFFF));
        if (std::find(kind.ids, kind.ids + kind.idCount, id) == kind.ids + kind.idCount) {
            std::string known;
            for (size_t i = 0; i < kind.idCount; ++i) {
                known += (i == 0 ? "" : ", ") + HexNumber(kind.ids[i]);
            }
            Fail(At(place + ".id"), "no " + std::string(kind.name) + " chip has the id " +
                                        HexNumber(id) + " (" + known + ")");
        }
        return id;
    }

    uint16_t IndexPort(const json& chip, const std::string& place) {
        const uint16_t port = Word(chip, "port", place, sio::kFirstPair);
        if (port != sio::kFirstPair && port != sio::kSecondPair) {
            Fail(At(place + ".port"), "expected the index port 0x2E or 0x4E");
        }
        return port;
    }

    // Register presets ("config"), the monitoring block ("monitor", "fans") and the wiring of
    // the GPIO pins ("pins"), for a chip that has them.
    void CommonParts(const json& chip, const std::string& place, SioConfigSpace* config,
                     SioMonitor* monitor, SioPins* pins) {
        if (const json* presets = Member(chip, "config")) {
            ConfigPart(Object(*presets, At(place + ".config")), place + ".config", config);
        }
        const char* noMonitor[] = {"monitor", "fans"};
        for (const char* key : noMonitor) {
            if (monitor == nullptr && Member(chip, key) != nullptr) {
                Fail(At(place + "." + key), "this chip has no monitoring block");
            }
        }
        if (const json* registers = Member(chip, "monitor")) {
            MonitorPart(Object(*registers, At(place + ".monitor")), place + ".monitor", monitor);
        }
        if (const json* fans = Member(chip, "fans")) {
            const std::string where = At(place + ".fans");
            if (!fans->is_array() || fans->size() > SioMonitor::kFans) {
                Fail(where, "expected an array of at most 5 speeds (rpm)");
            }
            for (size_t f = 0; f < fans->size(); ++f) {
                monitor->fanFullRpm[f] = static_cast<uint16_t>(
                    Number((*fans)[f], where + "[" + std::to_string(f) + "]", 0xFFFF));
            }
        }
        if (pins == nullptr && Member(chip, "pins") != nullptr) {
            Fail(At(place + ".pins"), "this chip has no GPIO pins");
        }
        if (pins != nullptr) {
            PinsPart(chip, place, pins);
        }
    }

    // "config": {"global": {"0x2D": 0}, "0x0B": {"0x40": 1}}: registers of the global set and
    // of logical devices, as the board's firmware left them.
    void ConfigPart(const json& presets, const std::string& place, SioConfigSpace* config) {
        for (auto it = presets.begin(); it != presets.end(); ++it) {
            const std::string where = place + "." + it.key();
            const bool global = it.key() == "global";
            const uint8_t ldn = global ? 0
                                       : static_cast<uint8_t>(Number(json(it.key()), At(where),
                                                                     SioConfigSpace::kDevices - 1));
            const json& registers = Object(*it, At(where));
            for (auto r = registers.begin(); r != registers.end(); ++r) {
                const std::string at = At(where + "." + r.key());
                const uint64_t reg = Number(json(r.key()), at, 0xFF);
                if (global ? reg >= SioConfigSpace::kGlobalRegs
                           : reg < SioConfigSpace::kGlobalRegs) {
                    Fail(at, global ? "a global register is below 0x30"
                                    : "a logical device's register is 0x30 or above");
                }
                if (reg == sio::kRegChipIdHigh || reg == sio::kRegChipIdLow) {
                    Fail(at, "the identification comes from \"id\"");
                }
                PresetRegister(*config, ldn, static_cast<uint8_t>(reg),
                               static_cast<uint8_t>(Number(*r, at, 0xFF)));
            }
        }
    }

    // "monitor": {"0x20": [200, 188], "5:0x50": 12}: monitoring registers (bank 0, or the bank
    // before the colon), one value or consecutive ones.
    void MonitorPart(const json& registers, const std::string& place, SioMonitor* monitor) {
        for (auto it = registers.begin(); it != registers.end(); ++it) {
            const std::string at = At(place + "." + it.key());
            const size_t colon = it.key().find(':');
            const uint64_t bank =
                colon == std::string::npos
                    ? 0
                    : Number(json(it.key().substr(0, colon)), at, SioMonitor::kBanks - 1);
            const uint64_t first = Number(
                json(colon == std::string::npos ? it.key() : it.key().substr(colon + 1)), at, 0xFF);
            const std::vector<uint8_t> bytes =
                it->is_array() ? Bytes(*it, at, 0x100 - first)
                               : std::vector<uint8_t>{static_cast<uint8_t>(Number(*it, at, 0xFF))};
            std::copy(bytes.begin(), bytes.end(), monitor->regs[bank] + first);
        }
    }

    // "pins": {"0": ["high", {"loop": 8}, ...]}: the wiring of each GPIO port's pins.
    void PinsPart(const json& chip, const std::string& place, SioPins* pins) {
        const json* wiring = Member(chip, "pins");
        if (wiring == nullptr) {
            return;
        }
        Object(*wiring, At(place + ".pins"));
        for (auto it = wiring->begin(); it != wiring->end(); ++it) {
            const std::string where = place + ".pins." + it.key();
            const uint64_t port = Number(json(it.key()), At(where), SioPins::kPorts - 1);
            if (!it->is_array() || it->size() > 8) {
                Fail(At(where), "expected an array of at most 8 pins");
            }
            for (size_t bit = 0; bit < it->size(); ++bit) {
                pins->wiring[port * 8 + bit] = Wire(
                    (*it)[bit], At(where + "[" + std::to_string(bit) + "]"), SioPins::kPorts * 8);
            }
        }
    }

    // Register-defined ports: "watchdog": {"timeout", "start", "stop", "trigger"} and "dio":
    // [{"port", "inputs" | "directionPort"}].
    PlainPortsSetup PortsSetup(const json& chip, const std::string& place) {
        PlainPortsSetup setup;
        if (const json* watchdog = Member(chip, "watchdog")) {
            const std::string where = place + ".watchdog";
            Object(*watchdog, At(where));
            setup.timeoutPort = Word(*watchdog, "timeout", where, 0);
            setup.startPort = Word(*watchdog, "start", where, 0);
            setup.stopPort = Word(*watchdog, "stop", where, 0);
            setup.triggerPort = Word(*watchdog, "trigger", where, 0);
        }
        if (const json* dio = Member(chip, "dio")) {
            const std::string where = At(place + ".dio");
            if (!dio->is_array() || dio->size() > PlainPortsSetup::kDioPorts) {
                Fail(where, "expected an array of at most 8 ports");
            }
            for (size_t i = 0; i < dio->size(); ++i) {
                const std::string at = place + ".dio[" + std::to_string(i) + "]";
                const json& port = Object((*dio)[i], At(at));
                setup.dio[i].port = Word(port, "port", at, 0);
                setup.dio[i].inputs = Byte(port, "inputs", at, 0);
                setup.dio[i].directionPort = Word(port, "directionPort", at, 0);
                if (setup.dio[i].port == 0) {
                    Fail(At(at), "needs its \"port\"");
                }
            }
        }
        return setup;
    }

    void Area(const json& value, const std::string& where,
              std::array<uint8_t, EcNvState::kAreaSize>* area) {
        const std::vector<uint8_t> bytes = Bytes(value, where, area->size());
        area->fill(0);
        std::copy(bytes.begin(), bytes.end(), area->begin());
    }

    Board& board_;
    std::string path_;
};

namespace {

// The highest supported level not above the one asked for (the lowest if all are above).
bool Snap(const std::vector<uint8_t>& levels, uint8_t wanted, uint8_t* level) {
    if (levels.empty() || wanted > levels.back()) {
        return false;
    }
    *level = levels.front();
    for (uint8_t l : levels) {
        if (l <= wanted) {
            *level = l;
        }
    }
    return true;
}

}  // namespace

bool Display::Set(uint8_t setPolicy, uint8_t ac, uint8_t dc) {
    const bool setAc = setPolicy == kPolicyAc || setPolicy == kPolicyBoth;
    const bool setDc = setPolicy == kPolicyDc || setPolicy == kPolicyBoth;
    uint8_t newAc = s_->acLevel;
    uint8_t newDc = s_->dcLevel;
    if ((!setAc && !setDc) || (setAc && !Snap(levels, ac, &newAc)) ||
        (setDc && !Snap(levels, dc, &newDc))) {
        return false;
    }
    s_->acLevel = newAc;
    s_->dcLevel = newDc;
    return true;
}

Board::Board(platform::Clock& clock)
    : memory_(std::make_unique<BoardMemory>()),
      clock_(clock, *this),
      firmware_(clock_, i2c_),
      mailbox_(firmware_) {
    BindChips();
}

Board::~Board() {
    if (!loaded_ || memory_->Shared()) {
        // A board that did not load has nothing of its own to save (its state file may be
        // what it could not read); a shared one runs on for the other processes.
        return;
    }
    PowerOff();
}

void Board::PowerOff() {
    std::lock_guard<BoardMemory> guard(*memory_);
    firmware_.BringUpToTime();  // what is due by now is done before the power goes
    WriteState([](json&) {});
}

void Board::BindChips() {
    BoardMemoryLayout& layout = memory_->Layout();
    firmware_.Bind(&layout.ec);
    mailbox_.Bind(&layout.mailbox);
    display_.Bind(&layout.display);
    for (size_t i = 0; i < registerFiles_.size(); ++i) {
        registerFiles_[i]->Bind(&layout.i2cDevices[i]);
    }
    // The chips are views over their states: made anew over the memory now in use.
    bringUpToTime_.clear();
    chips_.clear();
    SuperIoStates& states = layout.superIo;
    const auto has = [this](SuperIoFamily family) {
        return (superIoFamilies_ & (1u << family)) != 0;
    };
    const ResetLine reset = [this] { firmware_.BoardReset(); };
    if (has(kFamilyIt87)) {
        AddChip(std::make_unique<It87Chip>(states.it87, clock_, reset));
    }
    if (has(kFamilyW83627)) {
        AddChip(std::make_unique<W83627Chip>(states.w83627, clock_, reset));
    }
    if (has(kFamilyF81216)) {
        AddChip(std::make_unique<F81216Chip>(states.f81216, clock_, reset));
    }
    if (has(kFamilySch3114)) {
        AddChip(std::make_unique<Sch3114Chip>(states.sch3114, clock_, reset));
    }
    if (has(kFamilyF81865)) {
        AddChip(std::make_unique<F81865Chip>(states.f81865, clock_, reset));
    }
    if (has(kFamilyPorts)) {
        AddChip(std::make_unique<PlainPortsChip>(states.ports, clock_, reset));
    }
}

template <class Chip>
void Board::AddChip(std::unique_ptr<Chip> chip) {
    chip->Attach(ports_);
    Chip* view = chip.get();
    bringUpToTime_.push_back([view] { view->BringUpToTime(); });
    chips_.push_back(std::move(chip));
}

void Board::BringUpToTime() {
    for (const std::function<void()>& bring : bringUpToTime_) {
        bring();
    }
}

void Board::Settle() {
    std::lock_guard<BoardMemory> guard(*memory_);
    BringUpToTime();
    firmware_.BringUpToTime();
}

// A request takes microseconds: its accesses all happen at the time it began, which spares a
// clock read at every port access.
uint64_t Board::BoardClock::NowMs() {
    BoardMemoryLayout& layout = board_.memory_->Layout();
    if (!board_.InRequest()) {
        layout.lastNowMs = std::max(layout.lastNowMs, clock_.NowMs());
    }
    return layout.lastNowMs;
}

void Board::BeginRequest() {
    memory_->lock();
    clock_.NowMs();  // the request's time
    requestThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    BringUpToTime();
}

void Board::EndRequest() {
    requestThread_.store(std::thread::id(), std::memory_order_relaxed);
    memory_->unlock();
}

pthread_mutex_t* Board::RequestLock(const std::string& service) {
    std::lock_guard<BoardMemory> guard(*memory_);
    return memory_->RequestLock(service);
}

// A chip's watchdog resets the board when its time is up, whichever port the host uses next:
// a request brought the chips up to time when it began, a lone access does so itself.
uint8_t Board::LockedPorts::InByte(uint16_t port) {
    if (board_.InRequest()) {
        ++board_.memory_->Layout().portAccesses;
        return board_.ports_.InByte(port);
    }
    std::lock_guard<BoardMemory> guard(*board_.memory_);
    board_.BringUpToTime();
    ++board_.memory_->Layout().portAccesses;
    return board_.ports_.InByte(port);
}

void Board::LockedPorts::OutByte(uint16_t port, uint8_t value) {
    if (board_.InRequest()) {
        ++board_.memory_->Layout().portAccesses;
        board_.ports_.OutByte(port, value);
        return;
    }
    std::lock_guard<BoardMemory> guard(*board_.memory_);
    board_.BringUpToTime();
    ++board_.memory_->Layout().portAccesses;
    board_.ports_.OutByte(port, value);
}

namespace {

// FNV-1a: tells one description's board memory from another's.
uint64_t Fingerprint(const std::string& text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash = (hash ^ c) * 0x100000001b3ull;
    }
    return hash;
}

}  // namespace

std::unique_ptr<Board> Board::Load(const std::string& descriptionPath, const std::string& statePath,
                                   platform::Clock& clock, std::string* error,
                                   const std::string& memoryPath) {
    std::string scratch;
    if (error == nullptr) {
        error = &scratch;
    }
    try {
        std::unique_ptr<Board> board(new Board(clock));
        std::string text;
        if (!fileio::ReadAll(descriptionPath, &text)) {
            throw BoardError("cannot read board description \"" + descriptionPath + "\"");
        }
        const json description = ParseFile(descriptionPath, "board description");
        EcNvState nv = BoardLoader(*board, descriptionPath).Describe(description);
        board->statePath_ = statePath;
        if (!statePath.empty()) {
            board->RemoveStaleTemporaries();
        }
        if (!statePath.empty() && std::filesystem::exists(statePath)) {
            const json state = ParseFile(statePath, "board state file");
            BoardLoader(*board, statePath).Restore(state, &nv);
        }
        for (PersistedEeprom& eeprom : board->eeproms_) {
            eeprom.device->onCommit = [b = board.get(), a = eeprom.address] { b->SaveEeprom(a); };
        }
        board->firmware_.PowerOn(nv);
        board->firmware_.onNvChange = [b = board.get()](NvPart part) { b->SaveNv(part); };
        // The EC asks at every status read while a commit waits to be taken: the answer is
        // looked up once per millisecond of board time.
        board->firmware_.nvWritable = [b = board.get(), askedAtMs = ~uint64_t{0},
                                       writable = true]() mutable {
            const uint64_t now = b->clock_.NowMs();
            if (now != askedAtMs) {
                std::string why;
                writable = b->StateWritable(&why);
                askedAtMs = now;
            }
            return writable;
        };
        if (board->hasEc_) {
            board->mailbox_.AttachTo(board->ports_);
        }
        board->BindChips();
        if (board->ports_.Conflict() >= 0) {
            throw BoardError(descriptionPath + ": superio: two devices claim port " +
                             HexNumber(static_cast<uint32_t>(board->ports_.Conflict())));
        }
        if (!memoryPath.empty()) {
            BoardMemoryLayout& powerOn = board->memory_->Layout();
            powerOn.magic = BoardMemoryLayout::kMagic;
            powerOn.version = BoardMemoryLayout::kVersion;
            powerOn.descriptionHash = Fingerprint(text);
            std::unique_ptr<BoardMemory> shared = BoardMemory::Map(memoryPath, powerOn, error);
            if (shared == nullptr) {
                return nullptr;
            }
            board->memory_ = std::move(shared);
            board->BindChips();
        }
        board->loaded_ = true;
        return board;
    } catch (const BoardError& e) {
        *error = e.what();
    } catch (const std::exception& e) {
        *error = "board description \"" + descriptionPath + "\": " + e.what();
    }
    return nullptr;
}

kernel::PortIo& Board::Ports() {
    return lockedPorts_;
}

PortSpace& Board::Bus() {
    return ports_;
}

const BaseBoardStrings& Board::BaseBoard() const {
    return baseBoard_;
}

Display* Board::display() {
    return hasDisplay_ ? &display_ : nullptr;
}

void Board::SaveNv(NvPart part) {
    const EcNvState& nv = firmware_.State().nv;
    WriteState([&](json& state) {
        switch (part) {
            case NvPart::kBootCounter:
                state["bootCounter"] = nv.bootCounter;
                break;
            case NvPart::kStandardArea:
                state["standardArea"] = Hex(nv.standardArea.data(), nv.standardArea.size());
                break;
            case NvPart::kVendorArea:
                state["vendorArea"] = Hex(nv.vendorArea.data(), nv.vendorArea.size());
                break;
        }
    });
}

void Board::SaveEeprom(uint8_t address) {
    for (const PersistedEeprom& eeprom : eeproms_) {
        if (eeprom.address == address) {
            const std::span<const uint8_t> contents = std::as_const(*eeprom.device).Contents();
            WriteState([&](json& state) {
                if (!state["eeproms"].is_object()) {
                    state["eeproms"] = json::object();
                }
                state["eeproms"][AddressKey(address)] = Hex(contents.data(), contents.size());
            });
        }
    }
}

namespace {

std::string StateReason(const std::string& statePath, const char* what, int error) {
    return "board state file \"" + statePath + "\": " + fileio::Describe(what, statePath, error);
}

#ifdef _WIN32
// The Windows test build of the drivers keeps the board in its one process: a temporary file
// of another process is left alone.
bool ProcessAlive(long) {
    return true;
}
#else
bool ProcessAlive(long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
#endif

}  // namespace

// Everything the board keeps across power cycles, as the state file holds it.
void Board::PutAllState(json& state) {
    const EcNvState& nv = firmware_.State().nv;
    state["bootCounter"] = nv.bootCounter;
    state["standardArea"] = Hex(nv.standardArea.data(), nv.standardArea.size());
    state["vendorArea"] = Hex(nv.vendorArea.data(), nv.vendorArea.size());
    for (const PersistedEeprom& eeprom : eeproms_) {
        const std::span<const uint8_t> contents = std::as_const(*eeprom.device).Contents();
        state["eeproms"][AddressKey(eeprom.address)] = Hex(contents.data(), contents.size());
    }
}

// Only what changed is written, over what the file holds now, so that a board made afresh
// from the same file (another description's memory, a test's second board) keeps the other
// fields; a file that no longer reads as a state is written whole from this board. The caller
// holds the board's lock, which serialises the writers of every process. The file is replaced
// atomically, never through a symbolic link.
bool Board::WriteState(const std::function<void(json&)>& change) {
    if (statePath_.empty()) {
        return true;
    }
    json state = json::object();
    std::string text;
    if (fileio::ReadAll(statePath_, &text)) {
        state = json::parse(text, nullptr, false);
    }
    if (!state.is_object()) {
        state = json::object();
        PutAllState(state);
    }
    change(state);
    state["runningTimeSeconds"] = firmware_.RunningTimeSeconds();

    const std::filesystem::path path(statePath_);
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    if (fileio::ReplaceAtomically(statePath_, state.dump(2) + "\n")) {
        return true;
    }
    stateError_ = StateReason(statePath_, "replace", errno);
    if (onStateError) {
        onStateError(stateError_);
    }
    return false;
}

// What a save needs: a new file in the state file's folder, and no link in the file's place.
bool Board::StateWritable(std::string* why) {
    if (statePath_.empty()) {
        return true;
    }
    const std::filesystem::path path(statePath_);
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    if (!fileio::CanReplace(statePath_)) {
        *why = StateReason(statePath_, "write", errno);
        return false;
    }
    return true;
}

// A process killed in the middle of a save leaves its new file behind; nobody else will
// finish it.
void Board::RemoveStaleTemporaries() const {
    const std::filesystem::path path(statePath_);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const long pid = fileio::TemporaryOwner(statePath_, entry.path().filename().string());
        if (pid != 0 && !ProcessAlive(pid)) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

}  // namespace sim
