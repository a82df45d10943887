// Tembrol's pages without a window: the shared helpers, the bound fields and their
// validation, and what each page calls and shows, against a recording stand-in of the library
// and a virtual clock.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fakes.h"
#include "tests/support/tembrol_fakes.h"
#include "tools/tembrol/appicon.h"
#include "tools/tembrol/backlightpage.h"
#include "tools/tembrol/boardinfopage.h"
#include "tools/tembrol/gpiopage.h"
#include "tools/tembrol/i2cpage.h"
#include "tools/tembrol/mainsheet.h"
#include "tools/tembrol/storagepage.h"
#include "tools/tembrol/wdtpage.h"

namespace {

using testing_support::FakeDialogHost;
using testing_support::RecordingEApi;
using testing_support::VirtualClock;
namespace t = tembrol;

// ---- Shared helpers ----

TEST(TembrolHex, ParseHexReadsDigitsUpToTheFirstOtherCharacter) {
    // ParseHex takes an optional 0x or 0X prefix and then hex digits up to the first other
    // character. "1G2" stops at G and gives 1. "0x0x1" reads the "0" after the prefix and stops at
    // the second x. Nine digits keep only the low 32 bits, so "123456789" gives 0x23456789.
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"0x1a", 0x1A}, {"0X1A", 0x1A}, {"1a", 0x1A}, {"1A", 0x1A},      {"1G2", 1},
        {"G1", 0},      {"0x", 0},      {"", 0},      {"FFFFFFFF", ~0u}, {"123456789", 0x23456789},
        {"0x0x1", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t::ParseHex(c.text), c.value) << c.text;
    }
}

// Leading zeros and digits after the point where ParseHex stops do not count. "0X100000000" has a
// significant 1 in a ninth digit, one place past 32 bits.
TEST(TembrolHex, HexFitsOnlyWhenNoSignificantDigitIsCut) {
    EXPECT_TRUE(t::HexFits("FFFFFFFF"));
    EXPECT_TRUE(t::HexFits("0x000000001"));  // leading zeros cut nothing
    EXPECT_TRUE(t::HexFits("1G23456789"));   // ParseHex stops at G
    EXPECT_FALSE(t::HexFits("123456789"));
    EXPECT_FALSE(t::HexFits("0X100000000"));
}

