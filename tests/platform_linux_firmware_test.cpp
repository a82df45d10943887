// The firmware window at physical 0xF0000 as the root's hardware has it: the simulated
// board's ROM with its marker, or a clear refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/linux/backends.h"
#include "tests/support/test_system.h"

namespace {

using testing_support::TestSystem;

// Where the text starts in the window, or npos.
size_t Find(const std::vector<uint8_t>& window, const std::string& text) {
    // std::search returns the first match, so a text that occurs twice is reported at its earlier
    // place; an empty text would match at 0, which no caller passes.
    const auto at = std::search(window.begin(), window.end(), text.begin(), text.end());
    return at == window.end() ? std::string::npos : static_cast<size_t>(at - window.begin());
}

TEST(FirmwareWindow, SimulatedBoardsCarryTheMarkerTheirDescriptionGives) {
    TestSystem system;
    std::vector<uint8_t> window;
    std::string error;
    // A fresh root has chosen no hardware, so the read fails and the error says so instead of
    // handing back an empty or made-up window.
    EXPECT_FALSE(system.Backend().firmware.Read(&window, &error));
    EXPECT_NE(error.find("does not say which hardware it runs on"), std::string::npos) << error;

    ASSERT_TRUE(system.UseSimulatedBoard(TestSystem::DefaultBoard()));
    ASSERT_TRUE(system.Backend().firmware.Read(&window, &error)) << error;
    // 0x10000 bytes from 0xF0000 reach exactly to 0x100000, the end of the first megabyte.
    ASSERT_EQ(window.size(), 0x10000u);
    const size_t marker = Find(window, "$$ZEP-SIM1");
    ASSERT_NE(marker, std::string::npos);
    EXPECT_EQ(window[marker + 10], 0);
    // Only the marker's 10 characters and its terminating zero differ from the 0xFF fill, so
    // 0x10000 - 11 bytes must still be 0xFF.
    EXPECT_EQ(std::count(window.begin(), window.end(), 0xFF), 0x10000 - 11);

    struct Case {
        const char* firmware;
        const char* found;  // the marker, or "" when the window has none / error part
        const char* error;
    };
    // In the last case the 10-character marker and its zero would need bytes 65530 to 65540,
    // beyond the window's last index 65535.
    const Case cases[] = {
        {R"("firmware": {"boardMarker": "$$QAL-AB12", "markerOffset": 16})", "$$QAL-AB12", ""},
        {R"("name": "erased")", "", ""},
        {R"("firmware": {"boardMarker": "$$XYZ-AB12"})", "", "firmware.boardMarker"},
        {R"("firmware": {"boardMarker": "$$ZEP-AB1"})", "", "firmware.boardMarker"},
        {R"("firmware": {"boardMarker": "$$ZEP-AB12", "markerOffset": 65530})", "",
         "firmware.markerOffset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        // Each case overwrites the same board file and gets back its path, which the error for
        // that board has to name.
        const std::string board =
            system.WriteFile("boards/b.json", std::string("{") + c.firmware + "}");
        ASSERT_TRUE(system.UseSimulatedBoard(board));
        // Cleared so that text left from an earlier case cannot satisfy the find below.
        error.clear();
        const bool read = system.Backend().firmware.Read(&window, &error);
        // The read succeeds exactly for the cases whose expected error part is empty.
        EXPECT_EQ(read, c.error[0] == '\0') << error;
        if (c.error[0] != '\0') {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_NE(error.find(board), std::string::npos) << error;
        } else if (c.found[0] != '\0') {
            EXPECT_EQ(Find(window, c.found), 16u);
        } else {
            // A board with no firmware section gives a window that does not even contain the "$$"
            // every marker starts with.
            EXPECT_EQ(Find(window, "$$"), std::string::npos);
        }
    }
}

}  // namespace
