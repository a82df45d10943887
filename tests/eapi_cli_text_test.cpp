// The eapi tool's text handling: numbers and hex bytes as users type them, hex dumps, board
// values with their units, status names.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "include/EApi.h"
#include "tools/eapi/board_items.h"
#include "tools/eapi/hex.h"
#include "tools/eapi/status_names.h"

namespace {

using namespace eapi_cli;

// Numbers are decimal, or hexadecimal after 0x or 0X, up to UINT32_MAX. One past that in either
// base fails, and so do a bare prefix, a sign and any trailing character, a space included.
TEST(EapiCliText, NumbersAreDecimalOrHexWithinThirtyTwoBits) {
    struct Case {
        const char* text;
        std::optional<uint32_t> value;
    };
    const Case cases[] = {
        {"0", 0u},
        {"16", 16u},
        {"0x10", 16u},
        {"0X1f", 31u},
        {"010", 10u},  // a leading zero is not octal
        {"4294967295", UINT32_MAX},
        {"0xFFFFFFFF", UINT32_MAX},
        {"4294967296", std::nullopt},
        {"0x100000000", std::nullopt},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1 ", std::nullopt},
        {"12a", std::nullopt},
        {"0xg", std::nullopt},
    };
    // The text is quoted in the failure message so that a trailing space shows.
    for (const Case& c : cases) {
        EXPECT_EQ(ParseNumber(c.text), c.value) << "'" << c.text << "'";
    }
}

TEST(EapiCliText, HexBytesInTheFormsUsersType) {
    using Bytes = std::vector<uint8_t>;
    struct Case {
        std::vector<std::string> tokens;
        std::optional<Bytes> bytes;
    };
    // A byte may be split across tokens or packed into one. Spaces, colons and commas separate
    // bytes, and each token may carry its own 0x. An odd count of digits fails, and so does input
    // with no digits at all.
    const Case cases[] = {
        {{"de", "ad"}, Bytes{0xDE, 0xAD}},
        {{"dead BEEF"}, Bytes{0xDE, 0xAD, 0xBE, 0xEF}},
        {{"de:ad,be"}, Bytes{0xDE, 0xAD, 0xBE}},
        {{"0xde", "0XAD01"}, Bytes{0xDE, 0xAD, 0x01}},
        {{"00"}, Bytes{0x00}},
        {{"d"}, std::nullopt},
        {{"dea"}, std::nullopt},
        {{"zz"}, std::nullopt},
        {{"de", "0x"}, std::nullopt},
        {{"de ad g0"}, std::nullopt},
        {{}, std::nullopt},
        {{" , "}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<Bytes> bytes = ParseHexBytes(c.tokens, &error);
        EXPECT_EQ(bytes, c.bytes) << testing::PrintToString(c.tokens);
        // The error text is set exactly when parsing fails, so an empty error always goes with a
        // result.
        EXPECT_EQ(error.empty(), c.bytes.has_value()) << error;
    }
    std::string error;
    ParseHexBytes({"de", "ad", "g0"}, &error);
    // The message quotes the bad token as it was given.
    EXPECT_NE(error.find("'g0'"), std::string::npos) << error;
}

TEST(EapiCliText, HexDumpLinesStartAtTheFirstOffset) {
    std::vector<uint8_t> bytes = {'S', 'I', 'M', 0x00, 0x7F, 0x20};
    // Pads the six given bytes to 17 with 0xAB, so the dump runs one byte onto a second line.
    bytes.resize(17, 0xAB);
    // Offsets print as four hex digits, starting at the given one and stepping 16 per line. The
    // short last line is padded so its character column lines up. Bytes that do not print show as
    // '.', while 0x20 stays a space.
    EXPECT_EQ(HexDump(bytes, 0x10),
              "0010  53 49 4d 00 7f 20 ab ab ab ab ab ab ab ab ab ab  |SIM.. ..........|\n"
              "0020  ab                                               |.|\n");
    // The output is lower case, with no separators.
    EXPECT_EQ(HexString({0xDE, 0xAD, 0x01}), "dead01");
}

TEST(EapiCliText, BoardValuesReadInTheirUnits) {
    struct Case {
        ValueKind kind;
        uint32_t raw;
        const char* text;
        nlohmann::ordered_json json;
    };
    // The two temperatures are 500 raw apart and read 50.0 °C apart, so a raw step is a tenth of a
    // degree. For minutes, 3064 = 2·1440 + 3·60 + 4. For versions, the top two bytes are major and
    // minor and the low 16 bits are the third part: 0xABCD is 43981. Counts and versions carry no
    // unit.
    const Case cases[] = {
        {ValueKind::kTemperature,
         3181,
         "45.0 °C",
         {{"raw", 3181}, {"value", 45.0}, {"unit", "°C"}}},
        {ValueKind::kTemperature,
         2681,
         "-5.0 °C",
         {{"raw", 2681}, {"value", -5.0}, {"unit", "°C"}}},
        {ValueKind::kVoltage,
         12001,
         "12.001 V",
         {{"raw", 12001}, {"value", 12.001}, {"unit", "V"}}},
        {ValueKind::kFanSpeed, 3200, "3200 rpm", {{"raw", 3200}, {"value", 3200}, {"unit", "rpm"}}},
        {ValueKind::kMinutes,
         3064,
         "3064 min (2 d 3 h 4 min)",
         {{"raw", 3064}, {"value", 3064}, {"unit", "min"}}},
        {ValueKind::kCount, 16, "16", {{"raw", 16}, {"value", 16}}},
        {ValueKind::kVersion, 0x00070003, "0.7.3", {{"raw", 0x00070003}, {"value", "0.7.3"}}},
        {ValueKind::kVersion,
         0x0102ABCD,
         "1.2.43981",
         {{"raw", 0x0102ABCD}, {"value", "1.2.43981"}}},
        {ValueKind::kPnpId, 0x2C44, "QAL", {{"raw", 0x2C44}, {"value", "QAL"}}},
        {ValueKind::kPnpId,
         EAPI_CREATE_PNPID('P', 'M', 'G'),
         "PMG",
         {{"raw", EAPI_CREATE_PNPID('P', 'M', 'G')}, {"value", "PMG"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValueText(c.kind, c.raw), c.text);
        EXPECT_EQ(ValueJson(c.kind, c.raw), c.json) << c.text;
    }
}

TEST(EapiCliText, StatusesAreNamedWithTheirNumber) {
    EXPECT_EQ(DescribeStatus(EAPI_STATUS_NOT_FOUND),
              "EAPI_STATUS_NOT_FOUND (0xFFFFFBFF): no device answered");
    // rfind at position 0 checks only the prefix, leaving the hint after it free.
    EXPECT_EQ(DescribeStatus(EAPI_STATUS_SUCCESS).rfind("EAPI_STATUS_SUCCESS (0x00000000)", 0), 0u);
    // Unknown codes still show their number, padded to eight hex digits.
    EXPECT_EQ(DescribeStatus(0x1234), "unknown status (0x00001234)");
}

}  // namespace