// Tokens are separated by spaces, CR or LF. Each token is parsed as hex and only its low byte is
// stored, so "1FF" stores 0xFF. The result is the count stored, and the buffer past that count is
// left as it was (index 3 keeps 0xEE). A capacity of 2 stores two of the six tokens, and a
// capacity of 0 stores none.
TEST(TembrolHex, ByteListStoresLowBytesUpToTheCapacityAndKeepsTheRest) {
    std::array<uint8_t, 4> buffer = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(t::ByteListInput("01  02\r\n03", buffer.data(), buffer.size()), 3u);
    EXPECT_EQ(buffer, (std::array<uint8_t, 4>{0x01, 0x02, 0x03, 0xEE}));

    EXPECT_EQ(t::ByteListInput(" \r\n 1FF", buffer.data(), buffer.size()), 1u);
    EXPECT_EQ(buffer[0], 0xFF);
    EXPECT_EQ(t::ByteListInput(" \r\n  ", buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(t::ByteListInput("1 2 3 4 5 6", buffer.data(), 2), 2u);
    EXPECT_EQ(buffer, (std::array<uint8_t, 4>{0x01, 0x02, 0x03, 0xEE}));
    EXPECT_EQ(t::ByteListInput("7", buffer.data(), 0), 0u);
    EXPECT_EQ(buffer[0], 0x01);
}

// Text already in the string is kept and the dump goes after it; the last byte is also followed by
// a space.
TEST(TembrolHex, HexDumpAppendsTwoUpperCaseDigitsAndASpacePerByte) {
    const uint8_t bytes[] = {0x0A, 0xFF};
    std::string text = "x";
    t::HexDump(bytes, 2, &text);
    EXPECT_EQ(text, "x0A FF ");
}

// Each page names its own set of codes. Any code a page does not name is shown as "Unknow code: "
// plus its 32-bit value in lower-case hex, without padding. For example, MORE_DATA is named on the
// storage page but becomes "fffff9ff" on the backlight page.
TEST(TembrolReturnCode, EachPageNamesItsOwnCodesAndShowsOthersInHex) {
    using P = t::StatusPage;
    const struct {
        P page;
        uint32_t status;
        const char* text;
    } cases[] = {
        {P::kBacklight, EAPI_STATUS_MORE_DATA, "Unknow code: fffff9ff"},
        {P::kStorage, EAPI_STATUS_MORE_DATA, "EAPI_STATUS_MORE_DATA"},
        {P::kWatchdog, EAPI_STATUS_RUNNING, "EAPI_STATUS_RUNNING"},
        {P::kGpio, EAPI_STATUS_RUNNING, "Unknow code: fffffefa"},
        {P::kGpio, EAPI_STATUS_INVALID_BITMASK, "EAPI_STATUS_INVALID_BITMASK"},
        {P::kI2c, EAPI_STATUS_INVALID_BITMASK, "Unknow code: fffffefb"},
        {P::kI2c, EAPI_STATUS_NOT_FOUND, "EAPI_STATUS_NOT_FOUND"},
        {P::kStorage, EAPI_STATUS_NOT_FOUND, "Unknow code: fffffbff"},
        {P::kWatchdog, EAPI_STATUS_READ_ERROR, "Unknow code: fffffaff"},
        {P::kI2c, EAPI_STATUS_TIMEOUT, "EAPI_STATUS_TIMEOUT"},
        {P::kI2c, EAPI_STATUS_BUSY_COLLISION, "EAPI_STATUS_BUSY_COLLISION"},
        {P::kBacklight, EAPI_STATUS_INVALID_DIRECTION, "EAPI_STATUS_INVALID_DIRECTION"},
        {P::kStorage, EAPI_STATUS_INVALID_BLOCK_LENGTH, "EAPI_STATUS_INVALID_BLOCK_LENGTH"},
        {P::kGpio, EAPI_STATUS_INVALID_BLOCK_LENGTH, "Unknow code: fffffefd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t::ReturnCodeText(c.page, c.status), c.text) << c.text;
    }
    // Every page names NOT_INITIALIZED, none names DRIVER_TIMEOUT, and 0x12 shows as "12" with no
    // leading zeros.
    for (P page : {P::kWatchdog, P::kGpio, P::kBacklight, P::kStorage, P::kI2c}) {
        EXPECT_EQ(t::ReturnCodeText(page, 0x12), "Unknow code: 12");
        EXPECT_EQ(t::ReturnCodeText(page, EAPI_STATUS_NOT_INITIALIZED),
                  "EAPI_STATUS_NOT_INITIALIZED");
        EXPECT_EQ(t::ReturnCodeText(page, EAPI_STATUS_DRIVER_TIMEOUT), "Unknow code: fffffffc");
    }
}

// A page on a fake host, with the recording library and the virtual clock.
template <class Page>
struct PageRig {
    // The members are built in declaration order: api, clock and host are constructed before page,
    // which is handed host, api and clock in its constructor.
    explicit PageRig(const t::PageLayout& layout) : host(layout), page(host, api, clock) {}
    // This follows a dialog showing the page: initialisation first, then activation. Tests that
    // count calls therefore see what both steps do.
    void Open() {
        page.OnInitDialog();
        page.OnSetActive();
    }
    std::string Text(int id) { return host.GetText(id); }

    RecordingEApi api;
    VirtualClock clock;
    FakeDialogHost host;
    Page page;
};

// ---- Watchdog page ----

TEST(TembrolWdtPage, StartReadsTheSecondsAndRefusesBadOnesWithoutACall) {
    // The seconds are sent in milliseconds, printed in hex: 255 becomes 255000, which is 0x3e418.
    // Above 255 the byte-range message is shown. Empty text, a sign, or a value past 32 bits
    // (4294967296) get the positive-integer message instead.
    const struct {
        const char* typed;
        const char* message;  // null: accepted
        const char* call;
    } cases[] = {
        {"255", nullptr, "WDogStart(0, 0, 3e418)"},
        {"0", nullptr, "WDogStart(0, 0, 0)"},
        {"256", t::kEnterByteRange, nullptr},
        {"", t::kEnterPositiveInteger, nullptr},
        {"-1", t::kEnterPositiveInteger, nullptr},
        {"4294967296", t::kEnterPositiveInteger, nullptr},
    };
    for (const auto& c : cases) {
        PageRig<t::CWDTPage> rig(t::kWdtLayout);
        rig.Open();
        rig.host.Type(t::wdt::kSeconds, c.typed);
        rig.host.Click(rig.page, t::wdt::kStart);
        // An accepted value makes exactly one call and shows its status. A refused one makes no
        // call, shows one message, moves the focus to the seconds field and leaves the status line
        // empty.
        if (c.message == nullptr) {
            EXPECT_EQ(rig.api.calls, std::vector<std::string>{c.call}) << c.typed;
            EXPECT_EQ(rig.Text(t::wdt::kReturnCode), "EAPI_STATUS_SUCCESS");
            EXPECT_TRUE(rig.host.messages.empty());
        } else {
            EXPECT_TRUE(rig.api.calls.empty()) << c.typed;
            EXPECT_EQ(rig.host.messages, std::vector<std::string>{c.message}) << c.typed;
            EXPECT_EQ(rig.host.focus, t::wdt::kSeconds);
            EXPECT_EQ(rig.Text(t::wdt::kReturnCode), "");
        }
    }
}

// Get caps and Trigger do not read the seconds field: they write the last value read by Start back
// into it. Typing "30" before Trigger therefore leaves "10", the value Start read, and "30" before
// caps leaves the initial "0".
TEST(TembrolWdtPage, ButtonsThatDoNotReadPutTheSecondsBackAndShowTheStatus) {
    PageRig<t::CWDTPage> rig(t::kWdtLayout);
    rig.Open();
    EXPECT_EQ(rig.Text(t::wdt::kSeconds), "0");
    rig.api.maxReset = 255000;
    rig.host.Type(t::wdt::kSeconds, "30");
    rig.host.Click(rig.page, t::wdt::kGetCaps);
    EXPECT_EQ(rig.Text(t::wdt::kSeconds), "0");
    // The maximum reset timeout is shown in milliseconds and again in whole seconds: 255000
    // becomes 255.
    EXPECT_EQ(rig.Text(t::wdt::kCapsText),
              "MaxDelay = 0, MaxEventTimeout = 0, MaxResetTimeout = 255000 Miliseconds (255 "
              "Seconds) ");

    rig.api.status["WDogStart"] = EAPI_STATUS_RUNNING;
    rig.host.Type(t::wdt::kSeconds, "10");
    rig.host.Click(rig.page, t::wdt::kStart);
    EXPECT_EQ(rig.Text(t::wdt::kReturnCode), "EAPI_STATUS_RUNNING");
    rig.host.Type(t::wdt::kSeconds, "30");
    rig.api.status["WDogTrigger"] = EAPI_STATUS_NOT_INITIALIZED;
    rig.host.Click(rig.page, t::wdt::kTrigger);
    EXPECT_EQ(rig.Text(t::wdt::kSeconds), "10");
    EXPECT_EQ(rig.Text(t::wdt::kReturnCode), "EAPI_STATUS_NOT_INITIALIZED");
    rig.host.Click(rig.page, t::wdt::kStop);
    // Start with 10 seconds sends 10000 ms, which is 0x2710 in hex.
    EXPECT_EQ(rig.api.calls, (std::vector<std::string>{"WDogGetCap()", "WDogStart(0, 0, 2710)",
                                                       "WDogTrigger()", "WDogStop()"}));
    EXPECT_EQ(rig.Text(t::wdt::kReturnCode), "EAPI_STATUS_SUCCESS");
    // The fake host records any control id outside the layout that the page used, and there must
    // be none.
    EXPECT_TRUE(rig.host.unknownIds.empty());
}

// ---- Board information page ----

TEST(TembrolBoardInfoPage, UninitialisedLibraryShowsThePresets) {
    // With writeOutputs off, the fake leaves every output untouched, so each row shows the page's
    // preset value run through its format. The five string rows stay empty, and the version rows
    // show V255.255.65535.
    PageRig<t::CBoardInfoPage> rig(t::kBoardInfoLayout);
    rig.api.writeOutputs = false;
    rig.api.status["BoardGetStringA"] = EAPI_STATUS_NOT_INITIALIZED;
    rig.api.status["BoardGetValue"] = EAPI_STATUS_NOT_INITIALIZED;
    rig.Open();
    rig.host.Click(rig.page, t::kGetInformationId);
    const std::array<const char*, 24> expected = {
        "",
        "",
        "",
        "",
        "",
        "V255.255.65535",
        "-1",
        "-1 minutes",
        "-1",
        "V255.255.65535",
        "V255.255.65535",
        "V255.255.65535",
        "-273",
        "N/A",
        "-273",
        "-1 millivolts",
        "N/A",
        "-1 millivolts",
        "-1 millivolts",
        "-1 millivolts",
        "N/A",
        "-1 millivolts",
        "-1 rpm",
        "-1 rpm",
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rig.Text(t::kBoardRows[i].valueId), expected[i]) << "row " << i + 1;
    }
    ASSERT_EQ(rig.api.calls.size(), 24u);
    // The buffer length is printed in hex: 96 is 150 bytes, the buffer that the string test below
    // fills exactly.
    EXPECT_EQ(rig.api.calls[2], "BoardGetStringA(3, 96)");
    EXPECT_EQ(rig.api.calls[23], "BoardGetValue(22001)");
}

// For kVersion, the top byte, the next byte and the low 16 bits form the three fields: 0x01020003
// gives V1.2.3. A platform revision below 1000000 is shown as a decimal number, while 1000000
// (0x000F4240) is shown as the version V0.15.16960.
TEST(TembrolBoardInfoPage, FormatsVersionsTemperaturesAndStatusRows) {
    using F = t::BoardFormat;
    const struct {
        F format;
        uint32_t value;
        bool ok;
        const char* text;
    } cases[] = {
        {F::kVersion, 0x01020003, true, "V1.2.3"},
        {F::kPlatformRevision, 999999, true, "999999"},
        {F::kPlatformRevision, 1000000, true, "V0.15.16960"},
        {F::kCelsius, 3031, true, "30"},
        {F::kCelsius, 2731, true, "0"},
        {F::kCelsius, 2730, true, "0"},
        {F::kCelsius, 2721, true, "-1"},
        {F::kNumberOrNa, 3031, true, "3031"},
        {F::kNumberOrNa, 3031, false, "N/A"},
        {F::kMillivoltsOrNa, 5000, true, "5000 millivolts"},
        {F::kMinutes, 61, false, "61 minutes"},
        // The difference is taken in 64 bits: these would leave 32.
        {F::kCelsius, 0x80000000, true, "-214748637"},
        {F::kCelsius, 0x80000AAA, true, "-214748364"},
        {F::kCelsius, 0x7FFFFFFF, true, "214748091"},
        {F::kCelsius, 0xFFFFFFFF, false, "-273"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t::FormatBoardValue(c.format, c.value, c.ok), c.text) << c.text;
    }
}

// Ids 1053, 1054 and 1055 show the manufacturer, name and serial strings, as the texts set below
// show.
TEST(TembrolBoardInfoPage, StringsEndAtTheFirstNulWithinTheBuffer) {
    PageRig<t::CBoardInfoPage> rig(t::kBoardInfoLayout);
    const std::string name(149, 'N');
    // 149 characters plus the NUL fill the 150-byte buffer exactly.
    rig.api.strings[EAPI_ID_BOARD_NAME_STR] = name + '\0';
    // A library that claims more than the buffer: only its 150 bytes count.
    rig.api.strings[EAPI_ID_BOARD_SERIAL_STR] = std::string(150, 'S') + "beyond";
    rig.api.strings[EAPI_ID_BOARD_MANUFACTURER_STR] = std::string("Maker\0junk", 10);
    rig.Open();
    rig.host.Click(rig.page, t::kGetInformationId);
    EXPECT_EQ(rig.Text(1053), "Maker");
    EXPECT_EQ(rig.Text(1054), name);
    EXPECT_EQ(rig.Text(1055), std::string(150, 'S'));
}

// ---- GPIO page ----

TEST(TembrolGpioPage, OpensInIndividualModeAndRefreshesAtInitAndActivation) {
    // With 16 direction reads and the list {1, 2}, the first read gives 1 (input) and the later
    // ones give 2, which the page shows as output.
    PageRig<t::CGPIOPage> rig(t::kGpioLayout);
    rig.api.directions = {1, 2};  // pin 0 input, the rest "2": output
    rig.api.levels = {1, 0};
    rig.Open();
    EXPECT_TRUE(rig.host.GetCheck(t::gpio::kIndividualMode));
    // In individual mode each pin is read on its own with mask 1. Pin ids 0 to 7 are read first
    // for direction, then for level, and the refresh runs at initialisation and again at
    // activation.
    EXPECT_EQ(rig.api.calls.size(), 32u);  // two refreshes of 8 + 8 reads
    EXPECT_EQ(rig.api.calls[0], "GPIOGetDirection(0, 1)");
    EXPECT_EQ(rig.api.calls[8], "GPIOGetLevel(0, 1)");
    // Each refresh sleeps 1 eight times, giving 16 sleeps over the two refreshes.
    EXPECT_EQ(rig.clock.sleeps, std::vector<uint32_t>(16, 1));
    EXPECT_TRUE(rig.host.GetCheck(t::gpio::OutputRadio(0)));  // the second refresh read 2
    EXPECT_FALSE(rig.host.GetCheck(t::gpio::InputRadio(0)));
    EXPECT_TRUE(rig.host.GetCheck(t::gpio::LowRadio(0)));
}

// In bank mode all eight pins go through bank id 10000 with mask ff. A set direction bit is an
// input, so 0x0F makes pins 0 to 3 inputs and pins 4 to 7 outputs.
TEST(TembrolGpioPage, BankLevelChangeWritesOnlyOutputsAndReadsBack) {
    PageRig<t::CGPIOPage> rig(t::kGpioLayout);
    rig.Open();
    rig.host.Click(rig.page, t::gpio::kBankMode);
    EXPECT_TRUE(rig.host.GetCheck(t::gpio::kBankMode));
    EXPECT_FALSE(rig.host.GetCheck(t::gpio::kIndividualMode));
    rig.api.calls.clear();
    rig.clock.sleeps.clear();
    rig.api.directions = {0x0F};
    rig.api.levels = {0x00};
    rig.host.Click(rig.page, t::gpio::kRefresh);
    for (int pin = 0; pin < 8; ++pin) {
        EXPECT_EQ(rig.host.GetCheck(t::gpio::InputRadio(pin)), pin < 4) << pin;
        EXPECT_EQ(rig.host.GetCheck(t::gpio::OutputRadio(pin)), pin >= 4) << pin;
    }
    rig.api.calls.clear();
    // The user sets pins 1 and 5 high; the hardware takes only pin 5 (an output).
    rig.api.levels = {0x20};
    rig.host.Click(rig.page, t::gpio::HighRadio(1));
    rig.host.Click(rig.page, t::gpio::HighRadio(5));
    // Each level click reads the directions and writes the levels with a mask of only the outputs:
    // ff without the input bits 0x0F gives f0. The value is the picture of the High radios: 2 for
    // pin 1. The page then reads back both directions and levels. The second write sends 20 rather
    // than 22, because the read-back of 0x20 had already put pin 1 back to low.
    EXPECT_EQ(rig.api.calls, (std::vector<std::string>{
                                 "GPIOGetDirection(10000, ff)", "GPIOSetLevel(10000, f0, 2)",
                                 "GPIOGetDirection(10000, ff)", "GPIOGetLevel(10000, ff)",
                                 "GPIOGetDirection(10000, ff)", "GPIOSetLevel(10000, f0, 20)",
                                 "GPIOGetDirection(10000, ff)", "GPIOGetLevel(10000, ff)"}));
    // Each level change sleeps 100, then 50, then 1.
    EXPECT_EQ(rig.clock.sleeps, (std::vector<uint32_t>{100, 50, 1, 100, 50, 1}));
    EXPECT_FALSE(rig.host.GetCheck(t::gpio::HighRadio(1)));  // refused: snapped back
    EXPECT_TRUE(rig.host.GetCheck(t::gpio::LowRadio(1)));
    EXPECT_TRUE(rig.host.GetCheck(t::gpio::HighRadio(5)));
}

// A direction click in bank mode sends every pin's radio at once. Pin 3 made an output clears bit
// 3: ff becomes f7.
TEST(TembrolGpioPage, BankDirectionChangeSendsTheWholeRadioPicture) {
    PageRig<t::CGPIOPage> rig(t::kGpioLayout);
    rig.api.directions = {0xFF};
    rig.Open();
    rig.host.Click(rig.page, t::gpio::kBankMode);
    rig.host.Click(rig.page, t::gpio::kRefresh);
    rig.api.calls.clear();
    rig.api.status["GPIOGetLevel"] = EAPI_STATUS_UNSUPPORTED;
    rig.host.Click(rig.page, t::gpio::OutputRadio(3));
    ASSERT_GE(rig.api.calls.size(), 1u);
    EXPECT_EQ(rig.api.calls[0], "GPIOSetDirection(10000, ff, f7)");
    // The line shows the status of the last call, the level read-back.
    EXPECT_EQ(rig.Text(t::gpio::kReturnCode), "EAPI_STATUS_UNSUPPORTED");
    // The hardware still reports all inputs: pin 3 snaps back.
    EXPECT_TRUE(rig.host.GetCheck(t::gpio::InputRadio(3)));
}

// A click on one pin's radio writes all eight pins, each with mask 1 and value 1 for input, 0 for
// output. After the writes come eight direction reads and eight level reads, 24 calls in all.
TEST(TembrolGpioPage, IndividualChangeWritesEveryPinAndCapsQueryTheBank) {
    PageRig<t::CGPIOPage> rig(t::kGpioLayout);
    rig.Open();
    rig.api.calls.clear();
    rig.clock.sleeps.clear();
    rig.host.Click(rig.page, t::gpio::InputRadio(2));
    ASSERT_EQ(rig.api.calls.size(), 24u);
    for (int pin = 0; pin < 8; ++pin) {
        EXPECT_EQ(rig.api.calls[static_cast<size_t>(pin)],
                  t::Format("GPIOSetDirection(%x, 1, %x)", pin, pin == 2 ? 1 : 0));
    }
    // The expected sleeps are 50 once, eight of 1, then one more 1.
    std::vector<uint32_t> sleeps = {50};
    sleeps.insert(sleeps.end(), 8, 1);
    sleeps.push_back(1);
    EXPECT_EQ(rig.clock.sleeps, sleeps);

    rig.api.inputs = 0xff;
    rig.api.outputs = 0xf0;
    rig.host.Click(rig.page, t::gpio::kGetCaps);
    // The caps query goes to the bank id even in individual mode. Both masks are shown in hex with
    // a 0x prefix.
    EXPECT_EQ(rig.api.calls.back(), "GPIOGetDirectionCaps(10000)");
    EXPECT_EQ(rig.Text(t::gpio::kCapsText),
              "Support Input Mask = 0xff         Support Output Mask = 0xf0");
}

// Because the fake writes nothing, the page's preset of 0 stands for every direction and level. A
// direction of 0 shows as output and a level of 0 as low, and the status line shows the last
// failure.
TEST(TembrolGpioPage, UninitialisedLibraryShowsOutputsLow) {
    PageRig<t::CGPIOPage> rig(t::kGpioLayout);
    rig.api.writeOutputs = false;
    rig.api.status["GPIOGetDirection"] = EAPI_STATUS_NOT_INITIALIZED;
    rig.api.status["GPIOGetLevel"] = EAPI_STATUS_NOT_INITIALIZED;
    rig.Open();
    for (int pin = 0; pin < 8; ++pin) {
        EXPECT_TRUE(rig.host.GetCheck(t::gpio::OutputRadio(pin)));
        EXPECT_TRUE(rig.host.GetCheck(t::gpio::LowRadio(pin)));
    }
    EXPECT_EQ(rig.Text(t::gpio::kReturnCode), "EAPI_STATUS_NOT_INITIALIZED");
    EXPECT_TRUE(rig.host.unknownIds.empty());
}

// ---- Backlight page ----

TEST(TembrolBacklightPage, ActivationReadsEnableAndBrightness) {
    // Only an enable value of 0 checks On and only 0xFFFFFFFF checks Off; 1 checks neither radio.
    // The brightness is shown in decimal.
    const struct {
        uint32_t enable;
        bool on, off;
    } cases[] = {{0, true, false}, {0xFFFFFFFF, false, true}, {1, false, false}};
    for (const auto& c : cases) {
        PageRig<t::CBackLightPage> rig(t::kBacklightLayout);
        rig.api.enable = c.enable;
        rig.api.brightness = 204;
        rig.Open();
        EXPECT_EQ(rig.host.GetCheck(t::backlight::kOn), c.on);
        EXPECT_EQ(rig.host.GetCheck(t::backlight::kOff), c.off);
        EXPECT_EQ(rig.Text(t::backlight::kBrightness), "204");
        EXPECT_EQ(rig.host.controls[t::backlight::kIdList].entries,
                  std::vector<std::string>{"EAPI_ID_BACKLIGHT_1"});
        EXPECT_EQ(rig.api.calls, (std::vector<std::string>{"VgaGetBacklightEnable(0)",
                                                           "VgaGetBacklightBrightness(0)"}));
    }
}

// A brightness of 256 is refused with a message and no call, and 255 is sent as ff. Each click on
// Off calls the library again, even when Off is already checked. Get replaces the typed "100" with
// the brightness that was read.
TEST(TembrolBacklightPage, SetValidatesAndRadiosCallEachClick) {
    PageRig<t::CBackLightPage> rig(t::kBacklightLayout);
    rig.Open();
    rig.api.calls.clear();
    rig.host.Type(t::backlight::kBrightness, "256");
    rig.host.Click(rig.page, t::backlight::kSet);
    EXPECT_EQ(rig.host.messages, std::vector<std::string>{t::kEnterByteRange});
    rig.host.Type(t::backlight::kBrightness, "255");
    rig.host.Click(rig.page, t::backlight::kSet);
    rig.host.Click(rig.page, t::backlight::kOff);
    rig.host.Click(rig.page, t::backlight::kOff);
    rig.api.brightness = 7;
    rig.host.Type(t::backlight::kBrightness, "100");
    rig.host.Click(rig.page, t::backlight::kGet);
    EXPECT_EQ(rig.api.calls,
              (std::vector<std::string>{
                  "VgaSetBacklightBrightness(0, ff)", "VgaSetBacklightEnable(0, ffffffff)",
                  "VgaSetBacklightEnable(0, ffffffff)", "VgaGetBacklightBrightness(0)"}));
    EXPECT_EQ(rig.Text(t::backlight::kBrightness), "7");
}

// ---- Storage page ----

struct StorageRig : PageRig<t::CStoragePageB> {
    // Calls made while opening are cleared, so each test sees only the calls it caused.
    StorageRig() : PageRig(t::kStorageLayout) {
        api.storageSize = 256;
        Open();
        api.calls.clear();
    }
    // Choosing the write function comes first, because it is what enables the write count field.
    void Write(const char* data, const char* count) {
        host.Click(page, t::storage::kWrite);
        host.Type(t::storage::kWriteData, data);
        host.Type(t::storage::kWriteCount, count);
        host.Click(page, t::storage::kStart);
    }
};

// The page opens on the read function, showing the area size from StorageCap. Switching functions
// swaps which count field is enabled.
TEST(TembrolStoragePage, OpensReadingWithTheAreaSize) {
    StorageRig rig;
    EXPECT_EQ(rig.Text(t::storage::kMaximum), "256");
    EXPECT_TRUE(rig.host.GetCheck(t::storage::kRead));
    EXPECT_TRUE(rig.host.controls[t::storage::kReadCount].enabled);
    EXPECT_FALSE(rig.host.controls[t::storage::kWriteCount].enabled);
    rig.host.Click(rig.page, t::storage::kWrite);
    EXPECT_TRUE(rig.host.controls[t::storage::kWriteCount].enabled);
    EXPECT_FALSE(rig.host.controls[t::storage::kReadCount].enabled);
    EXPECT_TRUE(rig.host.unknownIds.empty());
}

// The count, not the number of bytes typed, sets the length: three typed bytes with a count of 5
// send two zeros after them. A count of 300 is cut to the area size: 256, printed as 100, and the
// field shows 256 afterwards.
TEST(TembrolStoragePage, WritesTheCountWithZerosBeyondTheBytesTypedAndClampsIt) {
    StorageRig rig;
    rig.Write("11 22 33", "5");
    EXPECT_EQ(rig.api.lastWrite, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x00, 0x00}));
    // The bytes of the earlier transfer are not sent again.
    rig.Write("AA BB CC DD EE", "5");
    rig.Write("11 22 33", "5");
    EXPECT_EQ(rig.api.lastWrite, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x00, 0x00}));
    rig.Write("01", "300");
    EXPECT_EQ(rig.api.calls.back(), "StorageAreaWrite(0, 0, 100)");
    EXPECT_EQ(rig.Text(t::storage::kWriteCount), "256");
    EXPECT_EQ(rig.Text(t::storage::kReturnCode), "EAPI_STATUS_SUCCESS");
}

