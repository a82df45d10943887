// Tembrol's dialog layouts: every control of the main window and the six pages with its id,
// text, position and size in dialog units. Both front ends place their controls from these
// tables (the Qt one converts dialog units to pixels, the Windows one builds its dialog
// templates from them), so the pages look the same everywhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tembrol {

// The id of a control nothing refers to (labels, group boxes).
inline constexpr int kNoId = -1;

// Each kind is one control class the front ends create. The trailing comments name the style each
// one gets.
enum class ControlKind {
    kLabel,      // static text
    kFrame,      // static black frame
    kGroupBox,   // group box
    kButton,     // push button
    kRadio,      // auto radio button
    kEdit,       // single-line edit
    kMultiEdit,  // multi-line edit with a vertical scroll bar
    kComboList,  // drop-down list
};

// Control styles that change behaviour or look.
enum ControlFlag : uint32_t {
    // Bits that can be ORed into ControlDef::flags, as the storage and I2C read boxes do with
    // kReadOnly | kSunken.
    kDisabled = 1u << 0,
    kReadOnly = 1u << 1,
    kDigitsOnly = 1u << 2,
    kSunken = 1u << 3,
};

// One control of a page. Position and size are in dialog units, and id is kNoId when no code
// refers to the control.
struct ControlDef {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, width, height;  // dialog units
    uint32_t flags = 0;
    int radioGroup = 0;  // radios with the same non-zero group deselect each other
};

// The controls span views a constexpr array in this header, so a layout never owns its controls
// and stays valid for the whole program.
struct PageLayout {
    int resourceId;
    const char* caption;
    int width, height;  // dialog units
    std::span<const ControlDef> controls;
};

// The dialog font of the main window and every page.
inline constexpr const char* kDialogFontFace = "Tahoma";
inline constexpr int kDialogFontPoints = 8;

// Main window, layout 102: one black frame that marks where the sheet goes.
inline constexpr const char* kMainCaption = "QAL Tembrol V1.0";
// The main window's size in dialog units. The pages themselves are 434 wide and 228 or 229 high.
inline constexpr int kMainWidth = 439;
inline constexpr int kMainHeight = 244;
inline constexpr int kSheetMarkerId = 1000;
// A 20 by 20 frame at 1,1. Only its corner is used to place the sheet, with kSheetOffsetPixels
// applied.
inline constexpr ControlDef kSheetMarker = {kSheetMarkerId, ControlKind::kFrame, "", 1, 1, 20, 20};
// The sheet's top-left corner lies this many pixels left of and above the marker's.
inline constexpr int kSheetOffsetPixels = 7;

// ---- Board information page, layout 109 ----

enum class BoardQuery { kString, kValue };
enum class BoardFormat {
    kText,
    kVersion,
    kPlatformRevision,  // a version, but 999999 as a plain number
    kNumber,
    kMinutes,
    kMillivolts,
    kRpm,
    kCelsius,
    kNumberOrNa,
    kMillivoltsOrNa,
};

// One board information row: a label at labelX/labelY, a value label with id valueId at
// valueX/valueY, and the query kind, identifier and format used to fill it.
struct BoardRow {
    const char* label;
    int labelX, labelY;
    int valueId;
    int valueX, valueY;
    BoardQuery query;
    uint32_t identifier;
    BoardFormat format;
};

