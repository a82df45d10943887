// The backlight family against a fake display.
#include <gtest/gtest.h>

#include <vector>

#include "include/EApi.h"
#include "lib/eapiimplbacklight.h"
#include "lib/velmarstate.h"
#include "tests/support/fake_display.h"
#include "tests/support/fakes.h"
#include "tests/support/trace_recorder.h"

namespace {

using testing_support::BrightnessRecord;
using testing_support::FakeDisplay;

// Enable values as the implementation reports them; kUntouched shows whether a failing call wrote
// its output.
constexpr uint32_t kOn = 0;
constexpr uint32_t kOff = 0xFFFFFFFF;
constexpr uint32_t kUntouched = 0xDEADBEEF;

class BacklightTest : public ::testing::Test {
  protected:
    // Clears the shared backlight state and installs the fakes, so every test starts with the
    // display closed.
    void SetUp() override {
        VelmarResetState();
        platform::Services().device = &display_;
        platform::Services().clock = &clock_;
    }

    // Opens the display as initialisation does, then forgets what opening sent.
    void OpenDisplay() {
        BacklightOpenDisplay();
        // Later expectations see only the brightness writes made by the test itself.
        display_.sets.clear();
    }

    // Entry 0 holds backlight 1, the only one the calls accept.
    BacklightEntry& Entry() { return Velmar().backlight.table[0]; }

    testing_support::ScopedServices services_;
    testing_support::VirtualClock clock_;
    FakeDisplay display_;
    testing_support::TraceRecorder trace_;
};

TEST_F(BacklightTest, OpensTheLcdForReadWriteWithoutSharing) {
    BacklightOpenDisplay();
    EXPECT_EQ(display_.opens, 1);
    EXPECT_EQ(display_.openAccess, win::kGenericRead | win::kGenericWrite);
    EXPECT_EQ(display_.openShare, 0u);
    EXPECT_EQ(display_.openDisposition, win::kOpenExisting);
    EXPECT_EQ(Velmar().backlight.display, FakeDisplay::kLcdHandle);
}

// `levels` is the fake's supported-levels answer; `overstated` makes the fake claim more bytes
// than it returns.
struct MaximumLevelCase {
    const char* name;
    std::vector<uint8_t> levels;
    bool queryFails;
    uint32_t expected;
    bool overstated = false;
};

// A supported-levels answer of n bytes whose last byte is `last`.
std::vector<uint8_t> Answer(size_t n, uint8_t last) {
    // All bytes but the last are zero, so only the last can set the maximum.
    std::vector<uint8_t> levels(n, 0);
    levels.back() = last;
    return levels;
}

// Opening always overwrites the stale 1. It falls back to 100 when the list is empty, the query
// fails, or the answer exceeds 512 bytes; exactly 512 bytes is accepted.
TEST_F(BacklightTest, MaximumLevelIsTheLastSupportedLevel) {
    const MaximumLevelCase cases[] = {
        {"ends in 100", {0, 25, 50, 75, 100}, false, 100},
        {"ends in 40", {5, 10, 40}, false, 40},
        {"single level", {7}, false, 7},
        {"last byte counts, not the largest", {200, 90}, false, 90},
        {"empty list", {}, false, 100},
        {"query fails", {0, 60}, true, 100},
        {"fills the 512-byte area", Answer(512, 77), false, 77},
        {"longer than the area: refused", Answer(513, 77), false, 100},
        // The answer claims more bytes than the area holds: none of it is trusted.
        {"longer than the area: overstated", Answer(600, 77), false, 100, true},
    };
    for (const MaximumLevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Entry().maximumLevel = 1;  // stale value from an earlier opening
        display_.supportedLevels = c.levels;
        display_.failSupported = c.queryFails;
        display_.overstateSupported = c.overstated;
        BacklightOpenDisplay();
        EXPECT_EQ(Entry().maximumLevel, c.expected);
    }
}

// Set stores bright × 100 / 255, truncated: 200 gives 78.4, so 78. Reading back gives level × 255
// / 100, truncated: 78 gives 198.9, so 198. Each write sets both the AC and DC levels under policy
// 3.
TEST_F(BacklightTest, BrightnessSetAndReadBackTruncateInSinglePrecision) {
    struct Row {
        uint32_t bright;
        uint8_t level;
        uint32_t readBack;
    };
    const Row rows[] = {
        {0, 0, 0},      {3, 1, 2},      {50, 19, 48},    {51, 20, 51},
        {128, 50, 127}, {200, 78, 198}, {255, 100, 255},
    };
    display_.supportedLevels = {0, 20, 40, 60, 80, 100};
    OpenDisplay();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bright);
        display_.sets.clear();
        ASSERT_EQ(EApiVgaSetBacklightBrightnessImpl(EAPI_ID_BACKLIGHT_1, row.bright),
                  EAPI_STATUS_SUCCESS);
        ASSERT_EQ(display_.sets.size(), 1u);
        EXPECT_EQ(display_.sets[0], (BrightnessRecord{3, row.level, row.level}));
        uint32_t bright = kUntouched;
        EXPECT_EQ(EApiVgaGetBacklightBrightnessImpl(EAPI_ID_BACKLIGHT_1, &bright),
                  EAPI_STATUS_SUCCESS);
        EXPECT_EQ(bright, row.readBack);
    }
}