// 257 tokens exceed the 256-byte area, and "123456789" loses a digit when parsed. Both are refused
// before any call, in that order. The focus moves to the data field, and the typed text is kept.
TEST(TembrolStoragePage, RefusesMoreBytesThanTheAreaOrACutToken) {
    StorageRig rig;
    std::string data;
    for (int i = 0; i < 257; ++i) {
        data += "5A ";
    }
    rig.Write(data.c_str(), "1");
    rig.Write("01 123456789", "2");
    EXPECT_TRUE(rig.api.calls.empty());
    EXPECT_EQ(rig.host.messages,
              (std::vector<std::string>{"Enter at most 256 hexadecimal bytes.", t::kHexTooLong}));
    EXPECT_EQ(rig.host.focus, t::storage::kWriteData);
    EXPECT_EQ(rig.Text(t::storage::kWriteData), "01 123456789");  // nothing typed is lost
}

// The offset 16 and count 4 show as 10 and 4 in the hex print, with 100 (the area size, 256)
// between them. A failed read empties the data field instead of dumping the buffer.
TEST(TembrolStoragePage, ReadDumpsTheBytesOnlyOnSuccess) {
    StorageRig rig;
    rig.api.readBytes = {0x00, 0x01, 0xAB, 0xFF};
    rig.host.Type(t::storage::kOffset, "16");
    rig.host.Type(t::storage::kReadCount, "4");
    rig.host.Click(rig.page, t::storage::kStart);
    EXPECT_EQ(rig.api.calls.back(), "StorageAreaRead(0, 10, 100, 4)");
    EXPECT_EQ(rig.Text(t::storage::kReadData), "00 01 AB FF ");
    rig.api.status["StorageAreaRead"] = EAPI_STATUS_READ_ERROR;
    rig.host.Click(rig.page, t::storage::kStart);
    EXPECT_EQ(rig.Text(t::storage::kReadData), "");
    EXPECT_EQ(rig.Text(t::storage::kReturnCode), "EAPI_STATUS_READ_ERROR");
}

