// Board strings and values: the table lookups, the caller's buffer rules, the management
// query's results, and each value's refresh from its source (library constant, TOLMAR
// hardware monitor, EC registers), against the fake EC, base board and TOLMAR device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "include/EApi.h"
#include "lib/eapiimplboardinfo.h"
#include "lib/tolmarhwmvalues.h"
#include "lib/velmarstate.h"
#include "platform/services.h"
#include "tests/support/ec_family_fixture.h"
#include "tests/support/fake_baseboard.h"
#include "tests/support/fake_ec_device.h"

namespace {

using testing_support::EcAccess;
using testing_support::EcFamilyTest;
using testing_support::FakeBaseBoard;
using testing_support::FakeEcDevice;
using testing_support::R;

// The EC, plus Sarnok's hardware-monitor request on its own handle: a 36-byte record.
class EcAndTolmarDevice : public platform::DeviceIo {
  public:
    // Handle the library's tolmarHandle is set to in the TOLMAR tests. Control answers requests on
    // this handle itself and passes every other handle to the fake EC, so EC traffic and monitor
    // requests share one platform device.
    static constexpr win::Handle kTolmarHandle = 0x7A;

    // The fake EC is borrowed, not owned. The fixture's base class holds it, and base members are
    // built before this member, so the pointer is valid for the device's whole life.
    explicit EcAndTolmarDevice(FakeEcDevice* ec) : ec_(ec) {}

    // The record copied whole on each successful request. The cases below set it by offset: fans
    // as four little-endian bytes at 4×node, voltages as one byte at 20+node, and temperatures as
    // one signed byte at 30+node.
    uint8_t record[36] = {};
    // When set, every monitor request fails as unsupported but is still counted, so tests can
    // check that values stored earlier survive.
    bool failHwm = false;
    // Counts every request on the monitor handle, failed ones included. Tests reset it to see how
    // often the library asked.
    int hwmRequests = 0;

    win::Handle Open(const char* path, uint32_t a, uint32_t s, uint32_t d) override {
        return ec_->Open(path, a, s, d);
    }
    bool Control(win::Handle device, uint32_t code, const void* in, uint32_t inLen, void* out,
                 uint32_t outLen, uint32_t* bytesReturned) override {
        if (device != kTolmarHandle) {
            return ec_->Control(device, code, in, inLen, out, outLen, bytesReturned);
        }
        ++hwmRequests;
        // The request fails with not-supported as the last error in three cases: when told to,
        // when the control code is not the one this fake knows, or when the caller's buffer cannot
        // hold the whole record. A short read is never given.
        if (failHwm || code != 0x88202000u || outLen < sizeof record) {
            platform::SetLastError(win::kErrorNotSupported);
            return false;
        }
        std::memcpy(out, record, sizeof record);
        *bytesReturned = sizeof record;
        return true;
    }
    bool Close(win::Handle device) override { return ec_->Close(device); }

  private:
    FakeEcDevice* ec_;
};

class BoardInfoTest : public EcFamilyTest {
  protected:
    // Services point at this fixture's fakes after the base setup. The monitor handle is left
    // invalid, so only the TOLMAR fixture below lets the library send monitor requests.
    void SetUp() override {
        EcFamilyTest::SetUp();
        platform::Services().device = &device;
        platform::Services().baseBoard = &baseBoard;
        Velmar().lib.tolmarHandle = win::kInvalidHandle;
    }

    // The string as the caller sees it with a roomy buffer.
    std::string GetString(uint32_t id, uint32_t* status = nullptr) {
        char buffer[64];
        // Prefilled with 'x' so that a missing terminator, or a write past the reported length,
        // shows up in the returned text.
        std::memset(buffer, 'x', sizeof buffer);
        uint32_t len = sizeof buffer;
        const uint32_t s = EApiBoardGetStringAImpl(id, buffer, &len);
        if (status != nullptr) {
            *status = s;
        }
        // Any non-success status, MORE_DATA included, becomes "<failed>". A wrong status is
        // therefore caught even where the buffer happens to hold the expected text.
        return s == EAPI_STATUS_SUCCESS ? std::string(buffer) : std::string("<failed>");
    }

    uint32_t GetValue(uint32_t id, uint32_t* status = nullptr) {
        // Marker the library must overwrite. A test that gets 0x5A5A5A5A back has shown that the
        // output was left unwritten.
        uint32_t value = 0x5A5A5A5A;
        const uint32_t s = EApiBoardGetValueImpl(id, &value);
        if (status != nullptr) {
            *status = s;
        }
        return value;
    }

    EcAndTolmarDevice device{&ec};
    FakeBaseBoard baseBoard;
};

// ---- Board strings ----

TEST_F(BoardInfoTest, PlatformTypeWithAShortBufferIsCutAndTerminated) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // Only 4 of the 8 bytes are offered, so the library may write only buffer[0] to buffer[3].
    uint32_t len = 4;
    EXPECT_EQ(EApiBoardGetStringAImpl(EAPI_ID_BOARD_PLATFORM_TYPE_STR, buffer, &len),
              EAPI_STATUS_MORE_DATA);
    // The needed length counts the terminator: "COMExpress" is 10 characters plus one, so 11.
    EXPECT_EQ(len, 11u);
    // The text is cut to len−1 = 3 characters and terminated at buffer[3].
    EXPECT_STREQ(buffer, "COM");
    EXPECT_EQ(buffer[4], 'x');  // nothing past the caller's size
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"pBuffer Overrun Prevented\n"});
}

