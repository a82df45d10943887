// Every EC family through the exported functions, on the simulated board behind the real
// device path: the HELVAC service installed as an installer does, helvac.sys loaded by the
// first open, the board's ports, its display and its base-board strings. Time is virtual.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "include/EApi.h"
#include "lib/velmarstate.h"
#include "platform/linux/simulated_machine.h"
#include "sim/board.h"
#include "tests/support/test_system.h"

namespace {

using platform::linux_backend::SharedBoard;
using testing_support::TestSystem;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kEeprom = EAPI_I2C_ENC_7BIT_ADDR(0x50);
constexpr uint32_t kClockChip = EAPI_I2C_ENC_7BIT_ADDR(0x68);

class E2eEcBoard : public ::testing::Test {
  protected:
    void SetUp() override {
        VelmarResetState();
        if (TestSystem::HelvacModule().empty()) {
            GTEST_SKIP() << "no helvac.sys in this build";
        }
        std::string error;
        ASSERT_TRUE(system.InstallSimulatedEcBoard(TestSystem::DefaultBoard(), &error)) << error;
        ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    }
    void TearDown() override {
        EApiLibUnInitialize();
        VelmarResetState();
    }

    // The board the HELVAC service runs on, loaded by the library's first open.
    std::shared_ptr<SharedBoard> Board() {
        std::string error;
        std::shared_ptr<SharedBoard> board = system.Backend().system.EcBoard(&error);
        EXPECT_NE(board, nullptr) << error;
        return board;
    }
    // Changes or inspects the board under its lock, as the driver's port accesses take it.
    void OnBoard(const std::function<void(sim::Board&)>& use) {
        std::shared_ptr<SharedBoard> board = Board();
        ASSERT_NE(board, nullptr);
        use(*board->board);
    }

    // Power-cycles the machine under a freshly loaded library: every handle goes, helvac.sys
    // is unloaded and the board powered off (its state file keeps the non-volatile memory);
    // the next initialisation loads the driver and a new board from that file.
    void PowerCycle() {
        const std::weak_ptr<SharedBoard> before = Board();
        OnBoard([](sim::Board& board) { board.PowerOff(); });
        system.ResetDevices();
        ASSERT_TRUE(before.expired()) << "the old board is still powered";
        // The chips' running state goes with the power: the board's memory with them.
        std::filesystem::remove(system.Paths().BoardMemoryPath(TestSystem::DefaultBoard()));
        VelmarResetState();
        ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    }

    // The panel's backlight is at this level on AC and on DC power.
    void ExpectPanelAt(uint8_t level) {
        OnBoard([level](sim::Board& board) {
            EXPECT_EQ(board.display()->AcLevel(), level);
            EXPECT_EQ(board.display()->DcLevel(), level);
        });
    }

    // Un-initialises and initialises again in the same process.
    void Reinitialise() {
        ASSERT_EQ(EApiLibUnInitialize(), EAPI_STATUS_SUCCESS);
        ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    }

    uint32_t Value(uint32_t id) {
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(EApiBoardGetValue(id, &value), EAPI_STATUS_SUCCESS) << std::hex << id;
        return value;
    }
    Bytes ReadArea(uint32_t id, uint32_t offset, uint32_t count) {
        Bytes data(count, 0xEE);
        EXPECT_EQ(EApiStorageAreaRead(id, offset, data.data(), count, count), EAPI_STATUS_SUCCESS);
        return data;
    }