// A failed size query leaves a size of 0. The write count of 3 is then cut to 0, yet the write is
// still made and its status shown.
TEST(TembrolStoragePage, FailedSizeQueryClampsEverythingToZero) {
    PageRig<t::CStoragePageB> rig(t::kStorageLayout);
    rig.api.writeOutputs = false;
    rig.api.status["StorageCap"] = EAPI_STATUS_NOT_INITIALIZED;
    rig.api.status["StorageAreaWrite"] = EAPI_STATUS_NOT_INITIALIZED;
    rig.Open();
    EXPECT_EQ(rig.Text(t::storage::kMaximum), "0");
    EXPECT_EQ(rig.api.calls, std::vector<std::string>{"StorageCap(0, 0)"});
    rig.host.Click(rig.page, t::storage::kWrite);
    rig.host.Type(t::storage::kWriteCount, "3");
    rig.host.Click(rig.page, t::storage::kStart);
    EXPECT_EQ(rig.api.calls.back(), "StorageAreaWrite(0, 0, 0)");
    EXPECT_EQ(rig.Text(t::storage::kWriteCount), "0");
    EXPECT_EQ(rig.Text(t::storage::kReturnCode), "EAPI_STATUS_NOT_INITIALIZED");
}

// ---- I2C page ----

struct I2cRig : PageRig<t::CI2CPageA> {
    // A bus maximum of 32 bytes; calls made while opening are cleared.
    I2cRig() : PageRig(t::kI2cLayout) {
        api.i2cMax = 32;
        Open();
        api.calls.clear();
    }
    // The function is clicked before the address is typed, because choosing a function writes the
    // stored address back into the field.
    void Start(int function, const char* address) {
        host.Click(page, function);
        host.Type(t::i2c::kAddress, address);
        host.Click(page, t::i2c::kStart);
    }
};

