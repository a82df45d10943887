// The built-in display brightness device "\\.\LCD": over the Linux backlight class (a fake
// sysfs folder) on a root that chose the real machine, over the simulated board's display on
// a root that chose a board, and none on a root that chose neither.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display_ioctl.h"
#include "platform/linux/backends.h"
#include "tests/support/test_system.h"

namespace {

using testing_support::TestSystem;

constexpr uint32_t kAnyRw = win::kGenericRead | win::kGenericWrite;

class DisplayDeviceTest : public ::testing::Test {
  protected:
    platform::DeviceIo& Devices() { return system.Backend().device; }

    // A backlight device in the fake sysfs.
    void MakeBacklight(const std::string& name, uint32_t max, uint32_t brightness) {
        const std::string folder = "sys/class/backlight/" + name + "/";
        system.WriteFile(folder + "max_brightness", std::to_string(max) + "\n");
        system.WriteFile(folder + "brightness", std::to_string(brightness) + "\n");
    }
    std::string Brightness(const std::string& name) {
        return system.ReadFile("sys/class/backlight/" + name + "/brightness");
    }

    win::Handle OpenLcd() { return Devices().Open(display::kLcdDevicePath, kAnyRw, 0, 3); }

    std::vector<uint8_t> Levels(win::Handle lcd) {
        std::vector<uint8_t> levels(512);
        uint32_t returned = 0;
        if (!Devices().Control(lcd, display::IOCTL_VIDEO_QUERY_SUPPORTED_BRIGHTNESS, nullptr, 0,
                               levels.data(), 512, &returned)) {
            return {};
        }
        levels.resize(returned);
        return levels;
    }
    // The current level, or -1.
    int Query(win::Handle lcd) {
        uint8_t record[3] = {0, 0, 0};
        uint32_t returned = 0;
        if (!Devices().Control(lcd, display::IOCTL_VIDEO_QUERY_DISPLAY_BRIGHTNESS, nullptr, 0,
                               record, 3, &returned) ||
            returned != 3 || record[0] != display::kDisplayPolicyBoth || record[1] != record[2]) {
            return -1;
        }
        return record[1];
    }
    bool Set(win::Handle lcd, uint8_t policy, uint8_t ac, uint8_t dc) {
        const uint8_t record[3] = {policy, ac, dc};
        uint32_t returned = 0;
        return Devices().Control(lcd, display::IOCTL_VIDEO_SET_DISPLAY_BRIGHTNESS, record, 3,
                                 nullptr, 0, &returned);
    }

    static std::vector<uint8_t> Range(int last) {
        std::vector<uint8_t> levels;
        for (int l = 0; l <= last; ++l) {
            levels.push_back(static_cast<uint8_t>(l));
        }
        return levels;
    }

    TestSystem system;
};

TEST_F(DisplayDeviceTest, NoBacklightNoDisplay) {
    ASSERT_TRUE(system.ChooseRealMachine());
    EXPECT_EQ(OpenLcd(), win::kInvalidHandle);
    EXPECT_EQ(platform::GetLastError(), win::kErrorFileNotFound);
    // A folder without a device with a maximum is no backlight either.
    system.WriteFile("sys/class/backlight/broken/brightness", "3\n");
    EXPECT_EQ(OpenLcd(), win::kInvalidHandle);
}

// A root that chose no hardware does not set the machine's backlight: the display fails as
// the drivers do (ERROR_NOT_READY) and says how to choose.
TEST_F(DisplayDeviceTest, NoChoiceNoDisplay) {
    MakeBacklight("intel_backlight", 100, 40);
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenLcd(), win::kInvalidHandle);
    EXPECT_EQ(platform::GetLastError(), 21u);  // ERROR_NOT_READY
    // Said on the debug channel, not on the host program's terminal.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string err = system.TakeDebugLines();
    EXPECT_NE(err.find("no display: the system root " + system.Root() +
                       " does not say which hardware it runs on"),
              std::string::npos)
        << err;