    TestSystem system;
};

// ---- Storage: written, committed at teardown, read back by a new board

TEST_F(E2eEcBoard, StorageCommittedAtTeardownSurvivesAPowerCycle) {
    Bytes standard = {0xAA, 0xAB, 0xAC};
    Bytes vendor = {'S', 'I', 'M', '-', 'V', 'E', 'N', 'D'};
    ASSERT_EQ(EApiStorageAreaWrite(EAPI_ID_STORAGE_STD, 5, standard.data(), 3), 0u);
    ASSERT_EQ(EApiStorageAreaWrite(EAPI_ID_STORAGE_ZEP, 120, vendor.data(), 8), 0u);
    EXPECT_EQ(ReadArea(EAPI_ID_STORAGE_STD, 5, 3), standard);

    system.clock.sleeps.clear();
    ASSERT_EQ(EApiLibUnInitialize(), EAPI_STATUS_SUCCESS);
    // One commit per area; the vendor area's registers are reloaded before its commit.
    EXPECT_EQ(system.clock.sleeps, (std::vector<uint32_t>{200, 200, 200}));

    PowerCycle();
    EXPECT_EQ(ReadArea(EAPI_ID_STORAGE_STD, 5, 3), standard);
    EXPECT_EQ(ReadArea(EAPI_ID_STORAGE_ZEP, 120, 8), vendor);
    EXPECT_EQ(ReadArea(EAPI_ID_STORAGE_STD, 0, 5), Bytes(5, 0));  // never written
}

TEST_F(E2eEcBoard, StorageNotCommittedIsLostWithThePower) {
    Bytes data = {0x11, 0x22};
    ASSERT_EQ(EApiStorageAreaWrite(EAPI_ID_STORAGE_STD, 0, data.data(), 2), 0u);
    PowerCycle();  // no teardown, so no commit
    EXPECT_EQ(ReadArea(EAPI_ID_STORAGE_STD, 0, 2), Bytes(2, 0));
}

// The vendor area is the EC's I2C data buffer: a transfer in between overwrites it. The
// commit at teardown still saves the bytes the caller wrote, and only those.
TEST_F(E2eEcBoard, VendorAreaCommitsTheCallersBytesNotTheI2cLeftovers) {
    Bytes vendor = {0x11};
    ASSERT_EQ(EApiStorageAreaWrite(EAPI_ID_STORAGE_ZEP, 0, vendor.data(), 1), 0u);
    char text[5] = {};
    ASSERT_EQ(EApiI2CReadTransfer(0, kEeprom, EAPI_I2C_ENC_STD_CMD(0x00), text, 4, 4),
              EAPI_STATUS_SUCCESS);
    EXPECT_EQ(ReadArea(EAPI_ID_STORAGE_ZEP, 0, 4), (Bytes{'S', 'I', 'M', '-'}));

    ASSERT_EQ(EApiLibUnInitialize(), EAPI_STATUS_SUCCESS);
    PowerCycle();
    EXPECT_EQ(ReadArea(EAPI_ID_STORAGE_ZEP, 0, 4), (Bytes{0x11, 0, 0, 0}));

    // Committed again at the next teardown, after another transfer: still the same bytes.
    ASSERT_EQ(EApiI2CReadTransfer(0, kEeprom, EAPI_I2C_ENC_STD_CMD(0x00), text, 4, 4),
              EAPI_STATUS_SUCCESS);
    ASSERT_EQ(EApiStorageAreaWrite(EAPI_ID_STORAGE_ZEP, 2, vendor.data(), 1), 0u);
    ASSERT_EQ(EApiLibUnInitialize(), EAPI_STATUS_SUCCESS);
    ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    ASSERT_EQ(EApiI2CReadTransfer(0, kEeprom, EAPI_I2C_ENC_STD_CMD(0x00), text, 4, 4),
              EAPI_STATUS_SUCCESS);
    ASSERT_EQ(EApiLibUnInitialize(), EAPI_STATUS_SUCCESS);
    PowerCycle();
    EXPECT_EQ(ReadArea(EAPI_ID_STORAGE_ZEP, 0, 4), (Bytes{0x11, 0, 0x11, 0}));
}

// ---- What a teardown and a new initialisation in the same process keep

// The library's image of an area (what it last read or wrote) is no answer for what the EC
// holds: a read whose EC reads fail says so and leaves the caller's buffer alone, and a write
// the EC does not take is a write error.
TEST_F(E2eEcBoard, StorageAccessesTheEcDoesNotAnswerAreErrors) {
    Bytes standard = {0xAA, 0xAB, 0xAC};
    ASSERT_EQ(EApiStorageAreaWrite(EAPI_ID_STORAGE_STD, 5, standard.data(), 3), 0u);
    Reinitialise();
    OnBoard([](sim::Board& board) { board.Mailbox().faults.outputWithheld = true; });
    Bytes data(3, 0xEE);
    EXPECT_EQ(EApiStorageAreaRead(EAPI_ID_STORAGE_STD, 5, data.data(), 3, 3),
              EAPI_STATUS_READ_ERROR);
    EXPECT_EQ(data, Bytes(3, 0xEE));
    OnBoard([](sim::Board& board) {
        board.Mailbox().faults = sim::EcMailboxFaults{};
        board.Mailbox().faults.writesRefused = true;
    });
    EXPECT_EQ(EApiStorageAreaWrite(EAPI_ID_STORAGE_ZEP, 9, data.data(), 1),
              EAPI_STATUS_WRITE_ERROR);
    OnBoard([](sim::Board& board) { board.Mailbox().faults = sim::EcMailboxFaults{}; });
    EXPECT_EQ(ReadArea(EAPI_ID_STORAGE_STD, 5, 3), standard);
}

// An area written once is committed at every later teardown, written again or not: here its
// register changed behind the library's back after the first commit.
TEST_F(E2eEcBoard, WrittenMarksSurviveReinitialisation) {
    Bytes data = {0xAA};
    ASSERT_EQ(EApiStorageAreaWrite(EAPI_ID_STORAGE_STD, 5, data.data(), 1), 0u);
    Reinitialise();
    OnBoard([](sim::Board& board) { board.Ec().WriteRegister(0x0505, 0x77); });
    ASSERT_EQ(EApiLibUnInitialize(), EAPI_STATUS_SUCCESS);
    PowerCycle();
    EXPECT_EQ(ReadArea(EAPI_ID_STORAGE_STD, 5, 1), Bytes{0x77});
}

TEST_F(E2eEcBoard, SavedBacklightLevelSurvivesReinitialisation) {
    ASSERT_EQ(EApiVgaSetBacklightEnable(EAPI_ID_BACKLIGHT_1, EAPI_BACKLIGHT_SET_OFF), 0u);
    ExpectPanelAt(0);
    Reinitialise();
    ASSERT_EQ(EApiVgaSetBacklightEnable(EAPI_ID_BACKLIGHT_1, EAPI_BACKLIGHT_SET_ON), 0u);
    ExpectPanelAt(80);
}

// The library still counts the watchdog it started as running: a second start is refused and
// triggers work.
TEST_F(E2eEcBoard, WatchdogRunningFlagSurvivesReinitialisation) {
    ASSERT_EQ(EApiWDogStart(0, 0, 10000), EAPI_STATUS_SUCCESS);
    Reinitialise();
    EXPECT_EQ(EApiWDogStart(0, 0, 10000), EAPI_STATUS_RUNNING);
    EXPECT_EQ(EApiWDogTrigger(), EAPI_STATUS_SUCCESS);
    ASSERT_EQ(EApiWDogStop(), EAPI_STATUS_SUCCESS);
}

// The maximum block length is read again at every initialisation.
TEST_F(E2eEcBoard, I2cMaximumBlockLengthIsReadAgainAtInitialisation) {
    OnBoard([](sim::Board& board) { board.Ec().Preset(0x0163, 32); });
    uint32_t length = 0;
    ASSERT_EQ(EApiI2CGetBusCap(EAPI_ID_I2C_EXTERNAL, &length), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(length, 128u);
    Reinitialise();
    ASSERT_EQ(EApiI2CGetBusCap(EAPI_ID_I2C_EXTERNAL, &length), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(length, 32u);
    Bytes buffer(33, 0);
    EXPECT_EQ(EApiI2CReadTransfer(0, kEeprom, EAPI_I2C_NO_CMD, buffer.data(), 33, 33),
              EAPI_STATUS_INVALID_BLOCK_LENGTH);
    EXPECT_EQ(EApiI2CReadTransfer(0, kEeprom, EAPI_I2C_NO_CMD, buffer.data(), 32, 32),
              EAPI_STATUS_SUCCESS);
}

// ---- Watchdog: expiry on the virtual clock shows as a reboot

TEST_F(E2eEcBoard, WatchdogExpiryRaisesTheBootCounterAndTriggersKeepItAlive) {
    const uint32_t boots = Value(EAPI_ID_BOARD_BOOT_COUNTER_VAL);
    EXPECT_EQ(boots, 16u);  // the board description's factory count

    ASSERT_EQ(EApiWDogStart(0, 0, 10000), EAPI_STATUS_SUCCESS);
    for (int i = 0; i < 5; ++i) {
        system.clock.Advance(9000);
        ASSERT_EQ(EApiWDogTrigger(), EAPI_STATUS_SUCCESS);
    }
    EXPECT_EQ(Value(EAPI_ID_BOARD_BOOT_COUNTER_VAL), boots);

    system.clock.Advance(10000);  // no trigger in time
    EXPECT_EQ(Value(EAPI_ID_BOARD_BOOT_COUNTER_VAL), boots + 1);
    // The library only knows what it did itself: to it the watchdog is still running.
    EXPECT_EQ(EApiWDogStart(0, 0, 10000), EAPI_STATUS_RUNNING);

    ASSERT_EQ(EApiWDogStop(), EAPI_STATUS_SUCCESS);
    ASSERT_EQ(EApiWDogStart(0, 0, 1500), EAPI_STATUS_SUCCESS);  // rounded up to 2 s
    system.clock.Advance(1999);
    EXPECT_EQ(Value(EAPI_ID_BOARD_BOOT_COUNTER_VAL), boots + 1);
    ASSERT_EQ(EApiWDogStop(), EAPI_STATUS_SUCCESS);
    system.clock.Advance(600000);
    EXPECT_EQ(Value(EAPI_ID_BOARD_BOOT_COUNTER_VAL), boots + 1);
    OnBoard([](sim::Board& board) { EXPECT_FALSE(board.Ec().WatchdogRunning()); });

    PowerCycle();  // the count is non-volatile; the power-up itself is no watchdog reset
    EXPECT_EQ(Value(EAPI_ID_BOARD_BOOT_COUNTER_VAL), boots + 1);
}

// ---- GPIO: pin 6 is wired to pin 2, pin 7 is tied high, the rest float (pull-ups)

TEST_F(E2eEcBoard, GpioOutputLoopedToAnInputReadsBack) {
    uint32_t direction = 0;
    ASSERT_EQ(EApiGPIOGetDirection(EAPI_ID_GPIO_BANK00, 0xFF, &direction), 0u);
    EXPECT_EQ(direction, 0xC0u);

    struct Case {
        uint32_t pin2;
        uint32_t pin6;
    };
    for (const Case c :
         {Case{EAPI_GPIO_HIGH, 1}, Case{EAPI_GPIO_LOW, 0}, Case{EAPI_GPIO_HIGH, 1}}) {
        ASSERT_EQ(EApiGPIOSetLevel(EAPI_ID_GPIO_GPIO02, 1, c.pin2), EAPI_STATUS_SUCCESS);
        uint32_t level = 0xFF;
        ASSERT_EQ(EApiGPIOGetLevel(EAPI_ID_GPIO_GPIO06, 1, &level), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(level, c.pin6) << "pin 2 driven " << c.pin2;
    }

    // The bank: outputs show their latch, pin 6 follows pin 2, pin 7 is tied high.
    ASSERT_EQ(EApiGPIOSetLevel(EAPI_ID_GPIO_BANK00, 0x3F, 0x21), EAPI_STATUS_SUCCESS);
    uint32_t levels = 0;
    ASSERT_EQ(EApiGPIOGetLevel(EAPI_ID_GPIO_BANK00, 0xFF, &levels), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(levels, 0xA1u);
    // An input cannot be driven.
    EXPECT_EQ(EApiGPIOSetLevel(EAPI_ID_GPIO_GPIO07, 1, EAPI_GPIO_LOW),
              EAPI_STATUS_INVALID_PARAMETER);

    // Pin 2 turned into an input: nothing drives the loop, both float high.
    ASSERT_EQ(EApiGPIOSetDirection(EAPI_ID_GPIO_GPIO02, 1, EAPI_GPIO_INPUT), EAPI_STATUS_SUCCESS);
    ASSERT_EQ(EApiGPIOGetLevel(EAPI_ID_GPIO_BANK00, 0x44, &levels), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(levels, 0x44u);
    // Pin 6 turned into an output drives its own level, whatever floats on the wire.
    ASSERT_EQ(EApiGPIOSetDirection(EAPI_ID_GPIO_GPIO06, 1, EAPI_GPIO_OUTPUT), EAPI_STATUS_SUCCESS);
    ASSERT_EQ(EApiGPIOGetDirection(EAPI_ID_GPIO_BANK00, 0xFF, &direction), 0u);
    EXPECT_EQ(direction, 0x84u);
    ASSERT_EQ(EApiGPIOSetLevel(EAPI_ID_GPIO_GPIO06, 1, EAPI_GPIO_LOW), EAPI_STATUS_SUCCESS);
    ASSERT_EQ(EApiGPIOGetLevel(EAPI_ID_GPIO_BANK00, 0x44, &levels), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(levels, 0x04u);
}

// ---- I2C: the serial EEPROM at 0x50 and the clock chip at 0x68

TEST_F(E2eEcBoard, I2cReadWriteAndWriteReadOnTheBoardDevices) {
    uint32_t maxBlock = 0;
    ASSERT_EQ(EApiI2CGetBusCap(EAPI_ID_I2C_EXTERNAL, &maxBlock), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(maxBlock, 128u);

    // The EEPROM's factory bytes, from word address 0.
    char text[17] = {};
    ASSERT_EQ(EApiI2CReadTransfer(0, kEeprom, EAPI_I2C_ENC_STD_CMD(0x00), text, 16, 16),
              EAPI_STATUS_SUCCESS);
    EXPECT_STREQ(text, "SIM-EC-1 EEPROM ");

    // Written at word address 0x40, read back with a raw write-read.
    Bytes written = {0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_EQ(EApiI2CWriteTransfer(0, kEeprom, EAPI_I2C_ENC_STD_CMD(0x40), written.data(), 4),
              EAPI_STATUS_SUCCESS);
    uint8_t wordAddress = 0x40;
    Bytes read(4, 0);
    ASSERT_EQ(EApiI2CWriteReadRaw(0, kEeprom, &wordAddress, 2, read.data(), 4, 5),
              EAPI_STATUS_SUCCESS);
    EXPECT_EQ(read, written);
    PowerCycle();  // the EEPROM keeps it
    read.assign(4, 0);
    ASSERT_EQ(EApiI2CWriteReadRaw(0, kEeprom, &wordAddress, 2, read.data(), 4, 5),
              EAPI_STATUS_SUCCESS);
    EXPECT_EQ(read, written);

    // The clock chip's RAM after its eight time registers; a read without a command goes on
    // from where the register pointer stopped.
    char ram[9] = {};
    uint8_t ramStart = 0x08;
    ASSERT_EQ(EApiI2CWriteReadRaw(0, kClockChip, &ramStart, 2, ram, 8, 9), EAPI_STATUS_SUCCESS);
    EXPECT_STREQ(ram, "SIM-EC-1");
    ASSERT_EQ(EApiI2CReadTransfer(0, kClockChip, EAPI_I2C_NO_CMD, ram, 8, 8), EAPI_STATUS_SUCCESS);
    EXPECT_STREQ(ram, " RTC RAM");
}

TEST_F(E2eEcBoard, I2cProbeAndBlockLengthLimit) {
    struct Probe {
        uint32_t address;
        uint32_t status;
    };
    for (const Probe p :
         {Probe{kEeprom, EAPI_STATUS_SUCCESS}, Probe{kClockChip, EAPI_STATUS_SUCCESS},
          Probe{EAPI_I2C_ENC_7BIT_ADDR(0x51), EAPI_STATUS_NOT_FOUND}}) {
        EXPECT_EQ(EApiI2CProbeDevice(EAPI_ID_I2C_EXTERNAL, p.address), p.status)
            << std::hex << p.address;
    }

    // 128 data bytes is the most the EC takes; one more is refused before the bus is used.
    Bytes buffer(200, 0x5A);
    EXPECT_EQ(EApiI2CReadTransfer(0, kEeprom, EAPI_I2C_NO_CMD, buffer.data(), 128, 128),
              EAPI_STATUS_SUCCESS);
    uint64_t writes = 0;
    OnBoard([&](sim::Board& board) { writes = board.Mailbox().RegisterWrites(); });
    EXPECT_EQ(EApiI2CReadTransfer(0, kEeprom, EAPI_I2C_NO_CMD, buffer.data(), 129, 129),
              EAPI_STATUS_INVALID_BLOCK_LENGTH);
    EXPECT_EQ(EApiI2CWriteTransfer(0, kEeprom, EAPI_I2C_NO_CMD, buffer.data(), 129),
              EAPI_STATUS_INVALID_BLOCK_LENGTH);
    // With a command byte in front, 128 data bytes no longer fit.
    EXPECT_EQ(EApiI2CWriteTransfer(0, kEeprom, EAPI_I2C_ENC_STD_CMD(0), buffer.data(), 128),
              EAPI_STATUS_INVALID_BLOCK_LENGTH);
    OnBoard([&](sim::Board& board) { EXPECT_EQ(board.Mailbox().RegisterWrites(), writes); });
}

// ---- Board values and strings from the board description

TEST_F(E2eEcBoard, BoardValuesComeFromTheDescription) {
    struct Expected {
        uint32_t id;
        uint32_t value;
    };
    // clang-format off
    constexpr Expected kValues[] = {
        {EAPI_ID_HWMON_CPU_TEMP, 3181},      // 45 degrees Celsius, in tenths of a Kelvin
        {EAPI_ID_HWMON_SYSTEM_TEMP, 3111},   // 38 degrees Celsius
        {EAPI_ID_HWMON_VOLTAGE_VCORE, 1049}, // 358 counts at 341 per volt
        {EAPI_ID_HWMON_VOLTAGE_3V3, 3302},   // 563 counts of half the rail
        {EAPI_ID_HWMON_VOLTAGE_5V, 5002},    // 853 counts of half the rail
        {EAPI_ID_HWMON_VOLTAGE_12V, 12001},  // 952 counts of 10/43 of the rail
        {EAPI_ID_HWMON_VOLTAGE_VBAT, 3050},  // millivolts as they are
        {EAPI_ID_HWMON_FAN_CPU, 3200},
        {EAPI_ID_HWMON_FAN_SYSTEM, 1850},
    };
    // clang-format on
    for (const Expected& e : kValues) {
        EXPECT_EQ(Value(e.id), e.value) << std::hex << e.id;
    }
    uint32_t value = 0;
    EXPECT_EQ(EApiBoardGetValue(EAPI_ID_HWMON_CHIPSET_TEMP, &value), EAPI_STATUS_UNSUPPORTED);
}

TEST_F(E2eEcBoard, RunningTimeAdvancesWithTheClock) {
    // 1234 minutes are 20 h 34 min; the hour and day registers carry.
    EXPECT_EQ(Value(EAPI_ID_BOARD_RUNNING_TIME_METER_VAL), 1234u);
    system.clock.Advance(59800);  // a minute after power-on, with initialisation's 200 ms
    EXPECT_EQ(Value(EAPI_ID_BOARD_RUNNING_TIME_METER_VAL), 1235u);
    system.clock.Advance(26 * 60 * 60 * 1000);
    EXPECT_EQ(Value(EAPI_ID_BOARD_RUNNING_TIME_METER_VAL), 1235u + 26 * 60);
    PowerCycle();  // the meter goes on from what the board saved at power-off
    EXPECT_EQ(Value(EAPI_ID_BOARD_RUNNING_TIME_METER_VAL), 1235u + 26 * 60);
}

TEST_F(E2eEcBoard, BoardStringsAreTheBaseBoardStrings) {
    struct Expected {
        uint32_t id;
        const char* text;
    };
    constexpr Expected kStrings[] = {
        {EAPI_ID_BOARD_MANUFACTURER_STR, "Simulated Boards"},
        {EAPI_ID_BOARD_NAME_STR, "SIM-EC-1"},
        {EAPI_ID_BOARD_SERIAL_STR, "SIM-000001"},
        {EAPI_ID_BOARD_BIOS_REVISION_STR, "1.00"},
        {EAPI_ID_BOARD_PLATFORM_TYPE_STR, "COMExpress"},
    };
    for (const Expected& e : kStrings) {
        char buffer[64] = {};
        uint32_t length = sizeof buffer;
        ASSERT_EQ(EApiBoardGetStringA(e.id, buffer, &length), EAPI_STATUS_SUCCESS) << e.id;
        EXPECT_STREQ(buffer, e.text);
        EXPECT_EQ(length, std::strlen(e.text) + 1);
    }
}

// ---- Backlight through "\\.\LCD" over the board's display (levels 0 to 100)

TEST_F(E2eEcBoard, BacklightBrightnessReadBackTable) {
    struct Row {
        uint32_t bright;
        uint8_t level;
        uint32_t readBack;
    };
    constexpr Row kTable[] = {
        {0, 0, 0},      {3, 1, 2},      {50, 19, 48},    {51, 20, 51},
        {128, 50, 127}, {200, 78, 198}, {255, 100, 255},
    };
    for (const Row& row : kTable) {
        ASSERT_EQ(EApiVgaSetBacklightBrightness(EAPI_ID_BACKLIGHT_1, row.bright),
                  EAPI_STATUS_SUCCESS);
        ExpectPanelAt(row.level);
        uint32_t bright = 0xFFFF;
        ASSERT_EQ(EApiVgaGetBacklightBrightness(EAPI_ID_BACKLIGHT_1, &bright), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(bright, row.readBack) << "set " << row.bright;
    }
}

TEST_F(E2eEcBoard, BacklightSwitchedOffAndOnComesBackToItsLevel) {
    uint32_t enable = 0xFFFF;
    ASSERT_EQ(EApiVgaGetBacklightEnable(EAPI_ID_BACKLIGHT_1, &enable), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(enable, EAPI_BACKLIGHT_SET_ON);  // the board's display starts at level 80

    ASSERT_EQ(EApiVgaSetBacklightEnable(EAPI_ID_BACKLIGHT_1, EAPI_BACKLIGHT_SET_OFF), 0u);
    ExpectPanelAt(0);
    ASSERT_EQ(EApiVgaGetBacklightEnable(EAPI_ID_BACKLIGHT_1, &enable), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(enable, EAPI_BACKLIGHT_SET_OFF);

    ASSERT_EQ(EApiVgaSetBacklightEnable(EAPI_ID_BACKLIGHT_1, EAPI_BACKLIGHT_SET_ON), 0u);
    ExpectPanelAt(80);
}

// A panel whose AC and DC levels differ (80 and 40): the library reads the AC level under the
// AC policy and the DC level otherwise, and a brightness set puts both at the new level.
TEST(E2eDisplay, TheLevelReadIsThatOfThePolicysPowerSource) {
    struct Case {
        int policy;
        uint32_t bright;
    };
    for (const Case c : {Case{1, 204}, Case{2, 102}, Case{3, 102}}) {
        SCOPED_TRACE(c.policy);
        VelmarResetState();
        TestSystem system;
        if (TestSystem::HelvacModule().empty()) {
            GTEST_SKIP() << "no helvac.sys in this build";
        }
        const std::string board = system.WriteFile(
            "boards/panel.json", R"({"display": {"levels": {"min": 0, "max": 100}, "level": 80,
                                     "dcLevel": 40, "policy": )" +
                                     std::to_string(c.policy) + "}}");
        std::string error;
        ASSERT_TRUE(system.InstallSimulatedEcBoard(board, &error)) << error;
        ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
        uint32_t bright = 0;
        EXPECT_EQ(EApiVgaGetBacklightBrightness(EAPI_ID_BACKLIGHT_1, &bright), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(bright, c.bright);

        ASSERT_EQ(EApiVgaSetBacklightBrightness(EAPI_ID_BACKLIGHT_1, 153), EAPI_STATUS_SUCCESS);
        std::shared_ptr<SharedBoard> shared = system.Backend().system.EcBoard(&error);
        ASSERT_NE(shared, nullptr) << error;
        {
            const auto hold = shared->board->Hold();
            EXPECT_EQ(shared->board->display()->AcLevel(), 60);
            EXPECT_EQ(shared->board->display()->DcLevel(), 60);
        }
        EXPECT_EQ(EApiVgaGetBacklightBrightness(EAPI_ID_BACKLIGHT_1, &bright), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(bright, 153u);
        EApiLibUnInitialize();
        VelmarResetState();
    }
}

// ---- Hardware faults, where the families let them count

struct EcFault {
    const char* name;
    void (*apply)(sim::Board& board);
};
constexpr EcFault kEcFaults[] = {
    {"stalled EC", [](sim::Board& b) { b.Mailbox().faults.outputWithheld = true; }},
    {"input buffer never empties", [](sim::Board& b) { b.Mailbox().faults.inputStuck = true; }},
};

void ClearFaults(sim::Board& board) {
    board.Mailbox().faults = sim::EcMailboxFaults{};
}

// A GPIO read that fails counts as 0 and the call still succeeds.
TEST_F(E2eEcBoard, FailedGpioReadAnswersZeroWithSuccess) {
    for (const EcFault& fault : kEcFaults) {
        SCOPED_TRACE(fault.name);
        uint32_t level = 0xFF;
        ASSERT_EQ(EApiGPIOGetLevel(EAPI_ID_GPIO_GPIO07, 1, &level), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(level, 1u);  // tied high

        OnBoard(fault.apply);
        EXPECT_EQ(EApiGPIOGetLevel(EAPI_ID_GPIO_GPIO07, 1, &level), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(level, 0u);
        EXPECT_EQ(EApiGPIOGetDirection(EAPI_ID_GPIO_BANK00, 0xFF, &level), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(level, 0u);
        OnBoard(ClearFaults);
    }
}

// While reads fail but writes go through, a set cannot know the other pins: it fails and
// changes nothing, neither the latches nor the inputs wired to the board.
TEST_F(E2eEcBoard, FailedGpioReadDuringASetChangesNothing) {
    ASSERT_EQ(EApiGPIOSetLevel(EAPI_ID_GPIO_GPIO02, 1, EAPI_GPIO_HIGH), EAPI_STATUS_SUCCESS);
    OnBoard(kEcFaults[0].apply);
    EXPECT_EQ(EApiGPIOSetLevel(EAPI_ID_GPIO_GPIO00, 1, EAPI_GPIO_HIGH), EAPI_STATUS_ERROR);
    EXPECT_EQ(EApiGPIOSetDirection(EAPI_ID_GPIO_GPIO00, 1, EAPI_GPIO_INPUT), EAPI_STATUS_ERROR);
    OnBoard(ClearFaults);
    uint32_t value = 0;
    ASSERT_EQ(EApiGPIOGetLevel(EAPI_ID_GPIO_BANK00, 0x45, &value), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(value, 0x44u);  // pin 2 still high, and pin 6 with it
    ASSERT_EQ(EApiGPIOGetDirection(EAPI_ID_GPIO_BANK00, 0xFF, &value), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(value, 0xC0u);  // pins 6 and 7 still inputs
}

// The status read decides an I2C transfer: when it fails the answer is EAPI_STATUS_ERROR.
TEST_F(E2eEcBoard, FailedI2cStatusReadIsAnError) {
    const EcFault kStatusReadFaults[] = {
        kEcFaults[0],
        kEcFaults[1],
        // The completion polls are answered, the status read after them is not.
        {"EC stalls after the polls",
         [](sim::Board& b) { b.Mailbox().faults.readsBeforeStall = 2; }},
    };
    for (const EcFault& fault : kStatusReadFaults) {
        SCOPED_TRACE(fault.name);
        OnBoard(fault.apply);
        EXPECT_EQ(EApiI2CProbeDevice(EAPI_ID_I2C_EXTERNAL, kEeprom), EAPI_STATUS_ERROR);
        OnBoard(ClearFaults);
        EXPECT_EQ(EApiI2CProbeDevice(EAPI_ID_I2C_EXTERNAL, kEeprom), EAPI_STATUS_SUCCESS);
    }
}

// A transfer whose writes do not reach the EC is an error: the previous transfer's status
// and bytes, still in the EC's registers, are never taken for the new device's answer.
TEST_F(E2eEcBoard, I2cTransferThatCannotBeStartedIsAnError) {
    char text[5] = {};
    ASSERT_EQ(EApiI2CReadTransfer(0, kEeprom, EAPI_I2C_ENC_STD_CMD(0x00), text, 4, 4),
              EAPI_STATUS_SUCCESS);
    EXPECT_STREQ(text, "SIM-");
    OnBoard([](sim::Board& board) { board.Mailbox().faults.writesRefused = true; });
    Bytes buffer(4, 0xEE);
    EXPECT_EQ(EApiI2CReadTransfer(0, kClockChip, EAPI_I2C_NO_CMD, buffer.data(), 4, 4),
              EAPI_STATUS_ERROR);
    EXPECT_EQ(buffer, Bytes(4, 0xEE));
    EXPECT_EQ(EApiI2CProbeDevice(EAPI_ID_I2C_EXTERNAL, EAPI_I2C_ENC_7BIT_ADDR(0x51)),
              EAPI_STATUS_ERROR);
    OnBoard(ClearFaults);
    EXPECT_EQ(EApiI2CReadTransfer(0, kClockChip, EAPI_I2C_NO_CMD, buffer.data(), 4, 4),
              EAPI_STATUS_SUCCESS);
    EXPECT_EQ(buffer, (Bytes{0x00, 0x30, 0x12, 0x02}));
}

// A watchdog enable (or disable) write that the EC never takes is an error, and the library
// keeps its idea of the watchdog as it was.
TEST_F(E2eEcBoard, FailedWatchdogWritesAreErrors) {
    OnBoard(kEcFaults[1].apply);
    EXPECT_EQ(EApiWDogStart(0, 0, 5000), EAPI_STATUS_ERROR);
    EXPECT_EQ(EApiWDogTrigger(), EAPI_STATUS_ERROR);  // never started
    OnBoard(ClearFaults);
    OnBoard([](sim::Board& board) { EXPECT_FALSE(board.Ec().WatchdogRunning()); });

    ASSERT_EQ(EApiWDogStart(0, 0, 5000), EAPI_STATUS_SUCCESS);
    OnBoard(kEcFaults[1].apply);
    EXPECT_EQ(EApiWDogStop(), EAPI_STATUS_ERROR);
    OnBoard(ClearFaults);
    OnBoard([](sim::Board& board) { EXPECT_TRUE(board.Ec().WatchdogRunning()); });
    EXPECT_EQ(EApiWDogStart(0, 0, 5000), EAPI_STATUS_RUNNING);  // still counted as running
    ASSERT_EQ(EApiWDogStop(), EAPI_STATUS_SUCCESS);
    OnBoard([](sim::Board& board) { EXPECT_FALSE(board.Ec().WatchdogRunning()); });
}

}  // namespace