// Probe uses only the address and its width, so those are the only two input groups enabled.
TEST(TembrolI2cPage, OpensForProbeWithTheBusMaximum) {
    I2cRig rig;
    EXPECT_EQ(rig.Text(t::i2c::kMaximum), "32");
    EXPECT_TRUE(rig.host.GetCheck(t::i2c::kProbe));
    EXPECT_TRUE(rig.host.GetCheck(t::i2c::k7Bit));
    EXPECT_TRUE(rig.host.GetCheck(t::i2c::kStdCmd));
    for (int id : {t::i2c::k7Bit, t::i2c::kAddress}) {
        EXPECT_TRUE(rig.host.controls[id].enabled) << id;
    }
    for (int id : {t::i2c::k10Bit, t::i2c::kNoCmd, t::i2c::kStdCmdText, t::i2c::kWriteCount,
                   t::i2c::kReadCount}) {
        EXPECT_FALSE(rig.host.controls[id].enabled) << id;
    }
    EXPECT_TRUE(rig.host.unknownIds.empty());
}

// The address is parsed as hex and shifted left one bit, keeping 8 bits: 0x50 gives a0, while "A0"
// gives 0x140, and only its low byte 40 is kept. Empty text gives 0.
TEST(TembrolI2cPage, EncodesSevenBitAddresses) {
    const struct {
        const char* text;
        const char* call;
    } cases[] = {
        {"50", "I2CProbeDevice(0, a0)"},
        {"0x50", "I2CProbeDevice(0, a0)"},
        {"A0", "I2CProbeDevice(0, 40)"},
        {"", "I2CProbeDevice(0, 0)"},
    };
    for (const auto& c : cases) {
        I2cRig rig;
        rig.Start(t::i2c::kProbe, c.text);
        EXPECT_EQ(rig.api.calls, std::vector<std::string>{c.call}) << c.text;
        // Two debug lines are printed, the bus id and the address, as the write test below shows
        // by content.
        EXPECT_EQ(rig.host.debug.size(), 2u);
    }
}