// Eighteen rows stack in the left column with labels at x 5 and values at x 143, about 12 units
// apart. Six sit in a right column at x 221/360 from y 149 down. The value ids run 1053 to 1076,
// one per row.
inline constexpr std::array<BoardRow, 24> kBoardRows = {{
    {"BOARD_MANUFACTURER_STR:", 5, 5, 1053, 143, 5, BoardQuery::kString, 0, BoardFormat::kText},
    {"BOARD_NAME_STR:", 5, 17, 1054, 143, 17, BoardQuery::kString, 1, BoardFormat::kText},
    {"BOARD_SERIAL_STR:", 5, 29, 1055, 143, 29, BoardQuery::kString, 3, BoardFormat::kText},
    {"BOARD_BIOS_REVISION_STR:", 5, 41, 1056, 143, 41, BoardQuery::kString, 4, BoardFormat::kText},
    {"BOARD_PLATFORM_TYPE_STR:", 5, 53, 1057, 143, 53, BoardQuery::kString, 6, BoardFormat::kText},
    {"GET_EAPI_SPEC_VERSION", 5, 65, 1058, 143, 65, BoardQuery::kValue, 0, BoardFormat::kVersion},
    {"BOARD_BOOT_COUNTER_VAL:", 5, 77, 1059, 143, 77, BoardQuery::kValue, 1, BoardFormat::kNumber},
    {"BOARD_RUNNING_TIME_METER_VAL:", 5, 89, 1060, 143, 89, BoardQuery::kValue, 2,
     BoardFormat::kMinutes},
    {"BOARD_PNPID_VAL:", 5, 101, 1061, 143, 101, BoardQuery::kValue, 3, BoardFormat::kNumber},
    {"BOARD_PLATFORM_REV_VAL:", 5, 113, 1062, 143, 113, BoardQuery::kValue, 4,
     BoardFormat::kPlatformRevision},
    {"BOARD_DRIVER_VERSION_VAL:", 5, 125, 1063, 143, 125, BoardQuery::kValue, 0x10000,
     BoardFormat::kVersion},
    {"BOARD_LIB_VERSION_VAL:", 5, 137, 1064, 143, 137, BoardQuery::kValue, 0x10001,
     BoardFormat::kVersion},
    {"HWMON_CPU_TEMP:", 5, 149, 1065, 143, 149, BoardQuery::kValue, 0x20000, BoardFormat::kCelsius},
    {"HWMON_CHIPSET_TEMP:", 5, 161, 1066, 143, 161, BoardQuery::kValue, 0x20001,
     BoardFormat::kNumberOrNa},
    {"HWMON_SYSTEM_TEMP:", 5, 173, 1067, 143, 173, BoardQuery::kValue, 0x20002,
     BoardFormat::kCelsius},
    {"HWMON_VOLTAGE_VCORE:", 5, 185, 1068, 143, 185, BoardQuery::kValue, 0x21004,
     BoardFormat::kMillivolts},
    {"HWMON_VOLTAGE_2V5:", 5, 197, 1069, 143, 197, BoardQuery::kValue, 0x21008,
     BoardFormat::kMillivoltsOrNa},
    {"HWMON_VOLTAGE_3V3:", 5, 208, 1070, 143, 208, BoardQuery::kValue, 0x2100C,
     BoardFormat::kMillivolts},
    {"HWMON_VOLTAGE_VBAT:", 221, 149, 1071, 360, 149, BoardQuery::kValue, 0x21010,
     BoardFormat::kMillivolts},
    {"HWMON_VOLTAGE_5V:", 221, 161, 1072, 360, 161, BoardQuery::kValue, 0x21014,
     BoardFormat::kMillivolts},
    {"HWMON_VOLTAGE_5VSB:", 221, 173, 1073, 360, 173, BoardQuery::kValue, 0x21018,
     BoardFormat::kMillivoltsOrNa},
    {"HWMON_VOLTAGE_12V:", 221, 185, 1074, 360, 185, BoardQuery::kValue, 0x2101C,
     BoardFormat::kMillivolts},
    {"HWMON_FAN_CPU:", 221, 197, 1075, 360, 197, BoardQuery::kValue, 0x22000, BoardFormat::kRpm},
    {"HWMON_FAN_SYSTEM:", 221, 209, 1076, 360, 209, BoardQuery::kValue, 0x22001, BoardFormat::kRpm},
}};

// Sits just below the first value id, 1053, so no row id can collide with it.
inline constexpr int kGetInformationId = 1052;

// Emits two labels per row and then the button, filling exactly 2*24+1 = 49 slots. Adding a row to
// kBoardRows grows the array with it.
constexpr std::array<ControlDef, 2 * kBoardRows.size() + 1> MakeBoardInfoControls() {
    std::array<ControlDef, 2 * kBoardRows.size() + 1> controls{};
    size_t n = 0;
    for (const BoardRow& row : kBoardRows) {
        // Labels are 127 wide: 5+127 = 132 ends before the value column at 143.
        controls[n++] = {kNoId, ControlKind::kLabel, row.label, row.labelX, row.labelY, 127, 8};
        // String values are wide because their rows sit above the right column. Numeric values end
        // at 143+67 = 210, left of the right column's labels at 221, while 143+283 = 426 still
        // fits the 434-wide page.
        const int width = row.query == BoardQuery::kString ? 283 : 67;
        controls[n++] = {row.valueId, ControlKind::kLabel, "", row.valueX, row.valueY, width, 8};
    }
    // At 278,98 the button lies right of the numeric values and above the right column, which
    // starts at y 149.
    controls[n] = {kGetInformationId, ControlKind::kButton, "Get Information", 278, 98, 69, 14};
    return controls;
}
inline constexpr auto kBoardInfoControls = MakeBoardInfoControls();

