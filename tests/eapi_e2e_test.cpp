// Runs the built eapi tool as a user would, on a fresh system root with a simulated board
// installed, and checks what it prints, its exit status and what stays on the board.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/board.h"
#include "tests/support/fakes.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::kSimInstallPath;
using testing_support::kSourceDir;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempRoot;

#ifdef EAPI_TOOL_PATH
constexpr const char* kEapiPath = EAPI_TOOL_PATH;
#else
constexpr const char* kEapiPath = nullptr;
#endif

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoBoard = 3;

json DefaultBoard() {
    std::ifstream in(std::string(kSourceDir) + "/sim/boards/default.json");
    return json::parse(in);
}

// The value part of the text line that starts with `label`, or "" when there is none.
std::string LineValue(const std::string& text, const std::string& label) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(label + "  ", 0) == 0) {
            return line.substr(line.find_first_not_of(' ', label.size()));
        }
    }
    return "";
}

class EapiTool : public ::testing::Test {
  protected:
    void SetUp() override {
        if (kEapiPath == nullptr || !fs::exists(kEapiPath)) {
            GTEST_SKIP() << "the eapi tool is not built in this configuration";
        }
        if (kSimInstallPath == nullptr || !fs::exists(kSimInstallPath)) {
            GTEST_SKIP() << "the simulated-board installer is not built in this configuration";
        }
        ASSERT_FALSE(root_.path().empty()) << "no temporary directory";
    }

    // Installs a board description (saved into the root as `name`.json) with the default
    // board's profile.
    void InstallBoard(const json& description, const std::string& name = "board") {
        const fs::path board = root_.path() / (name + ".json");
        std::ofstream(board) << description.dump(2);
        const RunResult install =
            RunProgram(kSimInstallPath, {board.string(), std::string(kSourceDir) + "/sim/boards"},
                       root_.path());
        ASSERT_EQ(install.exitCode, 0) << install.err;
    }

    RunResult Eapi(std::vector<std::string> args) {
        RunResult run = RunProgram(kEapiPath, std::move(args), root_.path());
        EXPECT_TRUE(run.started);
        return run;
    }

    // A command that must succeed; its output.
    std::string Ok(std::vector<std::string> args) {
        const RunResult run = Eapi(args);
        EXPECT_EQ(run.exitCode, 0) << testing::PrintToString(args) << "\n" << run.err;
        return run.out;
    }

    json OkJson(std::vector<std::string> args) {
        args.insert(args.begin(), "--json");
        return json::parse(Ok(args));
    }

    TempRoot root_{"eapi-e2e"};
};

