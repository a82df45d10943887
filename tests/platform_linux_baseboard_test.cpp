// The base-board query of the Linux backend: DMI data from a fake sysfs folder on a root that
// chose the real machine, the simulated board's strings on a root that chose a board, and
// nothing at all on a root that chose neither.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/backends.h"
#include "tests/support/test_system.h"

namespace {

using platform::PropertyResult;
using testing_support::TestSystem;
using Object = platform::BaseBoard::Object;

class BaseBoardTest : public ::testing::Test {
  protected:
    platform::BaseBoard& Board() { return system.Backend().baseBoard; }

    // The one object a query returns; fails the test when it returns anything else.
    Object Query(const char* property) {
        std::vector<Object> objects;
        EXPECT_TRUE(Board().QueryProperty(property, &objects)) << property;
        EXPECT_EQ(objects.size(), 1u) << property;
        return objects.empty() ? Object{} : objects[0];
    }

    TestSystem system;
};

TEST_F(BaseBoardTest, DmiAnswersEachProperty) {
    ASSERT_TRUE(system.ChooseRealMachine());
    const std::string dmi = "sys/class/dmi/id/";
    system.WriteFile(dmi + "board_vendor", "Board Maker Ltd\n");
    system.WriteFile(dmi + "board_name", "XB-100 \n");
    system.WriteFile(dmi + "board_version", "\n");
    // board_serial is readable by root only on a real machine: here it cannot be read at all.
    std::filesystem::create_directories(system.Root() + "/" + dmi + "board_serial");

    struct Case {
        const char* property;
        PropertyResult result;
        const char* text;
    };
    const Case cases[] = {
        {"Manufacturer", PropertyResult::kText, "Board Maker Ltd"},
        {"Product", PropertyResult::kText, "XB-100"},
        {"Version", PropertyResult::kText, ""},
        {"SerialNumber", PropertyResult::kUnreadable, ""},
        {"Tag", PropertyResult::kUnreadable, ""},  // no such property
    };
    for (const Case& c : cases) {
        const Object object = Query(c.property);
        EXPECT_EQ(object.result, c.result) << c.property;
        EXPECT_EQ(object.text, c.text) << c.property;
    }
    // A property the firmware does not fill in has no value.
    std::filesystem::remove(system.Root() + "/" + dmi + "board_name");
    EXPECT_EQ(Query("Product").result, PropertyResult::kNull);
}

TEST_F(BaseBoardTest, NoDmiFailsTheQuery) {
    ASSERT_TRUE(system.ChooseRealMachine());
    std::vector<Object> objects{Object{}};
    EXPECT_FALSE(Board().QueryProperty("Manufacturer", &objects));
    EXPECT_TRUE(objects.empty());
}

TEST_F(BaseBoardTest, SimulatedBoardStrings) {
    system.WriteFile("sys/class/dmi/id/board_vendor", "Real Maker\n");
    ASSERT_TRUE(system.UseSimulatedBoard(TestSystem::DefaultBoard()));
    EXPECT_EQ(Query("Manufacturer").text, "Simulated Boards");
    EXPECT_EQ(Query("Product").text, "SIM-EC-1");
    EXPECT_EQ(Query("SerialNumber").text, "SIM-000001");
    EXPECT_EQ(Query("Version").text, "1.00");
    EXPECT_EQ(Query("Version").result, PropertyResult::kText);

    // A board that does not load makes the query fail rather than answer for another board.
    ASSERT_TRUE(system.UseSimulatedBoard("missing.json"));
    system.TakeDebugLines();
    std::vector<Object> objects;
    EXPECT_FALSE(Board().QueryProperty("Manufacturer", &objects));
    EXPECT_NE(system.TakeDebugLines().find("missing.json"), std::string::npos);
}

// A root that chose no hardware does not read the machine it happens to run on: the query
// fails and says how to choose.
TEST_F(BaseBoardTest, NoChoiceNoStrings) {
    system.WriteFile("sys/class/dmi/id/board_vendor", "Real Maker\n");
    testing::internal::CaptureStderr();
    std::vector<Object> objects{Object{}};
    EXPECT_FALSE(Board().QueryProperty("Manufacturer", &objects));
    EXPECT_TRUE(objects.empty());
    // Said on the debug channel: the library's host program decides what its terminal shows.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string err = system.TakeDebugLines();
    EXPECT_NE(err.find("no base-board strings: the system root " + system.Root() +
                       " does not say which hardware it runs on"),
              std::string::npos)
        << err;

    ASSERT_TRUE(system.ChooseRealMachine());
    EXPECT_EQ(Query("Manufacturer").text, "Real Maker");
}

TEST_F(BaseBoardTest, ComStateIsTracked) {
    auto& board = system.Backend().baseBoard;
    board.ComInitialize();
    board.ComInitialize();
    board.ComUninitialize();
    EXPECT_EQ(board.ComDepth(), 1);
    board.ComUninitialize();
    board.ComUninitialize();
    EXPECT_EQ(board.ComDepth(), 0);
}

}  // namespace