TEST_F(BoardInfoTest, ZeroLengthWithoutBufferAsksForTheLength) {
    uint32_t len = 0;
    // A null buffer with length 0 is a size query: it reports the same MORE_DATA and 11 without
    // writing anything.
    EXPECT_EQ(EApiBoardGetStringAImpl(EAPI_ID_BOARD_PLATFORM_TYPE_STR, nullptr, &len),
              EAPI_STATUS_MORE_DATA);
    EXPECT_EQ(len, 11u);
}

TEST_F(BoardInfoTest, ExactAndLargerBuffersGetTheWholeText) {
    // 11 is the exact fit including the terminator. For 12 and 64 the library still writes only 11
    // bytes, so buffer[11] stays 'x'.
    for (uint32_t size : {11u, 12u, 64u}) {
        SCOPED_TRACE(size);
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        uint32_t len = size;
        EXPECT_EQ(EApiBoardGetStringAImpl(EAPI_ID_BOARD_PLATFORM_TYPE_STR, buffer, &len),
                  EAPI_STATUS_SUCCESS);
        EXPECT_EQ(len, 11u);
        EXPECT_STREQ(buffer, "COMExpress");
        EXPECT_EQ(buffer[11], 'x');
    }
    // A one-byte buffer holds just the terminator.
    char one = 'x';
    uint32_t len = 1;
    // A length of 1 has room for the terminator alone. It still counts as too short, yet the byte
    // is written as '\0'.
    EXPECT_EQ(EApiBoardGetStringAImpl(EAPI_ID_BOARD_PLATFORM_TYPE_STR, &one, &len),
              EAPI_STATUS_MORE_DATA);
    EXPECT_EQ(one, '\0');
}

TEST_F(BoardInfoTest, FixedAndUnknownStringIds) {
    uint32_t status = 0;
    // 0xFFFFFFFF is a table entry answered with its "Empty" text, not an unknown id.
    EXPECT_EQ(GetString(0xFFFFFFFF, &status), "Empty");
    EXPECT_EQ(status, EAPI_STATUS_SUCCESS);
    // Both revision string ids are unsupported, just like the arbitrary ids 7 and 0x10000. Each
    // leaves len and the buffer untouched and logs exactly one error.
    for (uint32_t id : {EAPI_ID_BOARD_REVISION_STR, EAPI_ID_BOARD_HW_REVISION_STR, 7u, 0x10000u}) {
        SCOPED_TRACE(id);
        trace.Clear();
        char buffer[16] = "untouched";
        uint32_t len = sizeof buffer;
        EXPECT_EQ(EApiBoardGetStringAImpl(id, buffer, &len), EAPI_STATUS_UNSUPPORTED);
        EXPECT_EQ(len, 16u);
        EXPECT_STREQ(buffer, "untouched");
        EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"Unrecognised String ID\n"});
    }
    // None of these ids reaches the management query.
    EXPECT_TRUE(baseBoard.queries.empty());
}

TEST_F(BoardInfoTest, EachBoardStringQueriesItsOwnProperty) {
    struct Case {
        uint32_t id;
        // Pointer to the profile field that picks where this string comes from. Setting it to
        // kSourceSoftware sends the call to the base-board query for the property named in the
        // case.
        uint32_t BoardProfile::*source;
        const char* property;
    };
    const Case cases[] = {
        {EAPI_ID_BOARD_MANUFACTURER_STR, &BoardProfile::RESOURCE_BOARD_MANUFACTURER_STR,
         "Manufacturer"},
        {EAPI_ID_BOARD_NAME_STR, &BoardProfile::RESOURCE_BOARD_NAME_STR, "Product"},
        {EAPI_ID_BOARD_SERIAL_STR, &BoardProfile::RESOURCE_BOARD_SERIAL_STR, "SerialNumber"},
        {EAPI_ID_BOARD_BIOS_REVISION_STR, &BoardProfile::RESOURCE_BOARD_BIOS_REVISION_STR,
         "Version"},
    };
    baseBoard.answers["Manufacturer"] = {FakeBaseBoard::Text("ZEP Industrial")};
    baseBoard.answers["Product"] = {FakeBaseBoard::Text("QX-7")};
    baseBoard.answers["SerialNumber"] = {FakeBaseBoard::Text("SN0042")};
    baseBoard.answers["Version"] = {FakeBaseBoard::Text("R1.07")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // State is reset for each case, so text stored by one case cannot leak into the next.
        VelmarResetState();
        Velmar().profile.*c.source = kSourceSoftware;
        baseBoard.queries.clear();
        EXPECT_EQ(GetString(c.id), baseBoard.answers[c.property][0].text);
        EXPECT_EQ(baseBoard.queries, std::vector<std::string>{c.property});

        // Not cached: every call runs the query again.
        baseBoard.answers[c.property] = {FakeBaseBoard::Text("changed")};
        EXPECT_EQ(GetString(c.id), "changed");
        // Two queries for this property in all: one for the first call and one for this call.
        EXPECT_EQ(baseBoard.queries.size(), 2u);
    }
}