TEST_F(EapiTool, InfoShowsTheBoardDescriptionInUnits) {
    const json board = DefaultBoard();
    InstallBoard(board);
    const json& values = board["ec"]["values"];
    const json& baseBoard = board["baseBoard"];

    const std::string text = Ok({"info"});
    EXPECT_EQ(LineValue(text, "Manufacturer"), baseBoard["manufacturer"]);
    EXPECT_EQ(LineValue(text, "Serial number"), baseBoard["serialNumber"]);
    EXPECT_EQ(LineValue(text, "Board revision"), "unsupported");
    EXPECT_EQ(LineValue(text, "Boot counter"),
              std::to_string(board["ec"]["bootCounter"].get<int>()));
    EXPECT_EQ(LineValue(text, "CPU temperature"),
              std::to_string(values["cpuTemperature"].get<int>()) + ".0 °C");
    EXPECT_EQ(LineValue(text, "Chipset temperature"), "unsupported");
    EXPECT_EQ(LineValue(text, "Battery voltage"), "3.050 V");
    EXPECT_EQ(LineValue(text, "CPU fan"), std::to_string(values["cpuFanRpm"].get<int>()) + " rpm");

    const json info = OkJson({"info"});
    const json& strings = info["strings"];
    EXPECT_EQ(strings["manufacturer"], baseBoard["manufacturer"]);
    EXPECT_EQ(strings["boardName"], baseBoard["product"]);
    EXPECT_EQ(strings["serialNumber"], baseBoard["serialNumber"]);
    EXPECT_EQ(strings["biosRevision"], baseBoard["version"]);
    EXPECT_EQ(strings["platformType"], "COMExpress");
    EXPECT_TRUE(strings["boardRevision"].is_null());
    EXPECT_TRUE(strings["hardwareRevision"].is_null());

    const json& got = info["values"];
    EXPECT_EQ(got["specVersion"]["value"], "1.0.0");
    EXPECT_EQ(got["bootCounter"]["value"], board["ec"]["bootCounter"]);
    const int minutes = board["ec"]["runningTimeMinutes"];
    EXPECT_GE(got["runningTime"]["value"].get<int>(), minutes);
    EXPECT_LE(got["runningTime"]["value"].get<int>(), minutes + 2);
    EXPECT_EQ(got["runningTime"]["unit"], "min");
    // Whole degrees on the board read back exactly.
    for (const auto& [key, source] : {std::pair{"cpuTemperature", "cpuTemperature"},
                                      std::pair{"systemTemperature", "systemTemperature"}}) {
        EXPECT_EQ(got[key]["value"].get<double>(), values[source].get<double>()) << key;
        EXPECT_EQ(got[key]["unit"], "°C") << key;
    }
    // Converter counts at 341 per volt behind each rail's divider; the reading is in volts
    // and may lose the last millivolt or so to integer steps.
    struct Rail {
        const char* key;
        const char* raw;
        double divider;
    };
    for (const Rail& rail :
         {Rail{"coreVoltage", "coreVoltageRaw", 1.0}, Rail{"voltage3V3", "voltage3V3Raw", 2.0},
          Rail{"voltage5V", "voltage5VRaw", 2.0}, Rail{"voltage12V", "voltage12VRaw", 4.3}}) {
        const double volts = values[rail.raw].get<double>() / 341.0 * rail.divider;
        EXPECT_NEAR(got[rail.key]["value"].get<double>(), volts, 0.006) << rail.key;
        EXPECT_EQ(got[rail.key]["unit"], "V") << rail.key;
    }
    EXPECT_EQ(got["batteryVoltage"]["value"].get<double>(),
              values["batteryVoltage"].get<double>() / 1000);
    EXPECT_EQ(got["cpuFan"]["value"], values["cpuFanRpm"]);
    EXPECT_EQ(got["systemFan"]["value"], values["systemFanRpm"]);
    EXPECT_EQ(got["systemFan"]["unit"], "rpm");
    // The profile gives these no source: left out as null, not an error.
    for (const char* key : {"chipsetTemperature", "voltage2V5", "voltage5VStandby"}) {
        EXPECT_TRUE(got[key].is_null()) << key;
    }
}

TEST_F(EapiTool, StorageWrittenByOneRunIsReadByTheNext) {
    InstallBoard(DefaultBoard());
    for (const char* area : {"std", "vendor"}) {
        Ok({"storage", "write", "--area", area, "--offset", "0x10", "de", "ad:be", "ef"});
        EXPECT_EQ(Ok({"storage", "read", "--area", area, "--offset", "16", "--length", "4"}),
                  "0010  de ad be ef                                      |....|\n");
        const json read = OkJson({"storage", "read", "--area", area, "--length", "24"});
        EXPECT_EQ(read["area"], area);
        EXPECT_EQ(read["offset"], 0);
        EXPECT_EQ(read["data"], std::string(32, '0') + "deadbeef" + std::string(8, '0'));
    }
    const json caps = OkJson({"storage", "caps"});
    EXPECT_EQ(caps["size"], 128);
    EXPECT_EQ(caps["blockLength"], 1);
}

TEST_F(EapiTool, I2cReadsTheBoardsDevicesAndKeepsWhatItWrote) {
    const json board = DefaultBoard();
    InstallBoard(board);
    std::string eeprom = board["ec"]["i2c"]["devices"][0]["contents"];
    eeprom.erase(std::remove(eeprom.begin(), eeprom.end(), ' '), eeprom.end());

    EXPECT_EQ(OkJson({"i2c", "read", "0x50", "20"})["data"], eeprom);
    EXPECT_EQ(Ok({"i2c", "read", "0x50", "4", "--cmd", "8"}),
              "0000  20 45 45 50                                      | EEP|\n");
    // The EEPROM keeps its bytes like the board's one would.
    Ok({"i2c", "write", "0x50", "--cmd", "0x40", "a1b2"});
    EXPECT_EQ(OkJson({"i2c", "read", "0x50", "2", "--cmd", "0x40"})["data"], "a1b2");

    EXPECT_EQ(Ok({"i2c", "probe", "0x68"}), "0x68: a device answered\n");
    EXPECT_EQ(OkJson({"i2c", "scan", "--first", "0x4F", "--last", "0x51"})["devices"],
              json::array({0x50}));
}

