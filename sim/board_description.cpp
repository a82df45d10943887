/*
 * Turns a parsed JSON board description into a BoardDescription. DescribeBoard makes one
 * DescriptionReader for the file path, and its Describe reads the optional top-level members name,
 * baseBoard, display, ec and superio in that order into the single BoardDescription d_, which it
 * returns. Every value goes through shared helpers (Member, Number, Bytes, Text, Object) that take
 * a location string built by At, so an error names both the file and a JSON path such as
 * "ec.i2c.devices[2].address". EC contents become an ordered list of address/value presets. Each
 * Super I/O chip is matched by name against kSuperIoKinds and handed, through a member-function
 * pointer, to the reader for its family.
 */
#include "sim/board_description.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>

#include "sim/board_json.h"

namespace sim {

using nlohmann::json;

namespace {

// A board value the EC presents, by its key in the description's "ec.values".
struct BoardValue {
    // Each entry maps a key of "ec.values" to the EC register or registers that hold it.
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
        // Number's third argument is the largest accepted value, so the source ends up between 0
        // and pins - 1 and fits the uint8_t.
        wire.source = static_cast<uint8_t>(Number(value["loop"], where + ".loop", pins - 1));
        return wire;
    }
    Fail(where, "expected \"high\", \"low\", \"float\" or {\"loop\": pin}");
}

// Accepts either an explicit array of up to 256 byte levels or a {min, max, step} range. Both
// forms must yield a non-empty, strictly rising list; the range {"min": 10, "max": 100, "step":
// 30} gives 10, 40, 70, 100.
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
        // A zero step would never advance the loop below. min above max would give no levels.
        if (first > last || step == 0) {
            Fail(where, "empty range of levels");
        }
        // level is 64-bit and never starts above 255, so adding a step of at most 255 cannot wrap
        // before the loop test stops it.
        for (uint64_t level = first; level <= last; level += step) {
            levels.push_back(static_cast<uint8_t>(level));
        }
    } else {
        Fail(where, "expected {\"min\": n, \"max\": n} or an array of levels");
    }
    if (levels.empty()) {
        Fail(where, "no levels");
    }
    // Ranges always rise already. This check matters for arrays, where [5, 5] or [9, 3] is
    // rejected.
    for (size_t i = 1; i < levels.size(); ++i) {
        if (levels[i] <= levels[i - 1]) {
            Fail(where, "levels must rise");
        }
    }
    return levels;
}

// Declared ahead so that SuperIoKind can hold a pointer to one of its member functions.
class DescriptionReader;

// ids has room for the longest list in kSuperIoKinds (nine w83627 ids); idCount says how many
// leading entries are used, and 0 marks a kind with no identification.
struct SuperIoKind {
    const char* name;
    SuperIoFamily family;
    uint16_t ids[9];
    size_t idCount;
    void (DescriptionReader::*part)(const json& chip, const std::string& place, uint16_t id,
                                    uint16_t port);
};

constexpr uint8_t kF81216Keys[] = {0x77, 0xA0, 0x87, 0x67};

// Reads a board description into its value.
class DescriptionReader {
  public:
    // The path is kept only to prefix error locations through At.
    explicit DescriptionReader(const std::string& path) : path_(path) {}

    // Object checks that the root is a JSON object before any Member lookup. The I2C block-length
    // default is pushed before the ec part, so an explicit maxBlockLength or a register entry at
    // that address comes later in the preset list.
    BoardDescription Describe(const json& root) {
        Object(root, path_);
        if (const json* name = Member(root, "name")) {
            d_.name = Text(*name, At("name"));
        }
        if (const json* strings = Member(root, "baseBoard")) {
            BaseBoardPart(Object(*strings, At("baseBoard")));
        }
        if (const json* display = Member(root, "display")) {
            DisplayPart(Object(*display, At("display")));
        }
        Preset(EcFirmware::kI2cMaxBlockLength, kDefaultI2cMaxBlockLength);
        if (const json* ec = Member(root, "ec")) {
            EcPart(Object(*ec, At("ec")), &d_.nv);
        }
        if (const json* chips = Member(root, "superio")) {
            SuperIoPart(*chips);
            d_.hasEc = Member(root, "ec") != nullptr;
        }
        return d_;
    }

