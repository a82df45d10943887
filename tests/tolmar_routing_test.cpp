// Boards whose profile routes families to TOLMAR, through the exported functions: each family
// goes where its selector says, the watchdog's running flag outlives re-initialisation, and
// the hardware-monitor values come from the HWMON texts in the registry.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/sarnok/tolmar_ioctl.h"
#include "include/EApi.h"
#include "lib/tolmarhwmon.h"
#include "lib/velmarstate.h"
#include "tests/support/fake_platform.h"

namespace {

using namespace sarnok;
using testing_support::FakePlatform;

// The registry key holding the per-family selectors; the tests write WDT, GPIO and the
// hardware-monitor resources under it.
const std::string kProfile = "SOFTWARE\\ZEP\\EAPI_PROFILE";

// A board with the EC and a Super-I/O chip: TOLMAR's watchdog and digital I/O are bound, four
// outputs and eight inputs.
class TolmarRoutingTest : public ::testing::Test {
  protected:
    // Each test starts from cleared library state, both registry keys present and TOLMAR's three
    // families bound; selectors are left to each test.
    void SetUp() override {
        VelmarResetState();
        board.registry.AddKey(kTolmarHwmonKey);
        board.registry.AddKey(kProfile);
        board.tolmar.present = true;
        board.tolmar.hwmBound = true;
        board.tolmar.wdtBound = true;
        board.tolmar.dioBound = true;
        board.tolmar.dioConfig = 0x0408;
    }
    void TearDown() override {
        // Teardown uninitialises the library even when a test stopped before doing so itself, then
        // clears its state.
        EApiLibUnInitialize();
        VelmarResetState();
    }

    bool TolmarSent(uint32_t code) const {
        for (uint32_t c : board.tolmar.Codes()) {
            if (c == code) {
                return true;
            }
        }
        return false;
    }
    bool EcWrote(uint16_t address) const {
        for (const auto& access : board.ec.Writes()) {
            if (access.address == address) {
                return true;
            }
        }
        return false;
    }

