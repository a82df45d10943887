// Runs the built console sample as a user would and checks everything it prints; runs its
// walk-through in-process on the simulated board with a virtual clock and checks what it did
// to the board and the pauses it asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "lib/velmarstate.h"
#include "platform/linux/simulated_machine.h"
#include "samples/mornel/mornel.h"
#include "sim/board.h"
#include "tests/support/program_run.h"
#include "tests/support/test_system.h"

namespace {

namespace fs = std::filesystem;
using testing_support::kSimInstallPath;
using testing_support::kSourceDir;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempRoot;

#ifdef MORNEL_PATH
constexpr const char* kMornelPath = MORNEL_PATH;
#else
constexpr const char* kMornelPath = nullptr;
#endif

constexpr const char* kPausePrompt = "Press any key to continue . . . \n";
constexpr const char* kSeparator =
    "-------------------------------------------------------------------------------\n";

RunResult RunMornel(const fs::path& root) {
    return RunProgram(kMornelPath, {}, root);
}

class MornelEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (kMornelPath == nullptr || !fs::exists(kMornelPath)) {
            GTEST_SKIP() << "the mornel program is not built in this configuration";
        }
        ASSERT_FALSE(root_.path().empty()) << "no temporary directory";
    }

    TempRoot root_{"mornel-e2e"};
};

TEST_F(MornelEndToEnd, WithoutAnyDeviceReportsFailureAndPauses) {
    // The program and its library run from a copy without helvac.sys beside them, so the
    // library's own driver installation has nothing to install and no real I/O port is
    // touched, whatever machine this runs on.
    const fs::path bin = root_.path() / "bin";
    std::error_code error;
    fs::create_directories(bin, error);
    const fs::path built = fs::path(kMornelPath).parent_path();
    fs::copy_file(kMornelPath, bin / "mornel", error);
    ASSERT_FALSE(error) << error.message();
    fs::copy_file(built / "libvelmar.so.1", bin / "libvelmar.so.1", error);
    ASSERT_FALSE(error) << error.message();
    const RunResult run = RunProgram((bin / "mornel").c_str(), {}, root_.path());
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, std::string("EApi Initial Failed!\n") + kPausePrompt) << run.err;
    // The failure path makes no other call, so none of the walk-through's pauses (over four
    // seconds in all) may happen, and without a terminal the final pause does not wait.
    EXPECT_LT(run.elapsed.count(), 3000);
}

// What the default simulated board answers, as its description sets it up. Each field is
// what one step of the walk-through prints.
struct BoardFacts {
    std::string manufacturer;
    uint32_t libVersion = 0;
    uint32_t cpuFanRpm = 0;
    uint32_t storageSize = 0;
    uint32_t storageBlockLength = 0;
    std::array<uint8_t, 3> storageReadBack = {0xAA, 0xAB, 0xAC};
    bool i2cDeviceAt68 = false;
    std::array<uint8_t, 128> i2cData{};
    uint32_t wdogMaxDelay = 0;
    uint32_t wdogMaxEventTimeout = 0;
    uint32_t wdogMaxResetTimeout = 0;
    uint32_t gpioInputMask = 0;
    uint32_t gpioOutputMask = 0;
    std::array<bool, 8> pinIsInput{};
    std::array<bool, 8> pinIsHigh{};
};