// Pin 6 is wired to pin 2 and reads its latch while pin 2 is an output; otherwise it floats
// high through its pull-up. Pin 7 is tied high.
TEST_F(EapiTool, GpioReadsFollowTheBoardsWiring) {
    struct Case {
        const char* direction;  // bit n = pin n, 1 = input
        uint32_t latch;
        const char* pin6;
        uint32_t bank;
    };
    const Case cases[] = {
        {"0xC0", 0x04, "high\n", 0xC4},
        {"0xC0", 0x21, "low\n", 0xA1},
        {"0xC4", 0x00, "high\n", 0xC4},  // pin 2 floats high too
    };
    for (const Case& c : cases) {
        json board = DefaultBoard();
        board["ec"]["gpio"]["direction"] = c.direction;
        board["ec"]["gpio"]["level"] = c.latch;
        InstallBoard(board);
        EXPECT_EQ(Ok({"gpio", "get", "6"}), c.pin6) << c.direction << " " << c.latch;
        const json bank = OkJson({"gpio", "get"});
        EXPECT_EQ(bank["mask"], 0xFF);
        EXPECT_EQ(bank["level"], c.bank) << c.direction << " " << c.latch;
        EXPECT_EQ(OkJson({"gpio", "dir", "bank"})["direction"],
                  std::stoul(c.direction, nullptr, 16));
    }
}

// A pin set by one run reads back through the wiring in the next: every process uses the
// one board, volatile state included.
TEST_F(EapiTool, GpioLoopBackAcrossRuns) {
    InstallBoard(DefaultBoard());
    for (const char* level : {"high", "low", "high"}) {
        Ok({"gpio", "set", "2", level});
        EXPECT_EQ(Ok({"gpio", "get", "6"}), std::string(level) + "\n");
    }
}

// A watchdog left running by a program that has ended resets the board when its time is up:
// the next look at the board (here straight at its memory, three seconds later on its clock)
// finds the boot counter one higher, in the state file too.
TEST_F(EapiTool, RunningWatchdogOutlivesTheProgram) {
    InstallBoard(DefaultBoard());
    const auto bootCounter = [&] { return OkJson({"info"})["values"]["bootCounter"]["value"]; };
    const uint32_t boots = bootCounter();
    Ok({"wdt", "start", "1000"});
    const fs::path state = root_.path() / "state";
    testing_support::VirtualClock later;
    later.now = testing_support::WallClockMs() + 3000;
    std::string error;
    auto board =
        sim::Board::Load((root_.path() / "board.json").string(), (state / "board.state").string(),
                         later, &error, (state / "board.board").string());
    ASSERT_NE(board, nullptr) << error;
    {
        const auto hold = board->Hold();
        EXPECT_EQ(board->Ec().BootCounter(), boots + 1);
        EXPECT_FALSE(board->Ec().WatchdogRunning());
    }
    board.reset();
    EXPECT_EQ(bootCounter(), boots + 1);
    std::ifstream saved(state / "board.state");
    EXPECT_EQ(json::parse(saved)["bootCounter"], boots + 1);
}

#if defined(LIB_USER_PATH) && defined(VELMAR_PATH)
// A program that ends without un-initialising the library still has its storage written:
// the library's teardown at process exit commits it, and the next program reads it.
TEST_F(EapiTool, TeardownAtProcessExitCommitsStorage) {
    InstallBoard(DefaultBoard());
    const RunResult run =
        RunProgram(LIB_USER_PATH, {VELMAR_PATH, "write-and-exit", "c0", "ff", "ee"}, root_.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Ok({"storage", "read", "--length", "4"}),
              "0000  c0 ff ee 00                                      |....|\n");
}