TEST_F(BacklightTest, BrightnessScalesToTheDisplaysMaximum) {
    // Where single and double precision part ways (155 / 255 * 51 is 31 exactly, which
    // double precision truncates to 30), the display gets the single-precision level.
    struct Row {
        uint8_t maximum;
        uint32_t bright;
        uint8_t level;
    };
    // 187 of 255 at maximum 75 gives 55.0, so 55. The read below then runs against the last
    // maximum opened, 75.
    const Row rows[] = {{50, 255, 50}, {50, 128, 25}, {51, 155, 31}, {75, 187, 55}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bright);
        display_.supportedLevels = {0, row.maximum};
        OpenDisplay();
        EXPECT_EQ(EApiVgaSetBacklightBrightnessImpl(EAPI_ID_BACKLIGHT_1, row.bright),
                  EAPI_STATUS_SUCCESS);
        EXPECT_EQ(display_.sets.back(), (BrightnessRecord{3, row.level, row.level}));
    }
    display_.SetLevel(25);
    uint32_t bright = kUntouched;
    EXPECT_EQ(EApiVgaGetBacklightBrightnessImpl(EAPI_ID_BACKLIGHT_1, &bright), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(bright, 85u);  // 25 of 75
}

// With maximum 0, any display level reads as 0, and every brightness sets level 0.
TEST_F(BacklightTest, MaximumLevelZeroReadsAndSetsZero) {
    display_.supportedLevels = {0};
    OpenDisplay();
    display_.SetLevel(30);
    uint32_t bright = kUntouched;
    EXPECT_EQ(EApiVgaGetBacklightBrightnessImpl(EAPI_ID_BACKLIGHT_1, &bright), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(bright, 0u);
    EXPECT_EQ(EApiVgaSetBacklightBrightnessImpl(EAPI_ID_BACKLIGHT_1, 200), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(display_.sets.back(), (BrightnessRecord{3, 0, 0}));
}

TEST_F(BacklightTest, LevelComesFromAcUnderAcPolicyElseFromDc) {
    struct Row {
        BrightnessRecord record;
        uint32_t enable;
        uint32_t bright;
    };
    // Level 40 of a maximum of 100 reads as 40 × 255 / 100 = 102. Whichever level counts being 0
    // reports the backlight off.
    const Row rows[] = {
        {{1, 40, 0}, kOn, 102},                          // AC policy: the AC level counts
        {{1, 0, 40}, kOff, 0},  {{2, 40, 0}, kOff, 0},   // DC policy: the DC level counts
        {{2, 0, 40}, kOn, 102}, {{3, 0, 40}, kOn, 102},  // both: the DC level
    };
    OpenDisplay();
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.record.policy));
        display_.current = row.record;
        uint32_t enable = kUntouched;
        uint32_t bright = kUntouched;
        EXPECT_EQ(EApiVgaGetBacklightEnableImpl(EAPI_ID_BACKLIGHT_1, &enable), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(enable, row.enable);
        EXPECT_EQ(EApiVgaGetBacklightBrightnessImpl(EAPI_ID_BACKLIGHT_1, &bright),
                  EAPI_STATUS_SUCCESS);
        EXPECT_EQ(bright, row.bright);
    }
}