// A standard command keeps only its low byte: 1FF gives ff. Three typed bytes with a count of 5
// are sent with two zeros after them.
TEST(TembrolI2cPage, WriteAndReadBuildTheCommandWord) {
    I2cRig rig;
    rig.host.Click(rig.page, t::i2c::kWrite);
    rig.host.Type(t::i2c::kStdCmdText, "1FF");
    rig.host.Type(t::i2c::kWriteData, "00 11 22");
    rig.host.Type(t::i2c::kWriteCount, "5");
    rig.Start(t::i2c::kWrite, "50");
    EXPECT_EQ(rig.api.calls.back(), "I2CWriteTransfer(0, a0, ff, 5)");
    EXPECT_EQ(rig.api.lastWrite, (std::vector<uint8_t>{0x00, 0x11, 0x22, 0x00, 0x00}));
    EXPECT_EQ(rig.host.debug, (std::vector<std::string>{"Current_I2C_BUS_ID = 0",
                                                        "I2CAddressTEMP = a0", "I2CmdTEMP = ff"}));

    rig.host.Click(rig.page, t::i2c::kExtCmd);
    rig.host.Type(t::i2c::kExtCmdHigh, "12");
    rig.host.Type(t::i2c::kExtCmdLow, "34");
    rig.host.Click(rig.page, t::i2c::kRead);
    rig.host.Type(t::i2c::kReadCount, "40");
    rig.api.readBytes = {0xDE, 0xAD};
    rig.Start(t::i2c::kRead, "50");
    // An extended command joins the high and low parts and sets the top bit: 12 and 34 give
    // 80001234. A read count of 40 is cut to the maximum of 32, printed as 20, and 32 is also
    // passed as the buffer length.
    EXPECT_EQ(rig.api.calls.back(), "I2CReadTransfer(0, a0, 80001234, 20, 20)");
    EXPECT_EQ(rig.Text(t::i2c::kReadCount), "32");
    EXPECT_EQ(rig.Text(t::i2c::kReadData).substr(0, 9), "DE AD 00 ");

    rig.host.Click(rig.page, t::i2c::kNoCmd);
    rig.Start(t::i2c::kRead, "50");
    // With no command, the command word is 40000000.
    EXPECT_EQ(rig.api.calls.back(), "I2CReadTransfer(0, a0, 40000000, 20, 20)");
}