// A host that unloads the library and loads it again initialises it again.
TEST_F(EapiTool, LibraryReloadedInOneProcessInitialisesAgain) {
    InstallBoard(DefaultBoard());
    const RunResult run = RunProgram(LIB_USER_PATH, {VELMAR_PATH, "reload"}, root_.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
}
#endif

TEST_F(EapiTool, WatchdogAndBacklight) {
    const json board = DefaultBoard();
    InstallBoard(board);
    const json caps = OkJson({"wdt", "caps"});
    EXPECT_EQ(caps["maxResetTimeout"], 255000);
    Ok({"wdt", "start", "10000", "--trigger-every", "5", "--triggers", "3"});
    Ok({"wdt", "stop"});

    const json backlight = OkJson({"backlight", "get"});
    EXPECT_EQ(backlight["enabled"], true);
    const int level = board["display"]["level"];
    const int max = board["display"]["levels"]["max"];
    EXPECT_EQ(backlight["brightness"], level * 255 / max);
    Ok({"backlight", "set", "128"});
    Ok({"backlight", "off"});
    Ok({"backlight", "on"});
}

TEST_F(EapiTool, FailuresNameTheFunctionAndTheStatus) {
    InstallBoard(DefaultBoard());
    struct Case {
        std::vector<std::string> args;
        const char* message;
        const char* why;  // the hint that follows, when the tool can tell
    };
    const Case cases[] = {
        {{"i2c", "read", "0x51", "4"},
         "EApiI2CReadTransfer failed: EAPI_STATUS_NOT_FOUND (0xFFFFFBFF)",
         ""},
        {{"i2c", "probe", "0x51"},
         "EApiI2CProbeDevice failed: EAPI_STATUS_NOT_FOUND (0xFFFFFBFF)",
         ""},
        {{"i2c", "probe", "0x50", "--bus", "1"},
         "EApiI2CProbeDevice failed: EAPI_STATUS_UNSUPPORTED (0xFFFFFCFF)",
         ""},
        // Pins 6 and 7 of the default board are inputs.
        {{"gpio", "set", "6", "high"},
         "EApiGPIOSetLevel failed: EAPI_STATUS_INVALID_PARAMETER (0xFFFFFEFF)",
         "\n  pin 6 is an input: make it an output first (eapi gpio dir 6 out)\n"},
        {{"gpio", "set", "bank", "0xFF", "--mask", "0x41"},
         "EApiGPIOSetLevel failed: EAPI_STATUS_INVALID_PARAMETER (0xFFFFFEFF)",
         "\n  pin 6 of the mask is an input: only outputs take a level (eapi gpio dir PIN out)\n"},
        {{"wdt", "trigger"}, "EApiWDogTrigger failed: EAPI_STATUS_ERROR (0xFFFFF0FF)", ""},
    };
    for (const Case& c : cases) {
        const RunResult run = Eapi(c.args);
        EXPECT_EQ(run.exitCode, kExitFailed) << testing::PrintToString(c.args);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(std::string("eapi: ") + c.message), std::string::npos)
            << testing::PrintToString(c.args) << "\n"
            << run.err;
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    }
}