// ---- Watchdog page, layout 107 ----

namespace wdt {
// Ids are unique only within a page: 1001 and 1050 also appear among other pages' ids.
inline constexpr int kGetCaps = 1005, kCapsText = 1006, kStart = 1001, kSeconds = 1004,
                     kTrigger = 1002, kStop = 1003, kReturnCode = 1050;
}

// The button ids are not in numeric order. The table order is the layout order.
inline constexpr ControlDef kWdtControls[] = {
    {wdt::kGetCaps, ControlKind::kButton, "Get WDT Capabilities", 3, 12, 75, 14},
    {wdt::kCapsText, ControlKind::kLabel, "", 87, 16, 341, 8},
    {wdt::kStart, ControlKind::kButton, "Start WDT", 3, 36, 50, 14},
    {wdt::kSeconds, ControlKind::kEdit, "", 87, 36, 39, 14},
    {kNoId, ControlKind::kLabel, "Seconds", 135, 39, 28, 8},
    {wdt::kTrigger, ControlKind::kButton, "Reset WDT", 3, 58, 50, 14},
    {wdt::kStop, ControlKind::kButton, "Stop WDT", 3, 79, 50, 14},
    {kNoId, ControlKind::kLabel, "Return code:", 10, 215, 43, 8},
    {wdt::kReturnCode, ControlKind::kLabel, "", 67, 215, 359, 8},
};

// ---- GPIO page, layout 108 ----

namespace gpio {
// The direction and level x tables, the label table and the group numbers are all sized or spaced
// for this count.
inline constexpr int kPins = 8;
// The mode radios and Refresh use ids outside the pin radio ranges, 1013 to 1044.
inline constexpr int kGetCaps = 1007, kCapsText = 1012, kBankMode = 1229, kIndividualMode = 1240,
                     kRefresh = 1052, kReturnCode = 1051;
// Input and output alternate per pin: pin 3 gets input 1019 and output 1020, so pins 0 to 7 use
// 1013 to 1028.
constexpr int InputRadio(int pin) {
    return 1013 + 2 * pin;
}
constexpr int OutputRadio(int pin) {
    return 1014 + 2 * pin;
}
// High and low continue after the direction radios: pin 3 gets 1035 and 1036, so pins 0 to 7 use
// 1029 to 1044.
constexpr int HighRadio(int pin) {
    return 1029 + 2 * pin;
}
constexpr int LowRadio(int pin) {
    return 1030 + 2 * pin;
}
// Direction and level columns drift apart by one unit from pin 2 on, so each row has its own
// table.
inline constexpr int kDirectionX[kPins] = {163, 197, 232, 266, 304, 338, 372, 406};
inline constexpr int kLevelX[kPins] = {163, 197, 231, 265, 303, 337, 371, 405};
inline constexpr const char* kPinLabels[kPins] = {"GPIO00", "GPIO01", "GPIO02", "GPIO03",
                                                  "GPIO04", "GPIO05", "GPIO06", "GPIO07"};
// The bank and individual radios share this group. It stays apart from the per-pin groups, which
// start at 10.
inline constexpr int kModeGroup = 1;
// Each pin's input/output pair and high/low pair is a radio group of its own.
constexpr int DirectionGroup(int pin) {
    // Direction groups are 10 to 17 and level groups 20 to 27. With more than ten pins, a
    // direction group would reach 20 and merge with pin 0's level pair.
    return 10 + pin;
}
constexpr int LevelGroup(int pin) {
    return 20 + pin;
}
}  // namespace gpio

