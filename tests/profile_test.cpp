// The board profile: its schema against the profile files the tree ships, defaults only when
// the EC device is usable, each value name wired to its variable, values of any type taken by
// their first four bytes, too long or empty values ignored, a missing key reported to the
// debugger, and no reset within the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "lib/eapiprofile.h"
#include "lib/velmarstate.h"
#include "tests/support/fake_platform.h"

namespace {

using testing_support::FakeEcDevice;
using testing_support::FakePlatform;

const std::string kProfile = "SOFTWARE\\ZEP\\EAPI_PROFILE";

namespace fs = std::filesystem;

// One value line of a shipped profile file: "NAME"=dword:0000000N.
struct ShippedValue {
    std::string name;
    uint32_t value;
};

// The values of a profile file's EAPI_PROFILE section, in the file's order.
std::vector<ShippedValue> ShippedValues(const fs::path& file) {
    std::ifstream in(file);
    std::vector<ShippedValue> values;
    std::string line;
    bool inProfile = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.starts_with("[")) {
            inProfile = line == "[HKEY_LOCAL_MACHINE\\" + kProfile + "]";
            continue;
        }
        const size_t close = line.find("\"=dword:");
        if (inProfile && line.starts_with("\"") && close != std::string::npos) {
            values.push_back(
                {line.substr(1, close - 1),
                 static_cast<uint32_t>(std::stoul(line.substr(close + 8), nullptr, 16))});
        }
    }
    return values;
}

// Every board profile the tree ships: sim/boards/EAPI_*.pro and those of the boards' folders.
std::vector<fs::path> ShippedProfiles() {
    std::vector<fs::path> files;
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(EAPI_SOURCE_DIR) / "sim/boards")) {
        if (entry.path().filename().string().starts_with("EAPI_") &&
            entry.path().extension() == ".pro") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The schema's position of a value name; -1 when it has none.
int SchemaIndex(const std::string& name) {
    const std::span<const ProfileValue> schema = ProfileSchema();
    for (size_t i = 0; i < schema.size(); ++i) {
        if (name == schema[i].name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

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

// The schema's variables are BoardProfile's, each once, in its order.
TEST(ProfileSchemaTest, CoversEveryVariableInDeclarationOrder) {
    constexpr size_t kVariables = sizeof(BoardProfile) / sizeof(uint32_t);
    ASSERT_EQ(ProfileSchema().size(), kVariables);
    for (size_t i = 0; i < kVariables; ++i) {
        BoardProfile profile;
        profile.*ProfileSchema()[i].variable = 1;
        uint32_t words[kVariables];
        std::memcpy(words, &profile, sizeof words);
        for (size_t j = 0; j < kVariables; ++j) {
            EXPECT_EQ(words[j], i == j ? 1u : 0u) << ProfileSchema()[i].name << " word " << j;
        }
    }
}

// The files the installer imports name only values of the schema, each once, in its order.
TEST(ProfileSchemaTest, ShippedProfilesNameItsValuesInItsOrder) {
    const std::vector<fs::path> files = ShippedProfiles();
    ASSERT_GE(files.size(), 2u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::vector<ShippedValue> values = ShippedValues(file);
        EXPECT_FALSE(values.empty());
        int last = -1;
        for (const ShippedValue& v : values) {
            const int index = SchemaIndex(v.name);
            EXPECT_NE(index, -1) << v.name << " is not a value of the profile";
            EXPECT_GT(index, last) << v.name << " out of the schema's order";
            last = index;
        }
    }
}

// The defaults describe the default EC board: its shipped profile, 0 where it names nothing.
TEST(ProfileSchemaTest, EcDefaultsAreTheDefaultBoardsProfile) {
    const std::vector<ShippedValue> values =
        ShippedValues(fs::path(EAPI_SOURCE_DIR) / "sim/boards/EAPI_SIM1.pro");
    ASSERT_FALSE(values.empty());
    for (const ProfileValue& e : ProfileSchema()) {
        uint32_t shipped = 0;
        for (const ShippedValue& v : values) {
            if (v.name == e.name) {
                shipped = v.value;
            }
        }
        EXPECT_EQ(e.defaultValue, shipped) << e.name;
    }
}

TEST_F(ProfileTest, NoKeyWithEcGivesTheEcBoardDefaults) {
    LoadBoardProfile();
    for (const ProfileValue& e : ProfileSchema()) {
        EXPECT_EQ(Profile().*e.variable, e.defaultValue) << e.name;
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
    for (const ProfileValue& e : ProfileSchema()) {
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
    for (const ProfileValue& e : ProfileSchema()) {
        board.registry.SetDword(kProfile, e.name, number++);
    }
    LoadBoardProfile();
    number = 100;
    std::vector<std::string> order;
    for (const ProfileValue& e : ProfileSchema()) {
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