std::string Printf(const char* format, auto... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

// The sample's whole output for a board, line by line in the order it prints them.
std::string ExpectedWalkThrough(const BoardFacts& b) {
    std::string out;
    out += "-----------------------------Information Functions-----------------------------\n";
    out += "BOARD MANUFACTURER = " + b.manufacturer + "\n";
    out += Printf("EApi Lib version: V%d.%d.%d\n", static_cast<int>(b.libVersion >> 24),
                  static_cast<int>((b.libVersion >> 16) & 0xFF),
                  static_cast<int>(b.libVersion & 0xFFFF));
    out += Printf("CPU fan = %d rpm\n", static_cast<int>(b.cpuFanRpm));
    out += kSeparator;
    out += "------------------------------Backlight Functions------------------------------\n";
    out += "(LVDS) Set Backlight to 50...\n";
    out += "(LVDS) Set Backlight to 200...\n";
    out += "(LVDS) Set Backlight to Default...\n";
    out += "(LVDS) Disable Backlight...\n";
    out += "(LVDS) Enable Backlight...\n";
    out += kSeparator;
    out += "-------------------------------Storage Functions-------------------------------\n";
    out += Printf("Get storage capabilitie: GetStorageSize = %d, GetBlockLength = %d\n",
                  static_cast<int>(b.storageSize), static_cast<int>(b.storageBlockLength));
    out += "Write start address offset = 5 ,write byte: 0XAA, 0XAB, 0XAC\n";
    out += Printf("Read start address offset = 5 ,return byte: %#.2X, %#.2X, %#.2X\n",
                  b.storageReadBack[0], b.storageReadBack[1], b.storageReadBack[2]);
    out += kSeparator;
    out += "---------------------------------I2C Functions---------------------------------\n";
    out += "Testing I2C function with address 0x68 on Baseboard I2C Interface.\n";
    if (b.i2cDeviceAt68) {
        out += "I2C address 0x68 is valid.\nRead data:\n";
        for (size_t i = 0; i < b.i2cData.size(); ++i) {
            out += Printf("%02x ", b.i2cData[i]);
            if (i % 8 == 7) {
                out += "\n";
            }
        }
    } else {
        out += "Error.\n";
    }
    out += kSeparator;
    out += "-------------------------------WATCHDOG Functions------------------------------\n";
    out += Printf(
        "Get WDog capabilitie: MaxDelay = %d, MaxEventTimeout = %d, MaxResetTimeout = %d\n\n",
        static_cast<int>(b.wdogMaxDelay), static_cast<int>(b.wdogMaxEventTimeout),
        static_cast<int>(b.wdogMaxResetTimeout));
    out += kSeparator;
    out += "--------------------------------GPIO Functions---------------------------------\n";
    out +=
        Printf("Get GPIO capabilitie: Support Input Mask = %#.8X    Support Output Mask = %#.8X\n",
               b.gpioInputMask, b.gpioOutputMask);
    out += "Set GPIO pin 2 to output.\n";
    out += "Set GPIO pin 6 to input.\n";
    out += "Set GPIO pin 2 to low.\n";
    out += "Set GPIO pin 5 to high.\n";
    out += "\n";
    for (int pin = 0; pin < 8; ++pin) {
        out += Printf(b.pinIsInput[static_cast<size_t>(pin)] ? "Pin %d = IN\n" : "Pin %d = OUT\n",
                      pin);
    }
    out += "\n";
    for (int pin = 0; pin < 8; ++pin) {
        out += Printf(b.pinIsHigh[static_cast<size_t>(pin)] ? "Pin %d = HIGH\n" : "Pin %d = LOW\n",
                      pin);
    }
    out += "\n";
    out += kSeparator;
    out += kPausePrompt;
    return out;
}

// The default simulated board (sim/boards/default.json) with its profile EAPI_SIM1.pro.
BoardFacts DefaultBoardFacts() {
    BoardFacts b;
    b.manufacturer = "Simulated Boards";
    b.libVersion = 0x00070003;
    b.cpuFanRpm = 3200;
    b.storageSize = 128;
    b.storageBlockLength = 1;
    b.i2cDeviceAt68 = true;
    // The clock chip's registers: time and date, then its RAM text, then zeros.
    const uint8_t clock[] = {0x00, 0x30, 0x12, 0x02, 0x15, 0x06, 0x24, 0x10};
    std::copy(std::begin(clock), std::end(clock), b.i2cData.begin());
    const std::string ram = "SIM-EC-1 RTC RAM";
    std::copy(ram.begin(), ram.end(), b.i2cData.begin() + 8);
    b.wdogMaxResetTimeout = 255000;
    b.gpioInputMask = 0xFF;
    b.gpioOutputMask = 0xFF;
    // Pins 6 and 7 start as inputs; the sample makes 2 an output and 6 an input. Pin 6 is
    // wired to pin 2 (driven low), pin 7 is tied high, pin 5 is driven high.
    b.pinIsInput = {false, false, false, false, false, false, true, true};
    b.pinIsHigh = {false, false, false, false, false, true, false, true};
    return b;
}

// The walk-through's console in a test: it prints to a temporary file, and each pause goes by
// on the virtual clock, noted with the panel's levels at that moment.
class RecordingConsole : public MornelConsole {
  public:
    struct Waited {
        uint32_t ms;
        int acLevel;
        int dcLevel;
        bool operator==(const Waited&) const = default;
    };

    explicit RecordingConsole(testing_support::TestSystem& system)
        : system_(system), out_(std::tmpfile()) {}
    ~RecordingConsole() override {
        if (out_ != nullptr) {
            std::fclose(out_);
        }
    }

    std::FILE* Out() override { return out_; }
    void Wait(uint32_t ms) override {
        const auto [ac, dc] = PanelLevels();
        waits.push_back({ms, ac, dc});
        system_.clock.SleepMs(ms);
    }
    void Pause() override { ++keyPauses; }

    std::string Printed() {
        std::string text;
        std::rewind(out_);
        char chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, out_)) > 0) {
            text.append(chunk, got);
        }
        return text;
    }

    // The AC and DC levels of the board's panel, -1 when there is no board.
    std::pair<int, int> PanelLevels() {
        std::string error;
        const auto board = system_.Backend().system.EcBoard(&error);
        if (board == nullptr || board->board->display() == nullptr) {
            return {-1, -1};
        }
        return {board->board->display()->AcLevel(), board->board->display()->DcLevel()};
    }

    std::vector<Waited> waits;
    int keyPauses = 0;

  private:
    testing_support::TestSystem& system_;
    std::FILE* out_;
};