// Counts the controls placed before the pin loop. It must change whenever one is added to or
// removed from that list.
inline constexpr size_t kGpioFixedControls = 14;
// Builds 14 + 6*8 = 62 controls. Each pin adds a name label, two direction radios, another name
// label and two level radios.
constexpr std::array<ControlDef, kGpioFixedControls + 6 * gpio::kPins> MakeGpioControls() {
    std::array<ControlDef, kGpioFixedControls + 6 * gpio::kPins> c{};
    size_t n = 0;
    c[n++] = {gpio::kGetCaps, ControlKind::kButton, "Get Capabilities", 5, 9, 66, 14};
    c[n++] = {gpio::kCapsText, ControlKind::kLabel, "", 87, 12, 338, 8};
    c[n++] = {kNoId, ControlKind::kGroupBox, "GPIO ID", 15, 62, 79, 49};
    c[n++] = {gpio::kBankMode, ControlKind::kRadio, "Bank 00", 27, 76, 41, 10, 0, gpio::kModeGroup};
    c[n++] = {gpio::kIndividualMode, ControlKind::kRadio, "Individual ID", 27, 95, 56, 10, 0,
              gpio::kModeGroup};
    c[n++] = {gpio::kRefresh, ControlKind::kButton, "Refresh", 30, 119, 50, 14};
    c[n++] = {kNoId, ControlKind::kGroupBox, "Direction", 103, 33, 324, 67};
    c[n++] = {kNoId, ControlKind::kLabel, "INPUT", 119, 57, 24, 8};
    c[n++] = {kNoId, ControlKind::kLabel, "OUTPUT", 116, 80, 30, 8};
    c[n++] = {kNoId, ControlKind::kGroupBox, "Level", 103, 130, 324, 67};
    c[n++] = {kNoId, ControlKind::kLabel, "HIGH", 121, 154, 18, 8};
    c[n++] = {kNoId, ControlKind::kLabel, "LOW", 122, 178, 16, 8};
    c[n++] = {kNoId, ControlKind::kLabel, "Return Code:", 9, 214, 44, 8};
    c[n++] = {gpio::kReturnCode, ControlKind::kLabel, "", 65, 214, 362, 8};
    for (int pin = 0; pin < gpio::kPins; ++pin) {
        const int dx = gpio::kDirectionX[pin];
        const int lx = gpio::kLevelX[pin];
        // The 26-wide name label starts 8 units left of the 16-wide radio so it spans the radio's
        // column.
        c[n++] = {kNoId, ControlKind::kLabel, gpio::kPinLabels[pin], dx - 8, 43, 26, 8};
        c[n++] = {gpio::InputRadio(pin),    ControlKind::kRadio, "", dx, 57, 16, 10, 0,
                  gpio::DirectionGroup(pin)};
        c[n++] = {gpio::OutputRadio(pin),   ControlKind::kRadio, "", dx, 80, 16, 10, 0,
                  gpio::DirectionGroup(pin)};
        c[n++] = {kNoId, ControlKind::kLabel, gpio::kPinLabels[pin], lx - 8, 140, 26, 8};
        c[n++] = {gpio::HighRadio(pin), ControlKind::kRadio, "", lx, 154, 16, 10, 0,
                  gpio::LevelGroup(pin)};
        c[n++] = {gpio::LowRadio(pin),  ControlKind::kRadio, "", lx, 177, 16, 10, 0,
                  gpio::LevelGroup(pin)};
    }
    return c;
}
inline constexpr auto kGpioControls = MakeGpioControls();

// ---- Backlight page, layout 111 ----

namespace backlight {
// The on and off radios share group 1 so that exactly one is selected. Brightness accepts digits
// only.
inline constexpr int kIdList = 1228, kOn = 1229, kOff = 1014, kBrightness = 1216, kGet = 1207,
                     kSet = 1205, kReturnCode = 1217;
}

// Both ids 1229 and 1014 also serve as ids on other pages, which is allowed because ids are looked
// up per layout.
inline constexpr ControlDef kBacklightControls[] = {
    {kNoId, ControlKind::kLabel, "Backlight ID:", 16, 15, 41, 8},
    {backlight::kIdList, ControlKind::kComboList, "", 63, 13, 185, 30},
    {kNoId, ControlKind::kLabel, "Enable:", 24, 44, 25, 8},
    {backlight::kOn, ControlKind::kRadio, "On", 67, 43, 25, 10, 0, 1},
    {backlight::kOff, ControlKind::kRadio, "Off", 102, 43, 27, 10, 0, 1},
    {kNoId, ControlKind::kLabel, "Brightness (0~255):", 24, 84, 66, 8},
    {backlight::kBrightness, ControlKind::kEdit, "", 96, 82, 40, 14, kDigitsOnly},
    {backlight::kGet, ControlKind::kButton, "Get", 145, 73, 29, 14},
    {backlight::kSet, ControlKind::kButton, "Set", 145, 92, 29, 14},
    {kNoId, ControlKind::kLabel, "Return Code:", 9, 214, 44, 8},
    {backlight::kReturnCode, ControlKind::kLabel, "", 65, 214, 362, 8},
};