TEST_F(BoardInfoTest, QueryResultsUpdateTheTextByTheirRules) {
    using Objects = std::vector<FakeBaseBoard::Object>;
    struct Case {
        const char* name;
        bool fail;
        Objects objects;
        std::string text;  // after a first successful query gave "Before"
    };
    // Covers a failed query, an empty result and several objects, where the last one wins. A null
    // property empties the text. An unreadable one is skipped and keeps whatever came before it,
    // whether from an earlier call or from an earlier object in the same result.
    const Case cases[] = {
        {"query fails", true, {}, "Before"},
        {"no object", false, {}, "Before"},
        {"last object wins",
         false,
         {FakeBaseBoard::Text("First"), FakeBaseBoard::Text("Second")},
         "Second"},
        {"null property", false, {FakeBaseBoard::Null()}, ""},
        {"unreadable property", false, {FakeBaseBoard::Unreadable()}, "Before"},
        {"unreadable after a text",
         false,
         {FakeBaseBoard::Text("First"), FakeBaseBoard::Unreadable()},
         "First"},
        {"text after a null", false, {FakeBaseBoard::Null(), FakeBaseBoard::Text("Last")}, "Last"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VelmarResetState();
        Velmar().profile.RESOURCE_BOARD_NAME_STR = kSourceSoftware;
        baseBoard.failQuery = false;
        baseBoard.answers["Product"] = {FakeBaseBoard::Text("Before")};
        // ASSERT ends the case early if the baseline is missing, because every expected text below
        // is relative to "Before".
        ASSERT_EQ(GetString(EAPI_ID_BOARD_NAME_STR), "Before");

        baseBoard.failQuery = c.fail;
        baseBoard.answers["Product"] = c.objects;
        uint32_t status = 0xFFFF;
        EXPECT_EQ(GetString(EAPI_ID_BOARD_NAME_STR, &status), c.text);
        EXPECT_EQ(status, EAPI_STATUS_SUCCESS);  // a failed query still answers
    }
}

TEST_F(BoardInfoTest, QueryBaseBoardPropertyResult) {
    BoardStringEntry entry{EAPI_ID_BOARD_SERIAL_STR, "Old"};
    baseBoard.answers["SerialNumber"] = {FakeBaseBoard::Text("New")};
    // Returns 0 on success and writes the new text into the entry.
    EXPECT_EQ(QueryBaseBoardProperty("SerialNumber", &entry), 0u);
    EXPECT_EQ(entry.Text, "New");
    baseBoard.failQuery = true;
    // A failed query returns 1 and leaves the entry's text as it was.
    EXPECT_EQ(QueryBaseBoardProperty("SerialNumber", &entry), 1u);
    EXPECT_EQ(entry.Text, "New");
    platform::Services().baseBoard = nullptr;  // no management service at all
    // Without any management service the result is the same 1, again with the text unchanged.
    EXPECT_EQ(QueryBaseBoardProperty("SerialNumber", &entry), 1u);
    EXPECT_EQ(entry.Text, "New");
}

TEST_F(BoardInfoTest, ManufacturerWithoutManagementServiceKeepsEmpty) {
    Velmar().profile.RESOURCE_BOARD_MANUFACTURER_STR = kSourceSoftware;
    baseBoard.failQuery = true;
    // The failed query leaves the table's initial "Empty" text in place.
    EXPECT_EQ(GetString(EAPI_ID_BOARD_MANUFACTURER_STR), "Empty");
}

TEST_F(BoardInfoTest, SourceNoneEmptiesTheTextAndOtherSourcesKeepIt) {
    uint32_t len = 16;
    char buffer[16];
    Velmar().profile.RESOURCE_BOARD_MANUFACTURER_STR = kSourceNone;
    EXPECT_EQ(EApiBoardGetStringAImpl(EAPI_ID_BOARD_MANUFACTURER_STR, buffer, &len),
              EAPI_STATUS_SUCCESS);
    // A length of 1 is only the terminator of the emptied text.
    EXPECT_EQ(len, 1u);
    EXPECT_STREQ(buffer, "");

    // The emptied text stays in the table for sources that do not replace it.
    Velmar().profile.RESOURCE_BOARD_MANUFACTURER_STR = kSourceEc;
    // kSourceEc has no manufacturer text of its own, so it answers what the table holds: here, the
    // empty text left by source none.
    EXPECT_EQ(GetString(EAPI_ID_BOARD_MANUFACTURER_STR), "");
    // A source with no text of its own, or an unknown one, keeps the initial text.
    Velmar().profile.RESOURCE_BOARD_SERIAL_STR = kSourceTolmar;
    EXPECT_EQ(GetString(EAPI_ID_BOARD_SERIAL_STR), "Empty");
    // 9 matches no source, so the entry is kept as well.
    Velmar().profile.RESOURCE_BOARD_SERIAL_STR = 9;
    EXPECT_EQ(GetString(EAPI_ID_BOARD_SERIAL_STR), "Empty");
    // None of these sources queries the management service.
    EXPECT_TRUE(baseBoard.queries.empty());
}

TEST_F(BoardInfoTest, StringTableOutlivesTheProfile) {
    Velmar().profile.RESOURCE_BOARD_BIOS_REVISION_STR = kSourceSoftware;
    baseBoard.answers["Version"] = {FakeBaseBoard::Text("R2.00 with a longer text")};
    EXPECT_EQ(GetString(EAPI_ID_BOARD_BIOS_REVISION_STR), "R2.00 with a longer text");
    baseBoard.answers["Version"] = {FakeBaseBoard::Text("R3")};
    EXPECT_EQ(GetString(EAPI_ID_BOARD_BIOS_REVISION_STR), "R3");  // a shorter one replaces it
    // Replacing the whole profile leaves the string table alone. The text stays until a source
    // that writes it runs again.
    Velmar().profile = BoardProfile{};
    Velmar().profile.RESOURCE_BOARD_BIOS_REVISION_STR = kSourceEc;
    EXPECT_EQ(GetString(EAPI_ID_BOARD_BIOS_REVISION_STR), "R3");
}

// ---- Board values ----

TEST_F(BoardInfoTest, EcValuesDecodeTheirRegisters) {
    using P = BoardProfile;
    struct Case {
        const char* name;
        uint32_t id;
        uint32_t P::*source;
        std::vector<std::pair<uint16_t, uint8_t>> regs;  // in the order they are read
        uint32_t value;
    };
    // clang-format off
    const Case cases[] = {
        {"boot counter", EAPI_ID_BOARD_BOOT_COUNTER_VAL, &P::RESOURCE_BOARD_BOOT_COUNTER_VAL,
         {{0x74, 0x00}, {0x75, 0x01}, {0x76, 0x02}, {0x77, 0x03}}, 0x00010203},
        {"boot counter, all bits", EAPI_ID_BOARD_BOOT_COUNTER_VAL,
         &P::RESOURCE_BOARD_BOOT_COUNTER_VAL,
         {{0x74, 0xFE}, {0x75, 0xDC}, {0x76, 0xBA}, {0x77, 0x98}}, 0xFEDCBA98},
        {"running time", EAPI_ID_BOARD_RUNNING_TIME_METER_VAL,
         &P::RESOURCE_BOARD_RUNNING_TIME_METER_VAL,
         {{0x70, 0}, {0x71, 2}, {0x72, 3}, {0x73, 4}}, 3064},
        {"running time, days above 255", EAPI_ID_BOARD_RUNNING_TIME_METER_VAL,
         &P::RESOURCE_BOARD_RUNNING_TIME_METER_VAL,
         {{0x70, 1}, {0x71, 0}, {0x72, 0}, {0x73, 0}}, 256 * 24 * 60},
        {"cpu temperature", EAPI_ID_HWMON_CPU_TEMP, &P::RESOURCE_HWMON_CPU_TEMP,
         {{0x0200, 45}}, 3181},
        {"cpu temperature is unsigned", EAPI_ID_HWMON_CPU_TEMP, &P::RESOURCE_HWMON_CPU_TEMP,
         {{0x0200, 0xFF}}, 2731 + 2550},
        {"system temperature", EAPI_ID_HWMON_SYSTEM_TEMP, &P::RESOURCE_HWMON_SYSTEM_TEMP,
         {{0x020E, 30}}, 3031},
        {"core voltage", EAPI_ID_HWMON_VOLTAGE_VCORE, &P::RESOURCE_HWMON_VOLTAGE_VCORE,
         {{0x0212, 0x03}, {0x0213, 0xFF}}, 3000},
        {"3.3 V", EAPI_ID_HWMON_VOLTAGE_3V3, &P::RESOURCE_HWMON_VOLTAGE_3V3,
         {{0x021A, 0x02}, {0x021B, 0x00}}, 1501 * 2},
        {"5 V", EAPI_ID_HWMON_VOLTAGE_5V, &P::RESOURCE_HWMON_VOLTAGE_5V,
         {{0x021C, 0x01}, {0x021D, 0x55}}, 1000 * 2},
        {"12 V", EAPI_ID_HWMON_VOLTAGE_12V, &P::RESOURCE_HWMON_VOLTAGE_12V,
         {{0x021E, 0x03}, {0x021F, 0xFF}}, 12900},
        {"12 V from 341", EAPI_ID_HWMON_VOLTAGE_12V, &P::RESOURCE_HWMON_VOLTAGE_12V,
         {{0x021E, 0x01}, {0x021F, 0x55}}, 4300},
        {"12 V, each division truncates", EAPI_ID_HWMON_VOLTAGE_12V,
         &P::RESOURCE_HWMON_VOLTAGE_12V, {{0x021E, 0x00}, {0x021F, 0x01}}, 2 * 43 / 10},
        {"12 V, largest word", EAPI_ID_HWMON_VOLTAGE_12V, &P::RESOURCE_HWMON_VOLTAGE_12V,
         {{0x021E, 0xFF}, {0x021F, 0xFF}}, 192184 * 43 / 10},
        {"battery, high byte at 0x25", EAPI_ID_HWMON_VOLTAGE_VBAT,
         &P::RESOURCE_HWMON_VOLTAGE_VBAT, {{0x0025, 0x0B}, {0x0024, 0xB8}}, 3000},
        {"cpu fan", EAPI_ID_HWMON_FAN_CPU, &P::RESOURCE_HWMON_FAN_CPU,
         {{0x0226, 0x0F}, {0x0227, 0xA0}}, 4000},
        {"system fan", EAPI_ID_HWMON_FAN_SYSTEM, &P::RESOURCE_HWMON_FAN_SYSTEM,
         {{0x0228, 0x05}, {0x0229, 0xDC}}, 1500},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VelmarResetState();
        // The library reads the fake EC only while it holds the EC handle. The handle is set after
        // the reset, which would otherwise clear it.
        Velmar().lib.ecHandle = FakeEcDevice::kEcHandle;
        Velmar().profile.*c.source = kSourceEc;
        // regs is rebuilt from the case alone. Any extra register the library read would then show
        // in the log comparison below.
        ec.regs.clear();
        std::vector<EcAccess> expected;
        for (const auto& [address, value] : c.regs) {
            ec.regs[address] = value;
            expected.push_back(R(address, value));
        }
        ec.log.clear();
        trace.Clear();
        uint32_t status = 0xFFFF;
        // Boot counter: 0x74 to 0x77, with 0x74 highest. Running time in minutes: days as a word
        // from 0x70 (high) and 0x71, then hours at 0x72 and minutes at 0x73, so 2×1440+3×60+4 =
        // 3064. Temperatures: 2731 + 10 × the unsigned byte, so 45 gives 3181. Battery and fans:
        // the word as read.
        EXPECT_EQ(GetValue(c.id, &status), c.value);
        EXPECT_EQ(status, EAPI_STATUS_SUCCESS);
        // Voltage words are first scaled by 3000/1023 with truncation. 3.3 V and 5 V then double
        // the result, and 12 V multiplies by 43 and divides by 10. For example, 341 becomes 1000
        // and then 4300, and 1 becomes 2 and then 8. The log must match the address order exactly.
        EXPECT_EQ(ec.log, expected);
        ASSERT_EQ(trace.reports().size(), 1u);
        // Each value read from the EC leaves exactly one trace report, at level 'L'.
        EXPECT_EQ(trace.reports()[0].level, 'L');
    }
}

TEST_F(BoardInfoTest, FailedEcReadsCountAsZero) {
    ec.regs = {{0x74, 0x00}, {0x75, 0x01}, {0x76, 0x02}, {0x77, 0x03}, {0x0200, 45}};
    Velmar().profile.RESOURCE_BOARD_BOOT_COUNTER_VAL = kSourceEc;
    Velmar().profile.RESOURCE_HWMON_CPU_TEMP = kSourceEc;
    Velmar().profile.RESOURCE_HWMON_VOLTAGE_12V = kSourceEc;

    // Only the read of 0x76 fails. It counts as 0, so 0x00010203 becomes 0x00010003, and the call
    // still succeeds.
    ec.failWhen = [](const EcAccess& a) { return a.address == 0x76; };
    uint32_t status = 0xFFFF;
    EXPECT_EQ(GetValue(EAPI_ID_BOARD_BOOT_COUNTER_VAL, &status), 0x00010003u);
    EXPECT_EQ(status, EAPI_STATUS_SUCCESS);

    ec.failWhen = [](const EcAccess&) { return true; };
    EXPECT_EQ(GetValue(EAPI_ID_BOARD_BOOT_COUNTER_VAL, &status), 0u);
    EXPECT_EQ(status, EAPI_STATUS_SUCCESS);
    // With every read failing, the temperature still adds its 2731 offset to a raw 0. The 12 V
    // chain gives 0.
    EXPECT_EQ(GetValue(EAPI_ID_HWMON_CPU_TEMP, &status), 2731u);
    EXPECT_EQ(GetValue(EAPI_ID_HWMON_VOLTAGE_12V, &status), 0u);
    EXPECT_EQ(status, EAPI_STATUS_SUCCESS);

    // Without the EC device at all: the same, and no request leaves the library.
    Velmar().lib.ecHandle = win::kInvalidHandle;
    ec.requests = 0;
    EXPECT_EQ(GetValue(EAPI_ID_HWMON_CPU_TEMP, &status), 2731u);
    EXPECT_EQ(ec.requests, 0);
}

TEST_F(BoardInfoTest, InitialValuesAndLibraryConstants) {
    struct Case {
        const char* name;
        uint32_t id;
        uint32_t BoardProfile::*source;
        uint32_t initial;   // answered with a source that keeps (the EC for these)
        uint32_t constant;  // answered with source 1
    };
    const Case cases[] = {
        {"pnp id", EAPI_ID_BOARD_PNPID_VAL, &BoardProfile::RESOURCE_BOARD_PNPID_VAL, 0xA741,
         0x2C44},
        {"platform revision", EAPI_ID_BOARD_PLATFORM_REV_VAL,
         &BoardProfile::RESOURCE_BOARD_PLATFORM_REV_VAL, 0x02000000, 0x01000000},
        {"driver version", EAPI_ID_BOARD_DRIVER_VERSION_VAL,
         &BoardProfile::RESOURCE_BOARD_DRIVER_VERSION_VAL, 0xFFFFFFFF, 0x01000000},
        {"library version", EAPI_ID_BOARD_LIB_VERSION_VAL,
         &BoardProfile::RESOURCE_BOARD_LIB_VERSION_VAL, 0xFFFFFFFF, 0x00070003},
        {"boot counter", EAPI_ID_BOARD_BOOT_COUNTER_VAL,
         &BoardProfile::RESOURCE_BOARD_BOOT_COUNTER_VAL, 0xFFFFFFFF, 0xFFFFFFFF},
        {"chipset temperature", EAPI_ID_HWMON_CHIPSET_TEMP,
         &BoardProfile::RESOURCE_HWMON_CHIPSET_TEMP, 0xFFFFFFFF, 0xFFFFFFFF},
        {"2.5 V", EAPI_ID_HWMON_VOLTAGE_2V5, &BoardProfile::RESOURCE_HWMON_VOLTAGE_2V5, 0xFFFFFFFF,
         0xFFFFFFFF},
        {"5 V standby", EAPI_ID_HWMON_VOLTAGE_5VSB, &BoardProfile::RESOURCE_HWMON_VOLTAGE_5VSB,
         0xFFFFFFFF, 0xFFFFFFFF},
        {"cpu fan", EAPI_ID_HWMON_FAN_CPU, &BoardProfile::RESOURCE_HWMON_FAN_CPU, 0xFFFFFFFF,
         0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VelmarResetState();
        Velmar().lib.ecHandle = FakeEcDevice::kEcHandle;
        uint32_t status = 0xFFFF;
        // The EC source would read these two ids. An unknown source number (7) is used instead, so
        // the table's initial entry is seen without any EC traffic.
        if (c.id == EAPI_ID_BOARD_BOOT_COUNTER_VAL || c.id == EAPI_ID_HWMON_FAN_CPU) {
            Velmar().profile.*c.source = 7;  // an unknown source keeps the entry
        } else {
            // For the other ids the EC source has no reading and leaves the entry as it is.
            Velmar().profile.*c.source = kSourceEc;
        }
        EXPECT_EQ(GetValue(c.id, &status), c.initial);
        EXPECT_EQ(status, EAPI_STATUS_SUCCESS);
        // kSourceSoftware replaces the entry with a library constant. For boot counter, chipset
        // temperature, 2.5 V, 5 V standby and CPU fan, that constant is 0xFFFFFFFF as well.
        Velmar().profile.*c.source = kSourceSoftware;
        EXPECT_EQ(GetValue(c.id, &status), c.constant);
        EXPECT_EQ(status, EAPI_STATUS_SUCCESS);
    }
    // No case touched the EC, even though the handle was set each time.
    EXPECT_TRUE(ec.log.empty());
}

TEST_F(BoardInfoTest, PnpIdBySourceAndTheOverwriteBySourceNone) {
    uint32_t status = 0;
    Velmar().profile.RESOURCE_BOARD_PNPID_VAL = kSourceEc;
    EXPECT_EQ(GetValue(EAPI_ID_BOARD_PNPID_VAL, &status), 0xA741u);
    Velmar().profile.RESOURCE_BOARD_PNPID_VAL = kSourceSoftware;
    EXPECT_EQ(GetValue(EAPI_ID_BOARD_PNPID_VAL, &status), 0x2C44u);

    Velmar().profile.RESOURCE_BOARD_PNPID_VAL = kSourceNone;
    trace.Clear();
    // Source none rejects the id and leaves the caller's value unwritten, but it also sets the
    // table entry to 0xFFFFFFFF, as the next call shows.
    EXPECT_EQ(GetValue(EAPI_ID_BOARD_PNPID_VAL, &status), 0x5A5A5A5Au);  // not written
    EXPECT_EQ(status, EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"Unrecognised Value ID\n"});

    // Source 0 left the unknown value behind; a source that keeps now answers it.
    Velmar().profile.RESOURCE_BOARD_PNPID_VAL = kSourceEc;
    EXPECT_EQ(GetValue(EAPI_ID_BOARD_PNPID_VAL, &status), 0xFFFFFFFFu);
    EXPECT_EQ(status, EAPI_STATUS_SUCCESS);
}

TEST_F(BoardInfoTest, UnknownValueIdsAreUnsupported) {
    for (uint32_t id :
         {EAPI_ID_GET_EAPI_SPEC_VERSION, 5u, 0x10002u, 0x20003u, 0x21000u, 0x22002u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        trace.Clear();
        uint32_t status = 0;
        EXPECT_EQ(GetValue(id, &status), 0x5A5A5A5Au);
        EXPECT_EQ(status, EAPI_STATUS_UNSUPPORTED);
        EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"Unrecognised Value ID\n"});
    }
}