// Choosing a function writes the stored address back, discarding the typed text.
TEST(TembrolI2cPage, WriteReadClampsToOneMoreThanTheMaximum) {
    I2cRig rig;
    rig.host.Type(t::i2c::kAddress, "typed");
    rig.host.Click(rig.page, t::i2c::kWriteRead);
    EXPECT_EQ(rig.Text(t::i2c::kAddress), "");  // put back to the member
    rig.host.Type(t::i2c::kAddress, "68");
    rig.host.Type(t::i2c::kWriteCount, "40");
    rig.host.Type(t::i2c::kReadCount, "5");
    rig.api.readBytes = {1, 2, 3, 4, 5, 6};
    rig.host.Click(rig.page, t::i2c::kStart);
    // The write count of 40 is cut to the maximum plus one, 33 (printed 21), because the raw count
    // includes one byte more than the data. The address 0x68 shifted left gives d0.
    EXPECT_EQ(rig.api.calls.back(), "I2CWriteReadRaw(0, d0, 21, 20, 5)");
    EXPECT_EQ(rig.Text(t::i2c::kWriteCount), "33");
    // With a read count of 5, four bytes are dumped, although the fake returns six.
    EXPECT_EQ(rig.Text(t::i2c::kReadData), "01 02 03 04 ");
    EXPECT_EQ(rig.host.debug.size(), 2u);

    rig.host.Type(t::i2c::kReadCount, "0");
    rig.host.Click(rig.page, t::i2c::kStart);
    EXPECT_EQ(rig.Text(t::i2c::kReadData), "");
}

// "100000050" has nine significant hex digits, so it is refused and the focus goes to the address
// field. The 33 byte tokens exceed the 32-byte maximum. No call is made, so no debug lines are
// printed either.
TEST(TembrolI2cPage, RefusesCutHexAndOverlongByteLists) {
    I2cRig rig;
    rig.Start(t::i2c::kProbe, "100000050");
    EXPECT_EQ(rig.host.focus, t::i2c::kAddress);
    std::string data;
    for (int i = 0; i < 33; ++i) {
        data += "1 ";
    }
    rig.host.Type(t::i2c::kWriteData, data);
    rig.host.Click(rig.page, t::i2c::kWrite);
    rig.host.Type(t::i2c::kWriteCount, "1");
    rig.Start(t::i2c::kWrite, "50");
    EXPECT_EQ(rig.host.focus, t::i2c::kWriteData);
    EXPECT_TRUE(rig.api.calls.empty());
    EXPECT_EQ(rig.host.messages,
              (std::vector<std::string>{t::kHexTooLong, "Enter at most 32 hexadecimal bytes."}));
    EXPECT_TRUE(rig.host.debug.empty());
}

// The first transfer sends five bytes. The second types one byte, and the bytes after it must be
// zeros, not BB and CC left over from the first.
TEST(TembrolI2cPage, WritesZerosBeyondTheBytesTyped) {
    const struct {
        int function;
        const char* count;  // the second write's; the first writes five bytes
        std::vector<uint8_t> sent;
    } cases[] = {
        {t::i2c::kWrite, "3", {0x11, 0x00, 0x00}},
        // The raw transfer's count is one more than its data bytes.
        {t::i2c::kWriteRead, "4", {0x11, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        I2cRig rig;
        rig.host.Click(rig.page, c.function);
        rig.host.Type(t::i2c::kAddress, "50");
        rig.host.Type(t::i2c::kWriteData, "AA BB CC DD EE");
        rig.host.Type(t::i2c::kWriteCount, "6");
        rig.host.Click(rig.page, t::i2c::kStart);
        rig.host.Type(t::i2c::kWriteData, "11");
        rig.host.Type(t::i2c::kWriteCount, c.count);
        rig.host.Click(rig.page, t::i2c::kStart);
        EXPECT_EQ(rig.api.calls.size(), 2u);
        EXPECT_EQ(rig.api.lastWrite, c.sent) << c.function;
    }
}

// ---- Both transfer pages ----

// The storage page or the I2C page, as a case picks, opened with an area or block of `size`
// bytes.
struct TransferRig {
    // Both rigs are built, but the references below pick one of them. The size is used both as the
    // storage area and as the I2C maximum. The page is opened through the common page type,
    // followed by clearing the calls made while opening.
    TransferRig(bool onStorage, uint32_t size) : onStorage(onStorage) {
        api.storageSize = size;
        api.i2cMax = size;
        page.OnInitDialog();
        page.OnSetActive();
        api.calls.clear();
    }
    // Selects the function; on the I2C page, the address 50 as well.
    void Choose(int function) {
        host.Click(page, function);
        if (!onStorage) {
            host.Type(t::i2c::kAddress, "50");
        }
    }
    void Start() { host.Click(page, onStorage ? t::storage::kStart : t::i2c::kStart); }

    bool onStorage;
    PageRig<t::CStoragePageB> storage{t::kStorageLayout};
    PageRig<t::CI2CPageA> i2c{t::kI2cLayout};
    // These references come after onStorage and both rigs in declaration order, so they are bound
    // only after those have been built.
    FakeDialogHost& host = onStorage ? storage.host : i2c.host;
    t::TembrolPage& page = onStorage ? static_cast<t::TembrolPage&>(storage.page) : i2c.page;
    RecordingEApi& api = onStorage ? storage.api : i2c.api;
};

// An area or block of 0 bytes clamps every count to 0 and still makes the call, so that its
// status shows; bytes typed are not stored, but a cut number is still refused.
TEST(TembrolTransferPages, ASizeOfZeroStillMakesTheCall) {
    const struct {
        const char* what;
        bool storage;
        int function;
        const char* data;
        const char* call;  // null: refused
    } cases[] = {
        {"storage write", true, t::storage::kWrite, "01 02", "StorageAreaWrite(0, 0, 0)"},
        {"I2C write", false, t::i2c::kWrite, "01 02", "I2CWriteTransfer(0, a0, 0, 0)"},
        {"I2C write-read", false, t::i2c::kWriteRead, "01", "I2CWriteReadRaw(0, a0, 1, 0, 0)"},
        {"a cut number", false, t::i2c::kWrite, "123456789", nullptr},
    };
    // With a size of 0, a write-read count is cut to 0 + 1 = 1. The I2C write is given a failing
    // status so that its status line is not empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TransferRig rig(c.storage, 0);
        rig.api.status["I2CWriteTransfer"] = EAPI_STATUS_INVALID_BLOCK_LENGTH;
        rig.Choose(c.function);
        rig.host.Type(c.storage ? t::storage::kWriteData : t::i2c::kWriteData, c.data);
        rig.host.Type(c.storage ? t::storage::kWriteCount : t::i2c::kWriteCount, "2");
        rig.Start();
        if (c.call != nullptr) {
            EXPECT_EQ(rig.api.calls, std::vector<std::string>{c.call});
            EXPECT_TRUE(rig.host.messages.empty());
            EXPECT_NE(rig.host.GetText(c.storage ? t::storage::kReturnCode : t::i2c::kReturnCode),
                      "");
        } else {
            EXPECT_TRUE(rig.api.calls.empty());
            EXPECT_EQ(rig.host.messages, std::vector<std::string>{t::kHexTooLong});
        }
    }
}

// A count that the chosen function does not use is disabled: bad text left in it is not
// refused (focus could not go there), and the field gets its last value back. A number in
// it is still read and clamped.
TEST(TembrolTransferPages, OnlyTheFieldsTheFunctionUsesAreValidated) {
    const struct {
        const char* what;
        bool storage;
        int typedUnder;  // the function under which the count was typed
        int count;
        const char* typed;
        int function;  // the function then chosen
        const char* call;
        const char* countAfter;
    } cases[] = {
        {"I2C read", false, t::i2c::kWrite, t::i2c::kWriteCount, "x", t::i2c::kRead,
         "I2CReadTransfer(0, a0, 0, 20, 0)", "0"},
        {"I2C probe", false, t::i2c::kRead, t::i2c::kReadCount, "-1", t::i2c::kProbe,
         "I2CProbeDevice(0, a0)", "0"},
        {"I2C write", false, t::i2c::kRead, t::i2c::kReadCount, "", t::i2c::kWrite,
         "I2CWriteTransfer(0, a0, 0, 0)", "0"},
        {"storage read", true, t::storage::kWrite, t::storage::kWriteCount, "x", t::storage::kRead,
         "StorageAreaRead(0, 0, 100, 0)", "0"},
        {"storage read, a number in the write count", true, t::storage::kWrite,
         t::storage::kWriteCount, "300", t::storage::kRead, "StorageAreaRead(0, 0, 100, 0)", "256"},
    };
    // Focus 0 means no field was given focus. The count field shown afterwards is the clamped
    // value: "x", "-1" and "" leave 0. In the last case, "300" in the disabled write count is cut
    // to the storage size, 256.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TransferRig rig(c.storage, c.storage ? 256 : 32);
        rig.host.Click(rig.page, c.typedUnder);
        rig.host.Type(c.count, c.typed);
        rig.Choose(c.function);
        rig.Start();
        EXPECT_TRUE(rig.host.messages.empty());
        EXPECT_EQ(rig.host.focus, 0);
        EXPECT_EQ(rig.api.calls, std::vector<std::string>{c.call});
        EXPECT_EQ(rig.host.GetText(c.count), c.countAfter);
    }
    // An enabled count is refused as before.
    I2cRig rig;
    rig.host.Click(rig.page, t::i2c::kRead);
    rig.host.Type(t::i2c::kReadCount, "x");
    rig.host.Click(rig.page, t::i2c::kStart);
    EXPECT_EQ(rig.host.messages, std::vector<std::string>{t::kEnterPositiveInteger});
    EXPECT_EQ(rig.host.focus, t::i2c::kReadCount);
    EXPECT_TRUE(rig.api.calls.empty());
}