// ---- Storage page, layout 114 ----

namespace storage {
// These share several values with the I2C page ids, including the data boxes, counts, Start and
// the write/read radios.
inline constexpr int kReadData = 1227, kWriteData = 1226, kAreaList = 1238, kOffset = 1237,
                     kWrite = 1014, kRead = 1015, kStart = 1001, kMaximum = 1230,
                     kWriteCount = 1235, kReadCount = 1236, kReturnCode = 1239;
}

// Both count edits start disabled, and the read box is read-only, so only the write box and offset
// take typing at first.
inline constexpr ControlDef kStorageControls[] = {
    {kNoId, ControlKind::kLabel, "Read data (Hex):", 2, 1, 57, 8},
    {storage::kReadData, ControlKind::kMultiEdit, "", 7, 11, 420, 53, kReadOnly | kSunken},
    {kNoId, ControlKind::kLabel, "Write data (Hex):", 2, 65, 58, 8},
    {storage::kWriteData, ControlKind::kMultiEdit, "", 7, 75, 420, 53, kSunken},
    {kNoId, ControlKind::kLabel, "Storage ID:", 3, 133, 38, 8},
    {storage::kAreaList, ControlKind::kComboList, "", 48, 131, 178, 30},
    {kNoId, ControlKind::kGroupBox, "Function", 0, 144, 204, 71},
    {kNoId, ControlKind::kLabel, "Offset (Dec):", 16, 160, 44, 8},
    {storage::kOffset, ControlKind::kEdit, "", 61, 157, 30, 14},
    {storage::kWrite, ControlKind::kRadio, "Write", 15, 181, 33, 10, 0, 1},
    {storage::kRead, ControlKind::kRadio, "Read", 15, 193, 33, 10, 0, 1},
    {storage::kStart, ControlKind::kButton, "Start", 51, 185, 39, 12},
    {kNoId, ControlKind::kGroupBox, "W/R data size (Dec):", 106, 151, 92, 59},
    {kNoId, ControlKind::kLabel, "Max:", 113, 164, 17, 8},
    {storage::kMaximum, ControlKind::kLabel, "", 136, 164, 19, 8},
    {kNoId, ControlKind::kLabel, "Write Count:", 112, 180, 42, 8},
    {storage::kWriteCount, ControlKind::kEdit, "", 160, 176, 30, 14, kDisabled},
    {kNoId, ControlKind::kLabel, "Read Count:", 112, 197, 42, 8},
    {storage::kReadCount, ControlKind::kEdit, "", 160, 194, 30, 14, kDisabled},
    {kNoId, ControlKind::kLabel, "Return Code:", 3, 218, 44, 8},
    {storage::kReturnCode, ControlKind::kLabel, "", 54, 218, 373, 8},
};

// ---- I2C page, layout 113 ----

namespace i2c {
// kWrite, kRead and kStart hold the same values as on the storage page. The I2C page code checks
// them only against its own controls.
inline constexpr int kReadData = 1227, kWriteData = 1226, kBusList = 1228, kProbe = 1229,
                     kWrite = 1014, kRead = 1015, kWriteRead = 1016, kStart = 1001, k7Bit = 1017,
                     k10Bit = 1018, kAddress = 1231, kNoCmd = 1019, kStdCmd = 1020, kExtCmd = 1021,
                     kStdCmdText = 1232, kExtCmdHigh = 1233, kExtCmdLow = 1234, kMaximum = 1230,
                     kWriteCount = 1235, kReadCount = 1236, kReturnCode = 1237;
// Three independent radio groups: function, address width and command form.
inline constexpr int kFunctionGroup = 1, kAddressGroup = 2, kCommandGroup = 3;
}  // namespace i2c