void PrintTo(const RecordingConsole::Waited& p, std::ostream* os) {
    *os << p.ms << " ms at AC " << p.acLevel << ", DC " << p.dcLevel;
}

// The panel starts at level 80 of 100. Each backlight step is followed by a pause of 1000 ms
// with the panel at the step's level (brightness 50 and 200 are levels 19 and 78; the saved
// brightness 204 is 80 again), the switch-on by none; the storage write and the storage read
// are each followed by 100 ms. The panel ends where it started.
TEST(MornelWalkThrough, PausesAfterEachStepAndLeavesThePanelAsItFoundIt) {
    VelmarResetState();
    testing_support::TestSystem system;
    if (testing_support::TestSystem::HelvacModule().empty()) {
        GTEST_SKIP() << "no helvac.sys in this build";
    }
    std::string error;
    ASSERT_TRUE(system.InstallSimulatedEcBoard(testing_support::TestSystem::DefaultBoard(), &error))
        << error;
    RecordingConsole console(system);
    ASSERT_NE(console.Out(), nullptr);

    EXPECT_EQ(MornelRun(console), 0);

    const std::vector<RecordingConsole::Waited> expected = {
        {1000, 19, 19}, {1000, 78, 78}, {1000, 80, 80}, {1000, 0, 0}, {100, 80, 80}, {100, 80, 80},
    };
    EXPECT_EQ(console.waits, expected);
    EXPECT_EQ(console.PanelLevels(), std::make_pair(80, 80));
    EXPECT_EQ(console.keyPauses, 1);
    std::string printed = ExpectedWalkThrough(DefaultBoardFacts());
    printed.erase(printed.size() - std::string(kPausePrompt).size());  // the program's own
    EXPECT_EQ(console.Printed(), printed);
    VelmarResetState();
}

TEST_F(MornelEndToEnd, WalksThroughTheDefaultSimulatedBoardTwice) {
    if (kSimInstallPath == nullptr || !fs::exists(kSimInstallPath)) {
        GTEST_SKIP() << "the simulated-board installer is not built in this configuration";
    }
    const std::string boards = std::string(kSourceDir) + "/sim/boards/";
    const RunResult install = RunProgram(kSimInstallPath, {boards + "default.json"}, root_.path());
    ASSERT_EQ(install.exitCode, 0) << install.err;

    // The second run finds the storage bytes the first one committed, as a board would.
    for (int run = 0; run < 2; ++run) {
        const RunResult result = RunMornel(root_.path());
        ASSERT_TRUE(result.started);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, ExpectedWalkThrough(DefaultBoardFacts())) << result.err;
        // Four backlight pauses of 1000 ms and two storage pauses of 100 ms, on real time.
        EXPECT_GE(result.elapsed.count(), 4200);
    }
}

// The default board with its clock chip moved from 0x68 to 0x69: the probe finds nothing, and
// only the I2C section changes.
TEST_F(MornelEndToEnd, NoDeviceAt68PrintsErrorAndGoesOn) {
    if (kSimInstallPath == nullptr || !fs::exists(kSimInstallPath)) {
        GTEST_SKIP() << "the simulated-board installer is not built in this configuration";
    }
    const std::string boards = std::string(kSourceDir) + "/sim/boards/";
    std::ifstream in(boards + "default.json");
    std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string clockAt68 = R"("type": "clock", "address": "0x68")";
    const size_t at = description.find(clockAt68);
    ASSERT_NE(at, std::string::npos);
    description.replace(at, clockAt68.size(), R"("type": "clock", "address": "0x69")");
    const fs::path board = root_.path() / "no-clock-at-68.json";
    std::ofstream(board) << description;

    const RunResult install = RunProgram(kSimInstallPath, {board.string(), boards}, root_.path());
    ASSERT_EQ(install.exitCode, 0) << install.err;
    const RunResult result = RunMornel(root_.path());
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    BoardFacts facts = DefaultBoardFacts();
    facts.i2cDeviceAt68 = false;
    EXPECT_EQ(result.out, ExpectedWalkThrough(facts)) << result.err;
}

TEST_F(MornelEndToEnd, InstallerRefusesABoardThatDoesNotLoad) {
    if (kSimInstallPath == nullptr || !fs::exists(kSimInstallPath)) {
        GTEST_SKIP() << "the simulated-board installer is not built in this configuration";
    }
    const fs::path board = root_.path() / "broken.json";
    std::FILE* f = std::fopen(board.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("{\"ec\": {\"gpio\": [1, 2", f);
    std::fclose(f);
    const std::string profiles = std::string(kSourceDir) + "/sim/boards";
    const RunResult install = RunProgram(kSimInstallPath, {board.string(), profiles}, root_.path());
    EXPECT_EQ(install.exitCode, 1);
    EXPECT_NE(install.err.find("broken.json"), std::string::npos) << install.err;
    EXPECT_FALSE(fs::exists(root_.path() / "registry.reg"));  // nothing was installed
}

}  // namespace