    FakePlatform board;
};

TEST_F(TolmarRoutingTest, EachFamilyGoesWhereItsSelectorSays) {
    constexpr uint16_t kEcWdtEnable = 0x0040;
    constexpr uint16_t kEcGpioLevel = 0x0151;
    struct Case {
        const char* name;
        bool setWdt, setGpio;  // false: the value is absent and the EC default (3) stays
        uint32_t wdt, gpio;
    };
    const Case cases[] = {
        {"only GPIO = 2", false, true, 3, 2},
        {"WDT = 2 and GPIO = 2", true, true, 2, 2},
        {"WDT = 2, GPIO = 3", true, true, 2, 3},
        {"neither", false, false, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds library state and registry so the previous case's selectors do not
        // remain; logs and the output word are cleared for the same reason.
        VelmarResetState();
        board.registry = testing_support::FakeRegistry{};
        board.registry.AddKey(kTolmarHwmonKey);
        board.registry.AddKey(kProfile);
        if (c.setWdt) {
            board.registry.SetDword(kProfile, "WDT", c.wdt);
        }
        if (c.setGpio) {
            board.registry.SetDword(kProfile, "GPIO", c.gpio);
        }
        board.tolmar.log.clear();
        board.ec.log.clear();
        board.tolmar.outputs = 0;
        ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);

        EXPECT_EQ(EApiWDogStart(0, 0, 5000), EAPI_STATUS_SUCCESS);
        // Stopping in every case leaves the TOLMAR watchdog not running, so the next case's start
        // does not meet a running watchdog, which the reinitialisation test shows is refused.
        EXPECT_EQ(EApiWDogStop(), EAPI_STATUS_SUCCESS);
        // Selector 2 routes the watchdog to TOLMAR; the default 3 keeps it on the EC, seen as a
        // write to kEcWdtEnable.
        EXPECT_EQ(TolmarSent(IOCTL_TOLMAR_WDT_START), c.wdt == 2);
        EXPECT_EQ(EcWrote(kEcWdtEnable), c.wdt == 3);

        uint32_t inputs = 0, outputs = 0;
        EXPECT_EQ(EApiGPIOGetDirectionCaps(EAPI_ID_GPIO_BANK00, &inputs, &outputs),
                  EAPI_STATUS_SUCCESS);
        // Through TOLMAR the bank has four outputs in bits 0 to 3 and eight inputs in bits 4 to
        // 11, 0x00F and 0xFF0; through the EC both masks are 0xFF.
        EXPECT_EQ(outputs, c.gpio == 2 ? 0x00Fu : 0xFFu);
        EXPECT_EQ(inputs, c.gpio == 2 ? 0xFF0u : 0xFFu);
        EXPECT_EQ(EApiGPIOSetLevel(EAPI_ID_GPIO_GPIO01, 1, EAPI_GPIO_HIGH), EAPI_STATUS_SUCCESS);
        // GPIO01 is bit 1, so setting it high gives the TOLMAR output word 0x2.
        EXPECT_EQ(board.tolmar.outputs, c.gpio == 2 ? 0x2u : 0x0u);
        EXPECT_EQ(EcWrote(kEcGpioLevel), c.gpio == 3);
        // The TOLMAR GPIO table is built only when TOLMAR serves GPIO.
        EXPECT_EQ(TolmarSent(IOCTL_TOLMAR_DIO_GET_CONFIG), c.gpio == 2);
        EXPECT_EQ(EApiLibUnInitialize(), EAPI_STATUS_SUCCESS);
    }
}

TEST_F(TolmarRoutingTest, WatchdogFlagOutlivesReinitialisation) {
    board.registry.SetDword(kProfile, "WDT", 2);
    ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    ASSERT_EQ(EApiWDogStart(0, 0, 10000), EAPI_STATUS_SUCCESS);
    ASSERT_EQ(EApiLibUnInitialize(), EAPI_STATUS_SUCCESS);
    EXPECT_TRUE(board.tolmar.wdtRunning);  // teardown does not stop it

    ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    // The second initialisation finds the watchdog still running: start is refused with
    // EAPI_STATUS_RUNNING, while trigger and stop still reach TOLMAR.
    EXPECT_EQ(EApiWDogStart(0, 0, 10000), EAPI_STATUS_RUNNING);
    EXPECT_EQ(EApiWDogTrigger(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(board.tolmar.wdtTriggers, 1);
    EXPECT_EQ(EApiWDogStop(), EAPI_STATUS_SUCCESS);
    EXPECT_FALSE(board.tolmar.wdtRunning);
}

TEST_F(TolmarRoutingTest, HardwareMonitorValuesFromTheRegistrysScaling) {
    // VIN1 applies to node 1, Volt[1], the node VBAT is mapped to below.
    board.registry.SetString(kTolmarHwmonKey, "VIN1Factor", "-0.1");
    board.registry.SetString(kTolmarHwmonKey, "VIN1Subtra", "5.0");
    board.registry.SetDword(kTolmarHwmonKey, "VINNODES", 12);  // more than the ten nodes
    // VCORE has no TOLMAR_ID entry; its readings below follow node 0, Volt[0].
    board.registry.SetDword(kProfile, "RESOURCE_HWMON_VOLTAGE_VCORE", 2);
    board.registry.SetDword(kProfile, "RESOURCE_HWMON_VOLTAGE_VBAT", 2);
    board.registry.SetDword(kProfile, "TOLMAR_ID_HWMON_VOLTAGE_VBAT", 1);
    board.registry.SetDword(kProfile, "RESOURCE_HWMON_VOLTAGE_12V", 2);
    // Node 10 lies past the last node, Volt[9].
    board.registry.SetDword(kProfile, "TOLMAR_ID_HWMON_VOLTAGE_12V", 10);
    board.registry.SetDword(kProfile, "RESOURCE_HWMON_CPU_TEMP", 2);
    board.registry.SetDword(kProfile, "TOLMAR_ID_HWMON_CPU_TEMP", 0);
    ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    // The count read at this initialisation applies from the next one on.
    ASSERT_EQ(EApiLibUnInitialize(), EAPI_STATUS_SUCCESS);
    ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);

    struct Case {
        uint32_t id;
        uint8_t volt0, volt1, temp0;
        uint32_t value;
    };
    // Voltages are in millivolts, temperatures in tenths of a kelvin. Node 0 without a factor
    // gives 16 mV a count, 200 x 16 = 3200; VIN1 turns 20 into 2.0 - 5.0 = -3.0 V, returned as the
    // 32-bit word of -3000, 0xFFFFF448; the temperature byte is signed, so 0xFB is -5 and gives
    // (-5 + 273.1) x 10 = 2681, while 40 gives 3131.
    const Case cases[] = {
        {EAPI_ID_HWMON_VOLTAGE_VCORE, 200, 0, 0, 3200},  // default factor
        {EAPI_ID_HWMON_VOLTAGE_VCORE, 188, 0, 0, 3008},
        {EAPI_ID_HWMON_VOLTAGE_VCORE, 255, 0, 0, 4080},
        {EAPI_ID_HWMON_VOLTAGE_VBAT, 0, 100, 0, 5000},  // 100 x 0.1 - 5.0 volts
        {EAPI_ID_HWMON_VOLTAGE_VBAT, 0, 20, 0, 0xFFFFF448},
        {EAPI_ID_HWMON_VOLTAGE_12V, 0, 0, 0, 0},  // node 10 does not exist
        {EAPI_ID_HWMON_CPU_TEMP, 0, 0, 40, 3131},
        {EAPI_ID_HWMON_CPU_TEMP, 0, 0, 0xFB, 2681},
        {EAPI_ID_HWMON_CPU_TEMP, 0, 0, 0x80, 1451},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " -> " + std::to_string(c.value));
        // Each case starts from a zeroed record so no value of the previous case is read.
        board.tolmar.record = {};
        board.tolmar.record.Volt[0] = c.volt0;
        board.tolmar.record.Volt[1] = c.volt1;
        // The last node holds a nonzero byte in every case, while the 12V case, mapped to node 10,
        // must still read 0.
        board.tolmar.record.Volt[9] = 0xFF;
        // Converting an eleventh voltage would overwrite temperature 0 in the block.
        board.tolmar.record.Temp[0] = static_cast<int8_t>(c.temp0);
        // 0xDEAD must be overwritten in every case, the 12V one with its expected 0 included.
        uint32_t value = 0xDEAD;
        EXPECT_EQ(EApiBoardGetValue(c.id, &value), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(value, c.value);
    }
}

}  // namespace