// The address and command radios, their edits and both counts start disabled.
// CI2CPageA::SetFunctionControls enables them once a function is chosen.
inline constexpr ControlDef kI2cControls[] = {
    {kNoId, ControlKind::kLabel, "Read data (Hex):", 2, 1, 57, 8},
    {i2c::kReadData, ControlKind::kMultiEdit, "", 7, 11, 420, 53, kReadOnly | kSunken},
    {kNoId, ControlKind::kLabel, "Write data (Hex):", 2, 65, 58, 8},
    {i2c::kWriteData, ControlKind::kMultiEdit, "", 7, 75, 420, 53, kSunken},
    {kNoId, ControlKind::kLabel, "I2C Bus ID:", 3, 133, 38, 8},
    {i2c::kBusList, ControlKind::kComboList, "", 46, 131, 178, 30},
    {kNoId, ControlKind::kGroupBox, "Function", 0, 144, 360, 71},
    {i2c::kProbe, ControlKind::kRadio, "Probe", 6, 153, 35, 10, 0, i2c::kFunctionGroup},
    {i2c::kWrite, ControlKind::kRadio, "Write", 6, 165, 33, 10, 0, i2c::kFunctionGroup},
    {i2c::kRead, ControlKind::kRadio, "Read", 6, 177, 33, 10, 0, i2c::kFunctionGroup},
    {i2c::kWriteRead, ControlKind::kRadio, "WriteRead", 6, 189, 50, 10, 0, i2c::kFunctionGroup},
    {i2c::kStart, ControlKind::kButton, "Start", 8, 200, 39, 12},
    {kNoId, ControlKind::kGroupBox, "Address (Hex):", 57, 151, 80, 59},
    {i2c::k7Bit, ControlKind::kRadio, "7Bit", 65, 173, 28, 10, kDisabled, i2c::kAddressGroup},
    {i2c::k10Bit, ControlKind::kRadio, "10Bit", 65, 185, 32, 10, kDisabled, i2c::kAddressGroup},
    {i2c::kAddress, ControlKind::kEdit, "", 100, 177, 32, 14, kDisabled},
    {kNoId, ControlKind::kGroupBox, "Command (Hex):", 141, 151, 117, 59},
    {i2c::kNoCmd, ControlKind::kRadio, "No Cmd", 147, 161, 41, 10, kDisabled, i2c::kCommandGroup},
    {i2c::kStdCmd, ControlKind::kRadio, "STD Cmd:", 147, 177, 47, 10, kDisabled,
     i2c::kCommandGroup},
    {i2c::kExtCmd, ControlKind::kRadio, "EXT Cmd:", 147, 193, 47, 10, kDisabled,
     i2c::kCommandGroup},
    {i2c::kStdCmdText, ControlKind::kEdit, "", 198, 175, 26, 14, kDisabled},
    {i2c::kExtCmdHigh, ControlKind::kEdit, "", 198, 191, 26, 14, kDisabled},
    {i2c::kExtCmdLow, ControlKind::kEdit, "", 229, 191, 26, 14, kDisabled},
    {kNoId, ControlKind::kGroupBox, "W/R data size (Dec):", 264, 151, 92, 59},
    {kNoId, ControlKind::kLabel, "Max:", 271, 163, 17, 8},
    {i2c::kMaximum, ControlKind::kLabel, "", 294, 163, 19, 8},
    {kNoId, ControlKind::kLabel, "Write Count:", 270, 179, 42, 8},
    {i2c::kWriteCount, ControlKind::kEdit, "", 318, 176, 30, 14, kDisabled},
    {kNoId, ControlKind::kLabel, "Read Count:", 270, 196, 42, 8},
    {i2c::kReadCount, ControlKind::kEdit, "", 318, 193, 30, 14, kDisabled},
    {kNoId, ControlKind::kLabel, "Return Code:", 3, 218, 44, 8},
    {i2c::kReturnCode, ControlKind::kLabel, "", 54, 218, 373, 8},
};

// ---- The pages in tab order ----

inline constexpr PageLayout kBoardInfoLayout = {109, "Board Information Page", 434, 229,
                                                kBoardInfoControls};
// Resource ids do not follow tab order: the order comes only from kTabOrder.
inline constexpr PageLayout kBacklightLayout = {111, "Back Light Page", 434, 229,
                                                kBacklightControls};
inline constexpr PageLayout kStorageLayout = {114, "Storage Page", 434, 229, kStorageControls};
inline constexpr PageLayout kI2cLayout = {113, "I2C Page", 434, 229, kI2cControls};
inline constexpr PageLayout kWdtLayout = {107, "WDT Page", 434, 228, kWdtControls};
inline constexpr PageLayout kGpioLayout = {108, "GPIO Page", 434, 228, kGpioControls};

// This order must match the order MainSheet builds its pages in, since one tab index serves both.
inline constexpr std::array<const PageLayout*, 6> kTabOrder = {
    &kBoardInfoLayout, &kBacklightLayout, &kStorageLayout, &kI2cLayout, &kWdtLayout, &kGpioLayout,
};

// The control with this id in a layout, or null.
const ControlDef* FindControl(const PageLayout& layout, int id);

}  // namespace tembrol
