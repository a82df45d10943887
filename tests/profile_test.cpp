// The board profile: defaults only when the EC device is usable, each value name wired to its
// variable, values of any type taken by their first four bytes, too long or empty values
// ignored, a missing key reported to the debugger, and no reset within the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lib/eapiprofile.h"
#include "lib/velmarstate.h"
#include "tests/support/fake_platform.h"

namespace {

using testing_support::FakeEcDevice;
using testing_support::FakePlatform;

const std::string kProfile = "SOFTWARE\\ZEP\\EAPI_PROFILE";

struct ProfileEntry {
    const char* name;
    uint32_t BoardProfile::*variable;
    uint32_t ecDefault;
};

// The key's schema as the profile files name it, with the EC board's defaults.
const ProfileEntry kSchema[] = {
    {"WDT", &BoardProfile::WDT, 3},
    {"STORAGE", &BoardProfile::STORAGE, 3},
    {"GPIO", &BoardProfile::GPIO, 3},
    {"RESOURCE_BOARD_MANUFACTURER_STR", &BoardProfile::RESOURCE_BOARD_MANUFACTURER_STR, 1},
    {"RESOURCE_BOARD_NAME_STR", &BoardProfile::RESOURCE_BOARD_NAME_STR, 1},
    {"RESOURCE_BOARD_SERIAL_STR", &BoardProfile::RESOURCE_BOARD_SERIAL_STR, 1},
    {"RESOURCE_BOARD_BIOS_REVISION_STR", &BoardProfile::RESOURCE_BOARD_BIOS_REVISION_STR, 1},
    {"RESOURCE_BOARD_PLATFORM_TYPE_STR", &BoardProfile::RESOURCE_BOARD_PLATFORM_TYPE_STR, 1},
    {"RESOURCE_GET_EAPI_SPEC_VERSION", &BoardProfile::RESOURCE_GET_EAPI_SPEC_VERSION, 1},
    {"RESOURCE_BOARD_BOOT_COUNTER_VAL", &BoardProfile::RESOURCE_BOARD_BOOT_COUNTER_VAL, 3},
    {"RESOURCE_BOARD_RUNNING_TIME_METER_VAL", &BoardProfile::RESOURCE_BOARD_RUNNING_TIME_METER_VAL,
     3},
    {"RESOURCE_BOARD_PNPID_VAL", &BoardProfile::RESOURCE_BOARD_PNPID_VAL, 1},
    {"RESOURCE_BOARD_PLATFORM_REV_VAL", &BoardProfile::RESOURCE_BOARD_PLATFORM_REV_VAL, 1},
    {"RESOURCE_BOARD_DRIVER_VERSION_VAL", &BoardProfile::RESOURCE_BOARD_DRIVER_VERSION_VAL, 1},
    {"RESOURCE_BOARD_LIB_VERSION_VAL", &BoardProfile::RESOURCE_BOARD_LIB_VERSION_VAL, 1},
    {"RESOURCE_HWMON_CPU_TEMP", &BoardProfile::RESOURCE_HWMON_CPU_TEMP, 3},
    {"RESOURCE_HWMON_CHIPSET_TEMP", &BoardProfile::RESOURCE_HWMON_CHIPSET_TEMP, 0},
    {"RESOURCE_HWMON_SYSTEM_TEMP", &BoardProfile::RESOURCE_HWMON_SYSTEM_TEMP, 3},
    {"RESOURCE_HWMON_VOLTAGE_VCORE", &BoardProfile::RESOURCE_HWMON_VOLTAGE_VCORE, 3},
    {"RESOURCE_HWMON_VOLTAGE_2V5", &BoardProfile::RESOURCE_HWMON_VOLTAGE_2V5, 0},
    {"RESOURCE_HWMON_VOLTAGE_3V3", &BoardProfile::RESOURCE_HWMON_VOLTAGE_3V3, 3},
    {"RESOURCE_HWMON_VOLTAGE_VBAT", &BoardProfile::RESOURCE_HWMON_VOLTAGE_VBAT, 3},
    {"RESOURCE_HWMON_VOLTAGE_5V", &BoardProfile::RESOURCE_HWMON_VOLTAGE_5V, 3},
    {"RESOURCE_HWMON_VOLTAGE_5VSB", &BoardProfile::RESOURCE_HWMON_VOLTAGE_5VSB, 0},
    {"RESOURCE_HWMON_VOLTAGE_12V", &BoardProfile::RESOURCE_HWMON_VOLTAGE_12V, 3},
    {"RESOURCE_HWMON_FAN_CPU", &BoardProfile::RESOURCE_HWMON_FAN_CPU, 3},
    {"RESOURCE_HWMON_FAN_SYSTEM", &BoardProfile::RESOURCE_HWMON_FAN_SYSTEM, 3},
    {"TOLMAR_ID_HWMON_CPU_TEMP", &BoardProfile::TOLMAR_ID_HWMON_CPU_TEMP, 0},
    {"TOLMAR_ID_HWMON_CHIPSET_TEMP", &BoardProfile::TOLMAR_ID_HWMON_CHIPSET_TEMP, 0},
    {"TOLMAR_ID_HWMON_SYSTEM_TEMP", &BoardProfile::TOLMAR_ID_HWMON_SYSTEM_TEMP, 0},
    {"TOLMAR_ID_HWMON_VOLTAGE_VCORE", &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_VCORE, 0},
    {"TOLMAR_ID_HWMON_VOLTAGE_2V5", &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_2V5, 0},
    {"TOLMAR_ID_HWMON_VOLTAGE_3V3", &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_3V3, 0},
    {"TOLMAR_ID_HWMON_VOLTAGE_VBAT", &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_VBAT, 0},
    {"TOLMAR_ID_HWMON_VOLTAGE_5V", &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_5V, 0},
    {"TOLMAR_ID_HWMON_VOLTAGE_5VSB", &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_5VSB, 0},
    {"TOLMAR_ID_HWMON_VOLTAGE_12V", &BoardProfile::TOLMAR_ID_HWMON_VOLTAGE_12V, 0},
    {"TOLMAR_ID_HWMON_FAN_CPU", &BoardProfile::TOLMAR_ID_HWMON_FAN_CPU, 0},
    {"TOLMAR_ID_HWMON_FAN_SYSTEM", &BoardProfile::TOLMAR_ID_HWMON_FAN_SYSTEM, 0},
};

class ProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VelmarResetState();
        WithEc(true);
    }
    void TearDown() override { VelmarResetState(); }

    void WithEc(bool usable) {
        Velmar().lib.ecHandle = usable ? FakeEcDevice::kEcHandle : win::kInvalidHandle;
    }
    BoardProfile& Profile() { return Velmar().profile; }

    FakePlatform board;
};