  private:
    // Joins the file path and a JSON path, giving every error the form "path:
    // ec.values.cpuFanRpm".
    std::string At(const std::string& place) const { return path_ + ": " + place; }

    // Presets are appended in reading order; the same address may appear more than once.
    void Preset(uint16_t address, uint8_t value) { d_.ecPresets.push_back({address, value}); }

    // The table of member pointers lets one loop read all four optional strings into their own
    // fields of d_.baseBoard. Keys that are absent leave their field as it was.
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
                d_.baseBoard.*field.text = Text(*v, At("baseBoard." + std::string(field.key)));
            }
        }
    }

    // "levels" is required once "display" is present. Both the AC and DC levels must be among the
    // supported levels.
    void DisplayPart(const json& display) {
        const json* levels = Member(display, "levels");
        if (levels == nullptr) {
            Fail(At("display"), "no \"levels\"");
        }
        d_.displayLevels = Levels(*levels, At("display.levels"));
        DisplayState& state = d_.display;
        // Without "level" the AC level is the highest supported one, because the list rises.
        state.acLevel = d_.displayLevels.back();
        if (const json* level = Member(display, "level")) {
            state.acLevel = SupportedLevel(*level, d_.displayLevels, At("display.level"));
        }
        // dcLevel follows the AC level unless it is given separately.
        state.dcLevel = state.acLevel;
        if (const json* level = Member(display, "dcLevel")) {
            state.dcLevel = SupportedLevel(*level, d_.displayLevels, At("display.dcLevel"));
        }
        if (const json* policy = Member(display, "policy")) {
            // policy is limited to 0 to 3, and 0 is then rejected, so 1, 2 or 3 remain.
            state.policy = static_cast<uint8_t>(Number(*policy, At("display.policy"), 3));
            if (state.policy == 0) {
                Fail(At("display.policy"), "expected 1 (AC), 2 (DC) or 3 (both)");
            }
        }
        d_.hasDisplay = true;
    }

    // A panel's level is one of its supported levels.
    static uint8_t SupportedLevel(const json& value, const std::vector<uint8_t>& levels,
                                  const std::string& where) {
        // The value is bounded to 255 before the cast, so the uint8_t holds it exactly.
        const auto level = static_cast<uint8_t>(Number(value, where, 255));
        if (std::find(levels.begin(), levels.end(), level) == levels.end()) {
            Fail(where, std::to_string(level) + " is not one of the supported levels");
        }
        return level;
    }

    // Reads each optional section of "ec" in turn: mailbox timing, non-volatile counters, named
    // board values, raw registers, GPIO, I2C and storage. Register-valued parts become presets,
    // and the counters and storage areas go to *nv.
    void EcPart(const json& ec, EcNvState* nv) {
        if (const json* mailbox = Member(ec, "mailbox")) {
            Object(*mailbox, At("ec.mailbox"));
            if (const json* v = Member(*mailbox, "inputBusyReads")) {
                d_.mailboxTiming.inputBusyReads = static_cast<uint32_t>(
                    Number(*v, At("ec.mailbox.inputBusyReads"), EcMailboxTiming::kMaxReads));
            }
            if (const json* v = Member(*mailbox, "outputDelayReads")) {
                d_.mailboxTiming.outputDelayReads = static_cast<uint32_t>(
                    Number(*v, At("ec.mailbox.outputDelayReads"), EcMailboxTiming::kMaxReads));
            }
        }
        if (const json* v = Member(ec, "bootCounter")) {
            nv->bootCounter = static_cast<uint32_t>(Number(*v, At("ec.bootCounter"), 0xFFFFFFFF));
        }
        if (const json* v = Member(ec, "runningTimeMinutes")) {
            // The description gives minutes while the state keeps seconds, so 90 becomes 5400. The
            // 64-bit product of a 32-bit maximum and 60 does not overflow.
            nv->runningTimeSeconds = 60 * Number(*v, At("ec.runningTimeMinutes"), 0xFFFFFFFF);
        }
        if (const json* values = Member(ec, "values")) {
            Object(*values, At("ec.values"));
            for (const BoardValue& value : kBoardValues) {
                if (const json* v = Member(*values, value.key)) {
                    const std::string where = At("ec.values." + std::string(value.key));
                    // Two-register values accept up to 0xFFFF and are split across both registers.
                    // For coreVoltageRaw 341 (0x0155), 0x55 goes to register 0x0213 and 0x01 to
                    // 0x0212. One-register values accept up to 0xFF.
                    const uint64_t n = Number(*v, where, value.high != 0 ? 0xFFFF : 0xFF);
                    Preset(value.low, static_cast<uint8_t>(n & 0xFF));
                    if (value.high != 0) {
                        Preset(value.high, static_cast<uint8_t>(n >> 8));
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
                d_.storageCommandMs = static_cast<uint32_t>(
                    Number(*v, At("ec.storage.commandMs"), EcFirmware::kMaxCommandMs));
            }
            if (const json* v = Member(*storage, "standard")) {
                Area(*v, At("ec.storage.standard"), nv->standardArea);
            }
            if (const json* v = Member(*storage, "vendor")) {
                Area(*v, At("ec.storage.vendor"), nv->vendorArea);
            }
        }
    }

    // "0x0200": 45, or "0x0100": [1, 2, 3] for consecutive registers.
    void RegistersPart(const json& registers) {
        // Each key is a register address, read by wrapping the key string in a json value for
        // Number. The array limit of kRegisterSpace - first keeps a run inside the register space,
        // so "0x0100": [1, 2, 3] presets 0x0100, 0x0101 and 0x0102.
        for (auto it = registers.begin(); it != registers.end(); ++it) {
            const std::string where = At("ec.registers." + it.key());
            const uint64_t first = Number(json(it.key()), where, EcFirmware::kRegisterSpace - 1);
            const std::vector<uint8_t> bytes =
                it->is_array()
                    ? Bytes(*it, where, EcFirmware::kRegisterSpace - first)
                    : std::vector<uint8_t>{static_cast<uint8_t>(Number(*it, where, 0xFF))};
            for (size_t i = 0; i < bytes.size(); ++i) {
                Preset(static_cast<uint16_t>(first + i), bytes[i]);
            }
        }
    }

    // direction and level are whole-port bytes preset at their EC registers. wiring sets the pins
    // in order from pin 0, and pins not listed keep their default wiring.
    void GpioPart(const json& gpio) {
        if (const json* v = Member(gpio, "direction")) {
            Preset(EcFirmware::kGpioDirection,
                   static_cast<uint8_t>(Number(*v, At("ec.gpio.direction"), 0xFF)));
        }
        if (const json* v = Member(gpio, "level")) {
            Preset(EcFirmware::kGpioLevel,
                   static_cast<uint8_t>(Number(*v, At("ec.gpio.level"), 0xFF)));
        }
        if (const json* wiring = Member(gpio, "wiring")) {
            // The bound comes from the size of d_.ecWiring itself, so the array cannot overrun it.
            if (!wiring->is_array() || wiring->size() > d_.ecWiring.size()) {
                Fail(At("ec.gpio.wiring"), "expected an array of at most 8 pins");
            }
            for (size_t pin = 0; pin < wiring->size(); ++pin) {
                d_.ecWiring[pin] =
                    Wire((*wiring)[pin], At("ec.gpio.wiring[" + std::to_string(pin) + "]"));
            }
        }
    }

    // maxBlockLength overrides the default pushed in Describe by being preset after it. Without
    // "devices" the bus stays empty.
    void I2cPart(const json& i2c) {
        if (const json* v = Member(i2c, "maxBlockLength")) {
            Preset(EcFirmware::kI2cMaxBlockLength,
                   static_cast<uint8_t>(Number(*v, At("ec.i2c.maxBlockLength"), 0xFF)));
        }
        if (const json* v = Member(i2c, "transferMs")) {
            d_.i2cTransferMs = static_cast<uint32_t>(
                Number(*v, At("ec.i2c.transferMs"), EcFirmware::kMaxCommandMs));
        }
        const json* devices = Member(i2c, "devices");
        if (devices == nullptr) {
            return;
        }
        if (!devices->is_array()) {
            Fail(At("ec.i2c.devices"), "expected an array");
        }
        for (size_t i = 0; i < devices->size(); ++i) {
            // The place is passed without the file prefix because DevicePart builds its own
            // locations through At.
            DevicePart(Object((*devices)[i], At("ec.i2c.devices[" + std::to_string(i) + "]")),
                       "ec.i2c.devices[" + std::to_string(i) + "]");
        }
    }

    // Needs "type" and a 7-bit "address" (0 to 0x7F). The address is checked against the devices
    // already read before the bus limit is checked, so a duplicate is reported as a duplicate even
    // on a full bus.
    void DevicePart(const json& device, const std::string& place) {
        const json* type = Member(device, "type");
        const json* addressValue = Member(device, "address");
        if (type == nullptr || addressValue == nullptr) {
            Fail(At(place), "needs \"type\" and \"address\"");
        }
        const std::string kind = Text(*type, At(place + ".type"));
        const uint8_t address =
            static_cast<uint8_t>(Number(*addressValue, At(place + ".address"), 0x7F));
        for (const I2cDeviceDescription& other : d_.i2cDevices) {
            if (other.address == address) {
                Fail(At(place + ".address"), "two devices at " + AddressKey(address));
            }
        }
        if (d_.i2cDevices.size() >= BoardMemoryLayout::kMaxI2cDevices) {
            Fail(At(place), "at most " + std::to_string(BoardMemoryLayout::kMaxI2cDevices) +
                                " devices on the bus");
        }
        const json* sizeValue = Member(device, "size");
        I2cDeviceDescription chip;
        chip.address = address;
        if (kind == "eeprom") {
            // An EEPROM defaults to 256 bytes, and its page defaults to the whole size. Size 256
            // with page 16 passes, while page 24 fails because 256 % 24 is not 0.
            const size_t size = sizeValue ? Number(*sizeValue, At(place + ".size"), 256) : 256;
            const json* pageValue = Member(device, "pageSize");
            const size_t page = pageValue ? Number(*pageValue, At(place + ".pageSize"), 256) : size;
            if (size == 0 || page == 0 || size % page != 0) {
                Fail(At(place), "the page size must divide the size");
            }
            chip.kind = I2cDeviceDescription::Kind::kEeprom;
            chip.size = size;
            chip.pageSize = page;
        } else if (kind == "clock") {
            // A clock defaults to 128 bytes and has one page covering its whole size.
            const size_t size = sizeValue ? Number(*sizeValue, At(place + ".size"), 256) : 128;
            if (size == 0) {
                Fail(At(place + ".size"), "must not be 0");
            }
            chip.kind = I2cDeviceDescription::Kind::kClock;
            chip.size = size;
            chip.pageSize = size;
        } else {
            Fail(At(place + ".type"), "unknown device \"" + kind + "\" (eeprom or clock)");
        }
        if (const json* contents = Member(device, "contents")) {
            // Contents may be shorter than the device, up to chip.size bytes.
            chip.contents = Bytes(*contents, At(place + ".contents"), chip.size);
        }
        d_.i2cDevices.push_back(std::move(chip));
    }

    // "superio": an array of chips, at most one of each family.
    void SuperIoPart(const json& chips) {
        // Each element goes to ChipPart with its index-based place, for example "superio[1]".
        if (!chips.is_array()) {
            Fail(At("superio"), "expected an array of chips");
        }
        for (size_t i = 0; i < chips.size(); ++i) {
            const std::string place = "superio[" + std::to_string(i) + "]";
            ChipPart(Object(chips[i], At(place)), place);
        }
    }

    // Defined after kSuperIoKinds, since it searches that table and the table needs this class
    // complete.
    void ChipPart(const json& chip, const std::string& place);

  public:
    // Each family's own part of a chip (kSuperIoKinds); `id` and `port` as ChipPart read them.
    void It87Part(const json& chip, const std::string& place, uint16_t id, uint16_t port) {
        It87Setup setup{.chipId = id, .indexPort = port};
        setup.version = Byte(chip, "version", place, setup.version);
        setup.monitorBase = Word(chip, "monitorBase", place, setup.monitorBase);
        SuperIoStates& states = d_.superIo;
        states.it87 = MakeIt87State(setup);
        // The it87 has no pin wiring, so "pins" is rejected for it.
        CommonParts(chip, place, &states.it87.sio, &states.it87.monitor, nullptr);
    }

    void W83627Part(const json& chip, const std::string& place, uint16_t id, uint16_t port) {
        W83627Setup setup{.chipId = static_cast<uint8_t>(id), .indexPort = port};
        setup.revision = Byte(chip, "revision", place, setup.revision);
        setup.monitorBase = Word(chip, "monitorBase", place, setup.monitorBase);
        if (const json* v = Member(chip, "gpioEnabled")) {
            // Only a JSON boolean is accepted; 0 or 1 fail.
            if (!v->is_boolean()) {
                Fail(At(place + ".gpioEnabled"), "expected true or false");
            }
            setup.gpioEnabled = v->get<bool>();
        }
        SuperIoStates& states = d_.superIo;
        states.w83627 = MakeW83627State(setup);
        CommonParts(chip, place, &states.w83627.sio, &states.w83627.monitor, &states.w83627.pins);
    }

    void F81216Part(const json& chip, const std::string& place, uint16_t id, uint16_t port) {
        F81216Setup setup{.chipId = id, .indexPort = port};
        // The key is range-checked as a byte and then must be one of the four values in
        // kF81216Keys.
        setup.key = Byte(chip, "key", place, setup.key);
        if (std::find(std::begin(kF81216Keys), std::end(kF81216Keys), setup.key) ==
            std::end(kF81216Keys)) {
            Fail(At(place + ".key"), "expected 0x77, 0xA0, 0x87 or 0x67");
        }
        SuperIoStates& states = d_.superIo;
        states.f81216 = MakeF81216State(setup);
        // With neither a monitor nor pins, this chip accepts only "config" among the shared parts.
        CommonParts(chip, place, &states.f81216.sio, nullptr, nullptr);
    }

    void Sch3114Part(const json& chip, const std::string& place, uint16_t id, uint16_t port) {
        Sch3114Setup setup{.chipId = static_cast<uint8_t>(id), .indexPort = port};
        setup.runtimeBase = Word(chip, "runtimeBase", place, setup.runtimeBase);
        if (const json* v = Member(chip, "gpioInputs")) {
            // Up to kGpioGroups bytes are copied to the front of setup.gpioInputs; later groups
            // keep their defaults.
            const std::vector<uint8_t> inputs =
                Bytes(*v, At(place + ".gpioInputs"), Sch3114Chip::kGpioGroups);
            std::copy(inputs.begin(), inputs.end(), setup.gpioInputs);
        }
        SuperIoStates& states = d_.superIo;
        states.sch3114 = MakeSch3114State(setup);
        CommonParts(chip, place, &states.sch3114.sio, &states.sch3114.monitor,
                    &states.sch3114.pins);
    }

    void F81865Part(const json& chip, const std::string& place, uint16_t id, uint16_t port) {
        F81865Setup setup{.chipId = id, .indexPort = port};
        setup.monitorBase = Word(chip, "monitorBase", place, setup.monitorBase);
        SuperIoStates& states = d_.superIo;
        states.f81865 = MakeF81865State(setup);
        CommonParts(chip, place, &states.f81865.sio, &states.f81865.monitor, &states.f81865.pins);
    }

    // Plain ports have neither an id nor an index port.
    void PortsPart(const json& chip, const std::string& place, uint16_t, uint16_t) {
        SuperIoStates& states = d_.superIo;
        states.ports = MakePlainPortsState(PortsSetup(chip, place));
        PinsPart(chip, place, &states.ports.pins);
    }

  private:
    // Byte and Word return the fallback when the key is absent, and otherwise bound the value to
    // 0xFF or 0xFFFF.
    uint8_t Byte(const json& chip, const char* key, const std::string& place, uint8_t fallback) {
        const json* v = Member(chip, key);
        return v ? static_cast<uint8_t>(Number(*v, At(place + "." + key), 0xFF)) : fallback;
    }
    uint16_t Word(const json& chip, const char* key, const std::string& place, uint16_t fallback) {
        const json* v = Member(chip, key);
        return v ? static_cast<uint16_t>(Number(*v, At(place + "." + key), 0xFFFF)) : fallback;
    }

    // "id" is required and must be one of the family's known ids. Otherwise the error lists them
    // in hex, for example "no it87 chip has the id ... (...)".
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
        // The port defaults to the first configuration pair; only the two pair addresses are
        // accepted.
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
            // The limit is SioMonitor::kFans, and each listed fan gets the speed it reports at
            // full drive.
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
                // Global registers must lie below kGlobalRegs and device registers at or above it,
                // so a preset cannot land in the other set.
                if (global ? reg >= SioConfigSpace::kGlobalRegs
                           : reg < SioConfigSpace::kGlobalRegs) {
                    Fail(at, global ? "a global register is below 0x30"
                                    : "a logical device's register is 0x30 or above");
                }
                // The chip id registers are rejected so they always match the "id" checked by
                // ChipId.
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
        // A key such as "5:0x50" names bank 5, register 0x50, and "0x20" means bank 0. The array
        // limit of 0x100 - first keeps a run inside the 256-register bank, so "0x20": [200, 188]
        // sets registers 0x20 and 0x21.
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
        // Port keys range from 0 to kPorts - 1, and pin bit of port p goes to wiring[p * 8 + bit].
        // Loop sources use that same flat numbering across the chip, so {"loop": 8} is port 1, bit
        // 0.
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
        // Watchdog ports left out stay 0. Each dio entry must give a non-zero "port", while
        // "inputs" and "directionPort" default to 0.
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

    // path_ only feeds error locations. d_ collects every part and is returned by copy from
    // Describe.
    std::string path_;
    BoardDescription d_;
};

// The chip types a description may name, each with the chip ids its family knows (none for
// plain ports, which have no configuration pair) and the reader of its part.
constexpr SuperIoKind kSuperIoKinds[] = {
    {"it87", kFamilyIt87, {0x8712, 0x8718, 0x8783}, 3, &DescriptionReader::It87Part},
    {"w83627",
     kFamilyW83627,
     {0x52, 0x59, 0x82, 0x88, 0xA0, 0xA2, 0xB0, 0x60, 0x68},
     9,
     &DescriptionReader::W83627Part},
    {"f81216", kFamilyF81216, {0x0208, 0x0216}, 2, &DescriptionReader::F81216Part},
    {"sch3114", kFamilySch3114, {0x7C, 0x7D, 0x7F}, 3, &DescriptionReader::Sch3114Part},
    {"f81865", kFamilyF81865, {0x0704, 0x1010}, 2, &DescriptionReader::F81865Part},
    {"ports", kFamilyPorts, {}, 0, &DescriptionReader::PortsPart},
};

// Requires "chip" to name an entry of kSuperIoKinds and allows one chip per family, using bit
// `family` of d_.superIoFamilies. A second "it87" entry is therefore rejected.
void DescriptionReader::ChipPart(const json& chip, const std::string& place) {
    const json* name = Member(chip, "chip");
    if (name == nullptr) {
        Fail(At(place), "needs \"chip\"");
    }
    const std::string text = Text(*name, At(place + ".chip"));
    const SuperIoKind* kind = nullptr;
    // Names in the table are distinct, so at most one entry matches even though the loop does not
    // stop early.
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
    if ((d_.superIoFamilies & bit) != 0) {
        Fail(At(place + ".chip"), "a second " + text + " chip (one of each family)");
    }
    d_.superIoFamilies |= bit;
    uint16_t id = 0;
    uint16_t port = 0;
    // Only kinds with ids read "id" and "port". Plain ports pass 0 for both to PortsPart, which
    // ignores them.
    if (kind->idCount != 0) {
        id = ChipId(chip, place, *kind);
        port = IndexPort(chip, place);
    }
    (this->*kind->part)(chip, place, id, port);
}

}  // namespace

// Each call uses a fresh reader, so no state from an earlier description is carried over.
BoardDescription DescribeBoard(const json& root, const std::string& path) {
    return DescriptionReader(path).Describe(root);
}

}  // namespace sim