TEST_F(EapiTool, BadArgumentsAreRefusedAndChangeNothing) {
    const json board = DefaultBoard();
    InstallBoard(board);
    const std::string bytes129(129 * 2, 'a');
    const std::string bytes128(128 * 2, 'a');
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"storage", "write", "--offset", "126", "aa", "bb", "cc"},
         "3 byte(s) at offset 126 do not fit the std area (128 bytes)"},
        {{"storage", "write", bytes129}, "129 byte(s) at offset 0 do not fit"},
        {{"storage", "write", "--offset", "4294967295", "aa"}, "do not fit"},
        {{"storage", "write", "de", "zz"}, "'zz' is not hexadecimal bytes"},
        {{"storage", "write", "abc"}, "'abc' is not hexadecimal bytes"},
        {{"storage", "read", "--offset", "128"}, "offset 128 is past the end of the std area"},
        {{"storage", "read", "--offset", "120", "--length", "9"}, "do not fit"},
        {{"storage", "read", "--area", "user"}, "--area"},
        {{"gpio", "get", "8"}, "'8' is not a pin (0 to 7) or 'bank'"},
        {{"gpio", "set", "2", "up"}, "'up' is not a pin level"},
        {{"gpio", "set", "bank", "0x100"}, "'0x100' is not a bank level"},
        {{"gpio", "dir", "3", "sideways"}, "'sideways' is not a pin direction"},
        {{"gpio", "get", "2", "--mask", "1"}, "--mask is for the bank"},
        {{"gpio", "get", "--mask", "0x1FF"}, "0x1FF is out of range (0x01 to 0xFF)"},
        {{"i2c", "read", "0x50", "129"}, "129 byte(s) are more than the bus takes"},
        {{"i2c", "write", "0x50", "--cmd", "0", bytes128},
         "128 byte(s) and the command are more than the bus takes"},
        {{"i2c", "probe", "0x80"}, "0x80 is out of range (0x00 to 0x7F)"},
        {{"i2c", "read", "0x50", "4", "--cmd", "1", "--ext-cmd", "2"}, "excludes"},
        {{"backlight", "set", "256"}, "256 is out of range (0 to 255)"},
        {{"wdt", "start", "255001"},
         "reset timeout 255001 ms is more than the watchdog takes (255000 ms)"},
        {{"wdt", "start", "1000", "--delay", "1"}, "delay 1 ms is more than the watchdog takes"},
        {{"wdt", "start", "1000", "--triggers", "2"}, "--triggers requires --trigger-every"},
        {{}, "A subcommand is required"},
        {{"info", "--bogus"}, "--bogus"},
    };
    for (const Case& c : cases) {
        const RunResult run = Eapi(c.args);
        EXPECT_EQ(run.exitCode, kExitUsage) << testing::PrintToString(c.args) << "\n" << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos)
            << testing::PrintToString(c.args) << "\n"
            << run.err;
        EXPECT_EQ(run.err.find("failed:"), std::string::npos) << run.err;
    }
    // Nothing reached the storage area or the EEPROM.
    EXPECT_EQ(OkJson({"storage", "read"})["data"], std::string(256, '0'));
    std::string eeprom = board["ec"]["i2c"]["devices"][0]["contents"];
    EXPECT_EQ(OkJson({"i2c", "read", "0x50", "2"})["data"], eeprom.substr(0, 4));
}

TEST_F(EapiTool, WithoutABoardDeviceExitsWithThree) {
    // A copy of the tool and its library without helvac.sys beside them: the library has no
    // driver to install, so no real I/O port is touched whatever machine this runs on.
    const fs::path bin = root_.path() / "bin";
    fs::create_directories(bin);
    std::error_code error;
    fs::copy_file(kEapiPath, bin / "eapi", error);
    ASSERT_FALSE(error) << error.message();
    fs::copy_file(fs::path(kEapiPath).parent_path() / "libvelmar.so.1", bin / "libvelmar.so.1",
                  error);
    ASSERT_FALSE(error) << error.message();
    const RunResult run = RunProgram((bin / "eapi").c_str(), {"info"}, root_.path());
    EXPECT_EQ(run.exitCode, kExitNoBoard) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("eapi: EApiLibInitialize failed: EAPI_STATUS_ERROR (0xFFFFF0FF)"),
              std::string::npos)
        << run.err;
}

