// The drivers' trace formatting: each conversion, widths, missing arguments and the cut.
#include "drivers/common/trace_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// One row of the conversion table: the format, up to four 32-bit arguments, how many of them
// count, and the exact text FormatTrace must produce.
struct TraceCase {
    const char* format;
    int32_t args[4];
    uint32_t argCount;
    const char* expected;
};

// Arguments past argCount read as 0, so the last row prints its fifth %d as 0. A lone trailing %
// ends the output without printing anything.
const TraceCase kTraceCases[] = {
    {"plain text", {}, 0, "plain text"},
    {"%d and %ld", {-42, 7}, 2, "-42 and 7"},
    {"id %x", {0x8728}, 1, "id 8728"},
    {"%x", {-1}, 1, "ffffffff"},  // hexadecimal shows the 32 bits unsigned
    {"[%04x]", {0x2e}, 1, "[002e]"},
    {"[%4d]", {-5}, 1, "[  -5]"},
    {"[%2d]", {12345}, 1, "[12345]"},  // a width never cuts digits
    {"%d%%", {50}, 1, "50%"},
    {"%d %d", {3}, 1, "3 0"},  // past the last argument: 0
    {"%d", {INT32_MIN}, 1, "-2147483648"},
    {"stops %", {1}, 1, "stops "},
    {"%d %d %d %d %d", {1, 2, 3, 4}, 4, "1 2 3 4 0"},
};

TEST(TraceFormat, ConversionsAsTheTableSays) {
    for (const TraceCase& c : kTraceCases) {
        char text[64];
        // The length must equal the expected text's size, so it counts the characters written
        // without the terminator.
        const uint32_t length =
            drivers::FormatTrace(text, sizeof text, c.format, c.args, c.argCount);
        EXPECT_STREQ(text, c.expected) << c.format;
        EXPECT_EQ(length, std::string(c.expected).size()) << c.format;
    }
}

TEST(TraceFormat, CutsToTheBufferAndTerminates) {
    char text[8];
    std::memset(text, 'x', sizeof text);
    const int32_t args[] = {0x1234};
    // "value 0000123" does not fit in 8 bytes: 7 characters and the terminator are kept, and the
    // return is the cut length 7.
    EXPECT_EQ(drivers::FormatTrace(text, sizeof text, "value %08x", args, 1), 7u);
    EXPECT_STREQ(text, "value 0");

    char one[1] = {'x'};
    // A one-byte buffer holds only the terminator, so 0 is returned.
    EXPECT_EQ(drivers::FormatTrace(one, sizeof one, "%d", args, 1), 0u);
    EXPECT_EQ(one[0], '\0');
    // A null buffer of size zero must also return 0.
    EXPECT_EQ(drivers::FormatTrace(nullptr, 0, "%d", args, 1), 0u);
}

}  // namespace
