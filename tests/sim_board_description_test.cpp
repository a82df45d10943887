// A board description read into its plain value, before any board is built from it: what the
// shipped descriptions give, and a wrong part refused with the file and the place.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "sim/board_description.h"
#include "sim/board_json.h"
#include "tests/support/helvac_rig.h"

namespace {

using testing_support::SourceRoot;

// Reads a shipped board file under the source root and describes it, passing the path on so that
// any BoardError names that file.
sim::BoardDescription DescribeShipped(const std::string& name) {
    const std::string path = SourceRoot() + "/sim/boards/" + name + ".json";
    return sim::DescribeBoard(sim::ParseFile(path, "board description"), path);
}

TEST(SimBoardDescription, TheDefaultBoardGivesItsEcDisplayAndBus) {
    const sim::BoardDescription d = DescribeShipped("default");
    EXPECT_EQ(d.name, "Default simulated EC board");
    EXPECT_EQ(d.baseBoard.product, "SIM-EC-1");
    EXPECT_TRUE(d.hasDisplay);
    ASSERT_EQ(d.displayLevels.size(), 101u);
    EXPECT_EQ(d.display.acLevel, 80);
    EXPECT_EQ(d.display.dcLevel, 80);
    EXPECT_TRUE(d.hasEc);
    // The running time is checked in seconds: 1234 × 60 = 74040.
    EXPECT_EQ(d.nv.bootCounter, 16u);
    EXPECT_EQ(d.nv.runningTimeSeconds, 1234u * 60);
    // Pin 6 is wired as a loop from pin 2, so it reads back what pin 2 drives; pin 7 is tied high.
    EXPECT_EQ(d.ecWiring[6].kind, sim::GpioWire::Kind::kLoop);
    EXPECT_EQ(d.ecWiring[6].source, 2);
    EXPECT_EQ(d.ecWiring[7].kind, sim::GpioWire::Kind::kHigh);
    // The block length's default comes first, so the description's own value wins.
    ASSERT_FALSE(d.ecPresets.empty());
    EXPECT_EQ(d.ecPresets.front().address, sim::EcFirmware::kI2cMaxBlockLength);
    ASSERT_EQ(d.i2cDevices.size(), 2u);
    EXPECT_EQ(d.i2cDevices[0].kind, sim::I2cDeviceDescription::Kind::kEeprom);
    EXPECT_EQ(d.i2cDevices[0].address, 0x50);
    EXPECT_EQ(d.i2cDevices[0].pageSize, 16u);
    EXPECT_EQ(d.i2cDevices[1].kind, sim::I2cDeviceDescription::Kind::kClock);
    EXPECT_EQ(d.i2cDevices[1].size, 128u);
    // superIoFamilies is a bit mask with one bit per family, so zero means this EC board has no
    // Super I/O chip.
    EXPECT_EQ(d.superIoFamilies, 0u);
}

// Each accessor picks one family's configuration space out of SuperIoStates, so the case table
// below can hold a plain function pointer to it.
const sim::SioConfigSpace& It87Config(const sim::SuperIoStates& s) {
    return s.it87.sio;
}
const sim::SioConfigSpace& W83627Config(const sim::SuperIoStates& s) {
    return s.w83627.sio;
}
const sim::SioConfigSpace& F81865Config(const sim::SuperIoStates& s) {
    return s.f81865.sio;
}

TEST(SimBoardDescription, EachChipFamilyReadsIntoItsOwnState) {
    struct Case {
        const char* board;
        sim::SuperIoFamily family;
        const sim::SioConfigSpace& (*config)(const sim::SuperIoStates&);
        uint8_t idHigh;  // the identification's first register
    };
    const Case cases[] = {
        {"sio-it87", sim::kFamilyIt87, It87Config, 0x87},
        {"sio-w83627", sim::kFamilyW83627, W83627Config, 0x88},
        {"sio-f81865", sim::kFamilyF81865, F81865Config, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        const sim::BoardDescription d = DescribeShipped(c.board);
        // Exactly one bit, the family's own, is set; for example, a family value of 2 gives a mask
        // of 4.
        EXPECT_EQ(d.superIoFamilies, 1u << c.family);
        EXPECT_FALSE(d.hasEc);
        // A chip ID read from this family's own state shows the description's registers were not
        // put into another family's state.
        EXPECT_EQ(c.config(d.superIo).global[sim::sio::kRegChipIdHigh], c.idHigh);
    }
}

TEST(SimBoardDescription, AWrongPartNamesTheFileAndThePlace) {
    // Both devices claim address 0x50, so the second one, at index 1, is the one refused.
    const nlohmann::json root = nlohmann::json::parse(
        R"({"ec": {"i2c": {"devices": [{"type": "eeprom", "address": "0x50"},
                                        {"type": "clock", "address": "0x50"}]}}})");
    try {
        sim::DescribeBoard(root, "board.json");
        FAIL() << "a second device at one address was taken";
    } catch (const sim::BoardError& e) {
        // The message joins the file name given to DescribeBoard, the JSON path of the bad value,
        // and the reason.
        EXPECT_STREQ(e.what(), "board.json: ec.i2c.devices[1].address: two devices at 0x50");
    }
}

}  // namespace