TEST_F(ProfileTest, NoKeyWithEcGivesTheEcBoardDefaults) {
    LoadBoardProfile();
    for (const ProfileEntry& e : kSchema) {
        EXPECT_EQ(Profile().*e.variable, e.ecDefault) << e.name;
    }
    EXPECT_EQ(board.ui.debug, std::vector<std::string>{" Open key fail error code = 2"});
    EXPECT_EQ(board.registry.opened, std::vector<std::string>{kProfile});
    EXPECT_EQ(board.registry.openAccess, std::vector<uint32_t>{win::kKeyRead});
}

TEST_F(ProfileTest, OpenErrorCodeIsReported) {
    board.registry.AddKey(kProfile);
    board.registry.openErrors[kProfile] = win::kErrorAccessDenied;
    LoadBoardProfile();
    EXPECT_EQ(board.ui.debug, std::vector<std::string>{" Open key fail error code = 5"});
    EXPECT_EQ(Profile().WDT, kBackendEc);
}

TEST_F(ProfileTest, WithoutEcOnlyTheRegistryConfigures) {
    WithEc(false);
    LoadBoardProfile();
    for (const ProfileEntry& e : kSchema) {
        EXPECT_EQ(Profile().*e.variable, 0u) << e.name;
    }
    // Zero handles count as unusable too.
    Velmar().lib.ecHandle = 0;
    board.registry.SetDword(kProfile, "GPIO", kBackendTolmar);
    LoadBoardProfile();
    EXPECT_EQ(Profile().GPIO, kBackendTolmar);
    EXPECT_EQ(Profile().WDT, 0u);
}