    ASSERT_TRUE(system.ChooseRealMachine());
    const win::Handle lcd = OpenLcd();
    ASSERT_TRUE(win::IsUsable(lcd)) << platform::GetLastError();
    EXPECT_EQ(Query(lcd), 40);
}

TEST_F(DisplayDeviceTest, BacklightWithFewSteps) {
    ASSERT_TRUE(system.ChooseRealMachine());
    MakeBacklight("intel_backlight", 100, 40);
    MakeBacklight("zz_second", 7, 1);  // only the first device by name counts
    const win::Handle lcd = OpenLcd();
    ASSERT_TRUE(win::IsUsable(lcd)) << platform::GetLastError();

    EXPECT_EQ(Levels(lcd), Range(100));
    EXPECT_EQ(Query(lcd), 40);
    EXPECT_TRUE(Set(lcd, display::kDisplayPolicyBoth, 60, 60));
    EXPECT_EQ(Brightness("intel_backlight"), "60\n");
    EXPECT_EQ(Query(lcd), 60);
    // The DC policy takes the DC level.
    EXPECT_TRUE(Set(lcd, display::kDisplayPolicyDc, 1, 25));
    EXPECT_EQ(Query(lcd), 25);

    // Beyond the last level, or with no policy, nothing is set.
    EXPECT_FALSE(Set(lcd, display::kDisplayPolicyBoth, 101, 101));
    EXPECT_EQ(platform::GetLastError(), win::kErrorInvalidParameter);
    EXPECT_FALSE(Set(lcd, 0, 10, 10));
    EXPECT_EQ(Query(lcd), 25);

    uint8_t small[50];
    uint32_t returned = 0;
    EXPECT_FALSE(Devices().Control(lcd, display::IOCTL_VIDEO_QUERY_SUPPORTED_BRIGHTNESS, nullptr, 0,
                                   small, sizeof small, &returned));
    EXPECT_EQ(platform::GetLastError(), win::kErrorInsufficientBuffer);
    EXPECT_TRUE(Devices().Close(lcd));
}

// A backlight finer than a byte is shown in percent, and what is set reads back.
TEST_F(DisplayDeviceTest, FineBacklightInPercent) {
    ASSERT_TRUE(system.ChooseRealMachine());
    MakeBacklight("acpi_video0", 1000, 500);
    const win::Handle lcd = OpenLcd();
    ASSERT_TRUE(win::IsUsable(lcd));
    EXPECT_EQ(Levels(lcd), Range(100));
    EXPECT_EQ(Query(lcd), 50);
    for (uint8_t level : {0, 1, 33, 99, 100}) {
        EXPECT_TRUE(Set(lcd, display::kDisplayPolicyBoth, level, level));
        EXPECT_EQ(Brightness("acpi_video0"), std::to_string(level * 10) + "\n");
        EXPECT_EQ(Query(lcd), level);
    }
    // A raw value between two levels reads as the nearer one.
    MakeBacklight("acpi_video0", 1000, 334);
    EXPECT_EQ(Query(lcd), 33);
}

// On a root that runs on a simulated board, the LCD is that board's panel.
TEST_F(DisplayDeviceTest, SimulatedBoardDisplay) {
    MakeBacklight("intel_backlight", 10, 5);  // present, but the board's panel wins
    ASSERT_TRUE(system.UseSimulatedBoard(TestSystem::DefaultBoard()));
    const win::Handle lcd = OpenLcd();
    ASSERT_TRUE(win::IsUsable(lcd)) << platform::GetLastError();
    EXPECT_EQ(Levels(lcd), Range(100));
    EXPECT_EQ(Query(lcd), 80);
    EXPECT_TRUE(Set(lcd, display::kDisplayPolicyBoth, 35, 35));
    EXPECT_EQ(Query(lcd), 35);
    EXPECT_EQ(Brightness("intel_backlight"), "5\n");
    EXPECT_TRUE(Devices().Close(lcd));

    // Reopened, the same board keeps its level.
    const win::Handle again = OpenLcd();
    EXPECT_EQ(Query(again), 35);
}

}  // namespace