// The query also records the enable state in the entry.
TEST_F(BacklightTest, EnableQueryFollowsTheDisplayLevel) {
    OpenDisplay();
    uint32_t enable = kUntouched;
    display_.SetLevel(0);
    EXPECT_EQ(EApiVgaGetBacklightEnableImpl(EAPI_ID_BACKLIGHT_1, &enable), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(enable, kOff);
    display_.SetLevel(30);
    EXPECT_EQ(EApiVgaGetBacklightEnableImpl(EAPI_ID_BACKLIGHT_1, &enable), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(enable, kOn);
    EXPECT_EQ(Entry().enable, kOn);
}

// Off saves the current level and writes 0; on writes back the saved level.
TEST_F(BacklightTest, SwitchOffThenOnRestoresTheSavedLevel) {
    OpenDisplay();
    display_.SetLevel(60);
    EXPECT_EQ(EApiVgaSetBacklightEnableImpl(EAPI_ID_BACKLIGHT_1, kOff), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(Entry().savedLevel, 60u);
    EXPECT_EQ(EApiVgaSetBacklightEnableImpl(EAPI_ID_BACKLIGHT_1, kOn), EAPI_STATUS_SUCCESS);
    const std::vector<BrightnessRecord> expected = {{3, 0, 0}, {3, 60, 60}};
    EXPECT_EQ(display_.sets, expected);
}

// The saved level lives in the entry, so closing and reopening keeps it.
TEST_F(BacklightTest, SavedLevelSurvivesReopeningTheDisplay) {
    OpenDisplay();
    display_.SetLevel(45);
    ASSERT_EQ(EApiVgaSetBacklightEnableImpl(EAPI_ID_BACKLIGHT_1, kOff), EAPI_STATUS_SUCCESS);
    BacklightCloseDisplay();
    OpenDisplay();
    EXPECT_EQ(EApiVgaSetBacklightEnableImpl(EAPI_ID_BACKLIGHT_1, kOn), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(display_.sets, (std::vector<BrightnessRecord>{{3, 45, 45}}));
}

// With nothing saved, switching on at level 0 writes the saved 0 and does not brighten.
TEST_F(BacklightTest, SwitchOnWhileDarkWithoutEarlierOffSetsSavedZero) {
    OpenDisplay();
    display_.SetLevel(0);
    EXPECT_EQ(EApiVgaSetBacklightEnableImpl(EAPI_ID_BACKLIGHT_1, kOn), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(display_.sets, (std::vector<BrightnessRecord>{{3, 0, 0}}));
}

// Switching on a lit backlight is refused before anything is written or saved.
TEST_F(BacklightTest, SwitchOnWhileLitIsUnsupportedAndChangesNothing) {
    OpenDisplay();
    display_.SetLevel(70);
    EXPECT_EQ(EApiVgaSetBacklightEnableImpl(EAPI_ID_BACKLIGHT_1, kOn), EAPI_STATUS_UNSUPPORTED);
    EXPECT_TRUE(display_.sets.empty());
    EXPECT_EQ(display_.current, (BrightnessRecord{3, 70, 70}));
    EXPECT_EQ(Entry().savedLevel, 0u);
}

TEST_F(BacklightTest, OnlyBacklightOneExists) {
    OpenDisplay();
    // Backlight 2, backlight 3 and all ones are each refused by every call, and neither output is
    // written.
    for (uint32_t id : {EAPI_ID_BACKLIGHT_2, EAPI_ID_BACKLIGHT_3, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        uint32_t enable = kUntouched;
        uint32_t bright = kUntouched;
        EXPECT_EQ(EApiVgaGetBacklightEnableImpl(id, &enable), EAPI_STATUS_UNSUPPORTED);
        EXPECT_EQ(EApiVgaSetBacklightEnableImpl(id, kOff), EAPI_STATUS_UNSUPPORTED);
        EXPECT_EQ(EApiVgaGetBacklightBrightnessImpl(id, &bright), EAPI_STATUS_UNSUPPORTED);
        EXPECT_EQ(EApiVgaSetBacklightBrightnessImpl(id, 100), EAPI_STATUS_UNSUPPORTED);
        EXPECT_EQ(enable, kUntouched);
        EXPECT_EQ(bright, kUntouched);
    }
    EXPECT_TRUE(display_.sets.empty());
    EXPECT_EQ(Entry().currentLevel, 0u);
}

// The set still records its level, 200 of 255 at the default maximum 100, which gives 78, although
// nothing reaches the display.
TEST_F(BacklightTest, DisplayAbsentAnswersUnsupportedButRecordsTheLevel) {
    display_.present = false;
    BacklightOpenDisplay();
    uint32_t enable = kUntouched;
    uint32_t bright = kUntouched;
    EXPECT_EQ(EApiVgaGetBacklightEnableImpl(EAPI_ID_BACKLIGHT_1, &enable), EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(EApiVgaSetBacklightEnableImpl(EAPI_ID_BACKLIGHT_1, kOff), EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(EApiVgaGetBacklightBrightnessImpl(EAPI_ID_BACKLIGHT_1, &bright),
              EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(EApiVgaSetBacklightBrightnessImpl(EAPI_ID_BACKLIGHT_1, 200), EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(enable, kUntouched);
    EXPECT_EQ(bright, kUntouched);
    EXPECT_EQ(Entry().currentLevel, 78u);
    EXPECT_EQ(Entry().maximumLevel, 100u);
    EXPECT_TRUE(display_.sets.empty());
}

// A failed query makes both reads unsupported and leaves the outputs as they were.
TEST_F(BacklightTest, FailedQueryOrSetIsUnsupported) {
    OpenDisplay();
    display_.SetLevel(60);
    display_.failQuery = true;
    uint32_t enable = kUntouched;
    uint32_t bright = kUntouched;
    EXPECT_EQ(EApiVgaGetBacklightEnableImpl(EAPI_ID_BACKLIGHT_1, &enable), EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(EApiVgaGetBacklightBrightnessImpl(EAPI_ID_BACKLIGHT_1, &bright),
              EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(enable, kUntouched);
    EXPECT_EQ(bright, kUntouched);

    // Switching off does not depend on the query: the last known level is saved.
    Entry().currentLevel = 33;
    EXPECT_EQ(EApiVgaSetBacklightEnableImpl(EAPI_ID_BACKLIGHT_1, kOff), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(Entry().savedLevel, 33u);

    display_.failQuery = false;
    display_.failSet = true;
    // The entry records level 50 from 128 even though the display refused the set.
    EXPECT_EQ(EApiVgaSetBacklightBrightnessImpl(EAPI_ID_BACKLIGHT_1, 128), EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(Entry().currentLevel, 50u);
    display_.SetLevel(40);
    // With sets failing, switching off cannot write level 0 and so is unsupported.
    EXPECT_EQ(EApiVgaSetBacklightEnableImpl(EAPI_ID_BACKLIGHT_1, kOff), EAPI_STATUS_UNSUPPORTED);
}

// Two failures from the absent display and one from a wrong ID each produce exactly one report,
// all with one level and one text.
TEST_F(BacklightTest, EveryFailureReportsTheSameText) {
    display_.present = false;
    BacklightOpenDisplay();
    uint32_t value = 0;
    EApiVgaGetBacklightEnableImpl(EAPI_ID_BACKLIGHT_1, &value);
    EApiVgaSetBacklightBrightnessImpl(EAPI_ID_BACKLIGHT_1, 10);
    EApiVgaGetBacklightBrightnessImpl(EAPI_ID_BACKLIGHT_2, &value);
    ASSERT_EQ(trace_.reports().size(), 3u);
    for (const testing_support::TraceReport& report : trace_.reports()) {
        EXPECT_EQ(report.level, 'E');
        EXPECT_EQ(report.status, EAPI_STATUS_UNSUPPORTED);
        EXPECT_EQ(report.message, "Unrecognised Backlight ID\n");
    }
}

// The second close finds no handle and releases nothing, and reads after a close are unsupported.
TEST_F(BacklightTest, CloseReleasesTheDisplayOnce) {
    OpenDisplay();
    BacklightCloseDisplay();
    BacklightCloseDisplay();
    EXPECT_EQ(display_.closes, 1);
    uint32_t bright = kUntouched;
    EXPECT_EQ(EApiVgaGetBacklightBrightnessImpl(EAPI_ID_BACKLIGHT_1, &bright),
              EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(bright, kUntouched);
}

}  // namespace