// --version names the tool's version; a command's help does not call a required argument
// optional.
TEST_F(EapiTool, VersionAndHelp) {
    const RunResult version = Eapi({"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_TRUE(version.out.rfind("eapi 1.", 0) == 0 && version.out.back() == '\n') << version.out;

    const RunResult set = Eapi({"gpio", "set", "--help"});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_NE(set.out.find("PIN TEXT REQUIRED"), std::string::npos) << set.out;
    EXPECT_EQ(set.out.find("(the default)"), std::string::npos) << set.out;
    const RunResult get = Eapi({"gpio", "get", "--help"});
    EXPECT_NE(get.out.find("(the default)"), std::string::npos) << get.out;
}

// A system root that does not exist is not made on the spot: the tool says which root it
// looked for and how to put a board there, and the folder is still not there.
TEST_F(EapiTool, RootThatDoesNotExistIsAnErrorAndStaysUnmade) {
    const fs::path missing = root_.path() / "no-such-root";
    const RunResult run =
        RunProgram(kEapiPath, {"info"}, missing, root_.path() / "missing-root.stderr");
    EXPECT_EQ(run.exitCode, kExitNoBoard) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("the system root " + missing.string() +
                           " (EAPI_ROOT) does not exist; install a simulated board there with "
                           "'EAPI_ROOT=" +
                           missing.string() + " eapi-sim-install BOARD.json [PROFILE_FOLDER]'"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(missing));

    // The installer makes it.
    const RunResult install =
        RunProgram(kSimInstallPath, {std::string(kSourceDir) + "/sim/boards/default.json"}, missing,
                   root_.path() / "install.stderr");
    EXPECT_EQ(install.exitCode, 0) << install.err;
    EXPECT_EQ(install.out.rfind("Making the system root " + missing.string() + "\n", 0), 0u)
        << install.out;
    EXPECT_EQ(RunProgram(kEapiPath, {"info"}, missing).exitCode, 0);
}

// The installer's help; before each action a line of its own names the service or the
// profile, so that a second installation's "err = 420" says which driver runs already.
TEST_F(EapiTool, SimInstallHelpsAndNamesWhatEachActionIsAbout) {
    const RunResult help = RunProgram(kSimInstallPath, {"--help"}, root_.path());
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: eapi-sim-install BOARD.json [PROFILE_FOLDER]\n", 0), 0u)
        << help.out;
    EXPECT_NE(help.out.find("PROFILE_FOLDER  the folder"), std::string::npos) << help.out;
    EXPECT_EQ(RunProgram(kSimInstallPath, {"--bogus"}, root_.path()).exitCode, kExitUsage);

    InstallBoard(DefaultBoard());
    const RunResult again = RunProgram(
        kSimInstallPath,
        {(root_.path() / "board.json").string(), std::string(kSourceDir) + "/sim/boards"},
        root_.path());
    EXPECT_EQ(again.exitCode, 0) << again.err;
    for (const char* told : {
             "Drubek: the HELVAC service, from HELVAC.cfg\nerr = 420\nStartService\n"
             "The driver is already running.\n",
             "Drubek: the TOLMAR service, from TOLMAR.cfg\nerr = 420\nStartService\n"
             "The driver is already running.\n",
             "Quendal: the board profile EAPI_SIM1.pro\nBoard SIM1: ",
             "Quendal: the TOLMAR configuration SIM1.pro\nBoard SIM1: ",
             "Quendal: removing the copy of the profile folder\nSimulated board installed: ",
         }) {
        EXPECT_NE(again.out.find(told), std::string::npos) << told << "\n---\n" << again.out;
    }
}

// The library says nothing on the tool's terminal by itself: why the board device did not
// open is on the debug channel, which EAPI_DEBUG=1 shows.
TEST_F(EapiTool, LibraryTellsWhyOnlyOnTheDebugChannel) {
    // A root with no board: the copy of the tool has no driver beside it to install.
    const fs::path bin = root_.path() / "bin";
    fs::create_directories(bin);
    fs::copy_file(kEapiPath, bin / "eapi");
    fs::copy_file(fs::path(kEapiPath).parent_path() / "libvelmar.so.1", bin / "libvelmar.so.1");
    const std::string why = "eapi: no display: the system root " + root_.path().string();
    const RunResult quiet = RunProgram((bin / "eapi").c_str(), {"info"}, root_.path());
    EXPECT_EQ(quiet.exitCode, kExitNoBoard);
    EXPECT_EQ(quiet.err.find(why), std::string::npos) << quiet.err;
    EXPECT_NE(quiet.err.find("EAPI_DEBUG=1 shows why"), std::string::npos) << quiet.err;

    ::setenv("EAPI_DEBUG", "1", 1);
    const RunResult told = RunProgram((bin / "eapi").c_str(), {"info"}, root_.path());
    ::unsetenv("EAPI_DEBUG");
    EXPECT_EQ(told.exitCode, kExitNoBoard);
    EXPECT_NE(told.err.find(why), std::string::npos) << told.err;
}

}  // namespace