TEST_F(ProfileTest, EachValueNameSetsItsOwnVariableInSchemaOrder) {
    uint32_t number = 100;
    for (const ProfileEntry& e : kSchema) {
        board.registry.SetDword(kProfile, e.name, number++);
    }
    LoadBoardProfile();
    number = 100;
    std::vector<std::string> order;
    for (const ProfileEntry& e : kSchema) {
        EXPECT_EQ(Profile().*e.variable, number++) << e.name;
        order.emplace_back(e.name);
    }
    EXPECT_EQ(board.registry.queried, order);
    EXPECT_TRUE(board.ui.debug.empty());
    EXPECT_EQ(board.registry.OpenHandles(), 0);
}

TEST_F(ProfileTest, OnlyGpioOnTolmarKeepsTheWatchdogOnTheEc) {
    board.registry.SetDword(kProfile, "GPIO", kBackendTolmar);
    LoadBoardProfile();
    EXPECT_EQ(Profile().GPIO, kBackendTolmar);
    EXPECT_EQ(Profile().WDT, kBackendEc);
    EXPECT_EQ(Profile().RESOURCE_HWMON_CPU_TEMP, kSourceEc);
}

TEST_F(ProfileTest, ValueDataRules) {
    struct Case {
        const char* what;
        uint32_t type;
        std::vector<uint8_t> data;
        uint32_t expect;  // with the EC default 3 before
    };
    const std::string twenty(20, '7');
    const Case cases[] = {
        {"DWORD", win::kRegDword, {5, 0, 0, 0}, 5},
        {"two bytes, the rest zero", win::kRegBinary, {0x34, 0x12}, 0x1234},
        {"one byte", win::kRegBinary, {0x02}, 2},
        {"short string", win::kRegSz, {'2', 0}, '2'},
        {"16 bytes, first four taken",
         win::kRegBinary,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         0x04030201},
        {"17 bytes ignored", win::kRegBinary, std::vector<uint8_t>(17, 9), 3},
        {"20-character string ignored", win::kRegSz,
         std::vector<uint8_t>(twenty.c_str(), twenty.c_str() + twenty.size() + 1), 3},
        {"empty ignored", win::kRegBinary, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board.registry.SetRaw(kProfile, "WDT", c.type, c.data);
        LoadBoardProfile();
        EXPECT_EQ(Profile().WDT, c.expect);
        EXPECT_EQ(Profile().GPIO, kBackendEc);  // its neighbours are read normally
    }
}

TEST_F(ProfileTest, VariablesAreNeverResetWithinTheProcess) {
    board.registry.SetDword(kProfile, "WDT", kBackendTolmar);
    board.registry.SetDword(kProfile, "RESOURCE_HWMON_CPU_TEMP", kSourceTolmar);
    LoadBoardProfile();
    // Next initialisation: no EC, and the key holds less than before.
    WithEc(false);
    board.registry = testing_support::FakeRegistry{};
    board.registry.SetDword(kProfile, "RESOURCE_HWMON_CPU_TEMP", kSourceNone);
    LoadBoardProfile();
    EXPECT_EQ(Profile().WDT, kBackendTolmar);
    EXPECT_EQ(Profile().GPIO, kBackendEc);
    EXPECT_EQ(Profile().RESOURCE_HWMON_CPU_TEMP, kSourceNone);
}

}  // namespace