TEST_F(BoardInfoTest, ValueTableOutlivesTheProfile) {
    ec.regs = {{0x0200, 50}};
    Velmar().profile.RESOURCE_HWMON_CPU_TEMP = kSourceEc;
    // 50 becomes 2731 + 500 = 3231, and the result is stored in the table.
    EXPECT_EQ(GetValue(EAPI_ID_HWMON_CPU_TEMP), 3231u);
    // A later source that keeps answers the last stored value, without reading the EC.
    Velmar().profile.RESOURCE_HWMON_CPU_TEMP = kSourceSoftware;
    ec.log.clear();
    EXPECT_EQ(GetValue(EAPI_ID_HWMON_CPU_TEMP), 3231u);
    EXPECT_TRUE(ec.log.empty());
}

// ---- Values from the TOLMAR hardware monitor ----

class BoardInfoTolmarTest : public BoardInfoTest {
  protected:
    void SetUp() override {
        BoardInfoTest::SetUp();
        // Tests in this fixture let the library reach the fake monitor through its handle.
        Velmar().lib.tolmarHandle = EcAndTolmarDevice::kTolmarHandle;
    }
    void SetFan(int i, uint32_t rpm) {
        for (int b = 0; b < 4; ++b) {
            // Little-endian, four bytes at 4×i. For example, 2400 at node 1 fills record[4] to
            // record[7].
            device.record[4 * i + b] = static_cast<uint8_t>(rpm >> (8 * b));
        }
    }
};