// ---- Main window ----

TEST(TembrolMainSheet, InitialisesAfterTheFirstPageAndCreatesEachPageOnce) {
    // The hosts are passed in page order: board information, backlight, storage, I2C, watchdog and
    // GPIO.
    FakeDialogHost h0(t::kBoardInfoLayout), h1(t::kBacklightLayout), h2(t::kStorageLayout),
        h3(t::kI2cLayout), h4(t::kWdtLayout), h5(t::kGpioLayout);
    RecordingEApi api;
    VirtualClock clock;
    t::MainSheet sheet({&h0, &h1, &h2, &h3, &h4, &h5}, api, clock);
    sheet.Start();
    // Start makes no call other than LibInitialize, then sleeps 100.
    EXPECT_EQ(api.calls, std::vector<std::string>{"LibInitialize()"});
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{100});
    // Activating the board page again makes no call. Each backlight activation reads enable and
    // brightness, so with LibInitialize there are five calls.
    sheet.Activate(1);
    sheet.Activate(0);
    sheet.Activate(1);
    EXPECT_EQ(h1.controls[t::backlight::kIdList].entries.size(), 1u);  // initialised once
    EXPECT_EQ(api.calls.size(), 5u);  // two activations of two reads each
    sheet.End();
    // End uninitialises the library and sleeps 100 again.
    EXPECT_EQ(api.calls.back(), "LibUnInitialize()");
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{100, 100}));
}

// ---- Application icon ----

// Tembrol.exe carries the icon file as resource 128: it must be the drawing both front ends
// show (rewrite it with tembrol-icon after changing the drawing).
TEST(TembrolIcon, TheExecutablesIconFileIsTheDrawing) {
    // EAPI_SOURCE_DIR comes from the build as the source tree's root. The file is compared byte
    // for byte with the generated icon.
    std::ifstream in(EAPI_SOURCE_DIR "/tools/tembrol/win32/tembrol.ico", std::ios::binary);
    ASSERT_TRUE(in) << "no tools/tembrol/win32/tembrol.ico";
    std::stringstream file;
    file << in.rdbuf();
    const std::string icon = t::AppIconFile();
    EXPECT_TRUE(file.str() == icon) << "tools/tembrol/win32/tembrol.ico is not the drawing";
    // An icon directory of the three sizes, 32 bits each.
    ASSERT_GE(icon.size(), 6u + 3 * 16);
    // The icon header is: reserved word 0, type 1 (icon), and an image count of 3, each a
    // little-endian 16-bit value.
    EXPECT_EQ(icon.substr(0, 6), std::string("\0\0\1\0\3\0", 6));
    // Each 16-byte directory entry has the width in its first byte and the low byte of the bit
    // count at offset 6.
    for (size_t i = 0; i < t::kAppIconSizes.size(); ++i) {
        EXPECT_EQ(static_cast<uint8_t>(icon[6 + 16 * i]), t::kAppIconSizes[i]);
        EXPECT_EQ(static_cast<uint8_t>(icon[6 + 16 * i + 6]), 32);
    }
    // A board on a transparent ground.
    const std::vector<uint32_t> small = t::AppIconPixels(16);
    // The alpha channel is the top byte of each pixel. The top-left corner is fully transparent
    // and the centre fully opaque. The centre pixel of the 32-pixel image matches that of the
    // 16-pixel image.
    EXPECT_EQ(small[0] >> 24, 0u);
    EXPECT_EQ(small[8 * 16 + 8] >> 24, 0xFFu);
    EXPECT_EQ(t::AppIconPixels(32)[16 * 32 + 16], small[8 * 16 + 8]);
}

}  // namespace