TEST_F(BoardInfoTolmarTest, WithoutTheDeviceTheZeroBlockIsUsed) {
    Velmar().lib.tolmarHandle = win::kInvalidHandle;
    Velmar().profile.RESOURCE_HWMON_CPU_TEMP = kSourceTolmar;
    Velmar().profile.RESOURCE_HWMON_VOLTAGE_3V3 = kSourceTolmar;
    Velmar().profile.RESOURCE_HWMON_FAN_SYSTEM = kSourceTolmar;
    uint32_t status = 0xFFFF;
    // With no monitor handle, values are converted from an all-zero block: the temperature becomes
    // 2731, and the voltage and fan become 0.
    EXPECT_EQ(GetValue(EAPI_ID_HWMON_CPU_TEMP, &status), 2731u);
    EXPECT_EQ(status, EAPI_STATUS_SUCCESS);
    EXPECT_EQ(GetValue(EAPI_ID_HWMON_VOLTAGE_3V3, &status), 0u);
    EXPECT_EQ(status, EAPI_STATUS_SUCCESS);
    EXPECT_EQ(GetValue(EAPI_ID_HWMON_FAN_SYSTEM, &status), 0u);
    // No request is sent, and nothing falls back to the EC.
    EXPECT_EQ(device.hwmRequests, 0);
    EXPECT_TRUE(ec.log.empty());
}

TEST_F(BoardInfoTolmarTest, TemperaturesVoltagesAndFansFromTheirNodes) {
    // Temperatures are signed: 40 gives 2731+400 = 3131, 0xFB (−5) gives 2681, and 0x80 (−128)
    // gives 1451.
    device.record[30] = 40;    // temperature 1
    device.record[31] = 0xFB;  // -5 degrees
    device.record[32] = 0x80;  // -128 degrees
    // By default a voltage byte counts 16 mV, so 200 gives 3200 and 255 gives 4080.
    device.record[20 + 3] = 200;
    device.record[20 + 9] = 255;
    SetFan(1, 2400);
    // Fans are 32-bit counts taken whole, so 987654 survives beyond 16 bits.
    SetFan(4, 987654);
    struct Case {
        const char* name;
        uint32_t id;
        uint32_t BoardProfile::*source;
        uint32_t BoardProfile::*node;
        uint32_t nodeValue;
        uint32_t value;
    };
    const Case cases[] = {
        {"cpu temperature node 0", EAPI_ID_HWMON_CPU_TEMP, &BoardProfile::RESOURCE_HWMON_CPU_TEMP,
         &BoardProfile::TOLMAR_ID_HWMON_CPU_TEMP, 0, 3131},
        {"chipset temperature node 1", EAPI_ID_HWMON_CHIPSET_TEMP,
         &BoardProfile::RESOURCE_HWMON_CHIPSET_TEMP, &BoardProfile::TOLMAR_ID_HWMON_CHIPSET_TEMP, 1,
         2681},
        {"system temperature node 2", EAPI_ID_HWMON_SYSTEM_TEMP,
         &BoardProfile::RESOURCE_HWMON_SYSTEM_TEMP, &BoardProfile::TOLMAR_ID_HWMON_SYSTEM_TEMP, 2,
         1451},
        {"temperature node 3", EAPI_ID_HWMON_CPU_TEMP, &BoardProfile::RESOURCE_HWMON_CPU_TEMP,
         &BoardProfile::TOLMAR_ID_HWMON_CPU_TEMP, 3, 0},
        {"3.3 V node 3", EAPI_ID_HWMON_VOLTAGE_3V3, &BoardProfile::RESOURCE_HWMON_VOLTAGE_3V3,
         &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_3V3, 3, 3200},
        {"2.5 V node 9", EAPI_ID_HWMON_VOLTAGE_2V5, &BoardProfile::RESOURCE_HWMON_VOLTAGE_2V5,
         &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_2V5, 9, 4080},
        {"12 V node 10", EAPI_ID_HWMON_VOLTAGE_12V, &BoardProfile::RESOURCE_HWMON_VOLTAGE_12V,
         &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_12V, 10, 0},
        {"cpu fan node 1", EAPI_ID_HWMON_FAN_CPU, &BoardProfile::RESOURCE_HWMON_FAN_CPU,
         &BoardProfile::TOLMAR_ID_HWMON_FAN_CPU, 1, 2400},
        {"system fan node 4", EAPI_ID_HWMON_FAN_SYSTEM, &BoardProfile::RESOURCE_HWMON_FAN_SYSTEM,
         &BoardProfile::TOLMAR_ID_HWMON_FAN_SYSTEM, 4, 987654},
        {"system fan node 5", EAPI_ID_HWMON_FAN_SYSTEM, &BoardProfile::RESOURCE_HWMON_FAN_SYSTEM,
         &BoardProfile::TOLMAR_ID_HWMON_FAN_SYSTEM, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the profile is reset between cases, not the value table. Still, a node beyond its
        // block (temperature 3, voltage 10, fan 5) answers 0, even where an earlier case stored a
        // value for that id.
        Velmar().profile = BoardProfile{};
        Velmar().profile.*c.source = kSourceTolmar;
        Velmar().profile.*c.node = c.nodeValue;
        device.hwmRequests = 0;
        uint32_t status = 0xFFFF;
        EXPECT_EQ(GetValue(c.id, &status), c.value);
        EXPECT_EQ(status, EAPI_STATUS_SUCCESS);
        EXPECT_EQ(device.hwmRequests, 1);  // every request reads the monitor again
    }
    EXPECT_TRUE(ec.log.empty());
}

TEST_F(BoardInfoTolmarTest, NegativeFactorSubtractsTheOffset) {
    // Per-node volt scale kept in the library's shared state. Changing it here affects the next
    // conversion.
    TolmarVoltScale& scale = Velmar().tolmarHwmValues.scale;
    scale.factor[1] = -0.1f;
    // A negative factor uses its magnitude and then subtracts the offset in volts: 100 × 0.1 − 5 =
    // 5 V, which gives 5000 mV.
    scale.subtrahend[1] = 5.0f;
    Velmar().profile.RESOURCE_HWMON_VOLTAGE_VBAT = kSourceTolmar;
    Velmar().profile.TOLMAR_ID_HWMON_VOLTAGE_VBAT = 1;
    device.record[21] = 100;
    EXPECT_EQ(GetValue(EAPI_ID_HWMON_VOLTAGE_VBAT), 5000u);
    // 20 × 0.1 − 5 = −3 V, and the negative result comes back as a 32-bit two's complement.
    device.record[21] = 20;
    EXPECT_EQ(GetValue(EAPI_ID_HWMON_VOLTAGE_VBAT), 0xFFFFF448u);  // -3000 mV
}

TEST_F(BoardInfoTolmarTest, FailedReadKeepsTheLastValues) {
    device.record[30] = 25;
    device.record[20] = 100;
    Velmar().profile.RESOURCE_HWMON_CPU_TEMP = kSourceTolmar;
    Velmar().profile.RESOURCE_HWMON_VOLTAGE_VCORE = kSourceTolmar;
    // 25 gives 2981. That one successful request converts the whole block, so the core voltage
    // (100 × 16 = 1600) is stored without being asked for.
    EXPECT_EQ(GetValue(EAPI_ID_HWMON_CPU_TEMP), 2981u);
    device.failHwm = true;
    device.record[30] = 90;
    // The request fails, so the changed record is never seen, and the stored 2981 is answered.
    EXPECT_EQ(GetValue(EAPI_ID_HWMON_CPU_TEMP), 2981u);
    EXPECT_EQ(GetValue(EAPI_ID_HWMON_VOLTAGE_VCORE), 1600u);
}

TEST_F(BoardInfoTolmarTest, NodesFromTheConfiguredCountOnKeepTheirValues) {
    device.record[20 + 5] = 100;
    Velmar().profile.RESOURCE_HWMON_VOLTAGE_5V = kSourceTolmar;
    Velmar().profile.TOLMAR_ID_HWMON_VOLTAGE_5V = 5;
    EXPECT_EQ(GetValue(EAPI_ID_HWMON_VOLTAGE_5V), 1600u);
    // Only nodes below the configured count are converted, so node 5 keeps the 1600 stored
    // earlier.
    Velmar().tolmarHwmValues.scale.nodes = 4;
    device.record[20 + 5] = 200;
    EXPECT_EQ(GetValue(EAPI_ID_HWMON_VOLTAGE_5V), 1600u);  // node 5 is no longer converted
    Velmar().tolmarHwmValues.scale.nodes = 200;            // more than the block holds
    // A count above the block's size still converts node 5: 200 × 16 = 3200.
    EXPECT_EQ(GetValue(EAPI_ID_HWMON_VOLTAGE_5V), 3200u);
}

TEST_F(BoardInfoTolmarTest, TolmarKeepsBoardCountersAndVersions) {
    Velmar().profile.RESOURCE_BOARD_BOOT_COUNTER_VAL = kSourceTolmar;
    Velmar().profile.RESOURCE_BOARD_PNPID_VAL = kSourceTolmar;
    EXPECT_EQ(GetValue(EAPI_ID_BOARD_BOOT_COUNTER_VAL), 0xFFFFFFFFu);
    EXPECT_EQ(GetValue(EAPI_ID_BOARD_PNPID_VAL), 0xA741u);
    // The TOLMAR source has no board counter or PnP reading. Both entries keep their initial
    // values, and no monitor request is sent.
    EXPECT_EQ(device.hwmRequests, 0);
}

TEST(TolmarReadHwm, GuardsSendNothing) {
    testing_support::ScopedServices scoped;
    FakeEcDevice ec;
    EcAndTolmarDevice device(&ec);
    platform::Services().device = &device;
    TolmarHwmValues values;
    values.Fan[0] = 77;
    // Cleared first, so the error codes checked below can only come from the guard checks.
    platform::SetLastError(0);
    // Each guard returns 0 and sets its own last error, checked in order: the invalid handle
    // first, then a null output. Neither guard sends a request or touches the values.
    EXPECT_EQ(TolmarReadHwm(win::kInvalidHandle, &values), 0u);
    EXPECT_EQ(platform::GetLastError(), win::kErrorInvalidHandle);
    EXPECT_EQ(TolmarReadHwm(EcAndTolmarDevice::kTolmarHandle, nullptr), 0u);
    EXPECT_EQ(platform::GetLastError(), win::kErrorInvalidUserBuffer);
    EXPECT_EQ(device.hwmRequests, 0);
    EXPECT_EQ(values.Fan[0], 77u);
}

}  // namespace

namespace {

// The exported functions hand over to the tables after their own checks.
TEST_F(BoardInfoTest, ExportedFunctionsReachTheTables) {
    // The exported functions are called with the flag set, as if library initialisation had run.
    Velmar().lib.initialised = 1;
    char buffer[4];
    uint32_t len = sizeof buffer;
    // Same cut as the Impl function: the 4-byte buffer gets "COM", and len reports the needed 11.
    EXPECT_EQ(EApiBoardGetStringA(EAPI_ID_BOARD_PLATFORM_TYPE_STR, buffer, &len),
              EAPI_STATUS_MORE_DATA);
    EXPECT_EQ(len, 11u);
    EXPECT_STREQ(buffer, "COM");

    ec.regs[0x0200] = 45;
    Velmar().profile.RESOURCE_HWMON_CPU_TEMP = kSourceEc;
    uint32_t value = 0;
    EXPECT_EQ(EApiBoardGetValue(EAPI_ID_HWMON_CPU_TEMP, &value), EAPI_STATUS_SUCCESS);
    // 45 gives 2731 + 450 = 3181, the same result the Impl function produces.
    EXPECT_EQ(value, 3181u);
}

}  // namespace
