// Boards whose descriptions carry Super-I/O chips: the chips sit on the board's ports, their
// state is the board's shared memory (one chip for every process, a watchdog that outlives the
// process that started it), and a description that names a chip wrongly is refused at load.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "sim/board.h"
#include "tests/support/fakes.h"
#include "tests/support/helvac_rig.h"

namespace {

using testing_support::LoadBoardOrThrow;
using testing_support::ScratchDir;
using testing_support::SourceRoot;
using testing_support::VirtualClock;

std::string ShippedBoard(const std::string& name) {
    return SourceRoot() + "/sim/boards/" + name + ".json";
}

// The chip's identification as a host reads it after the entry key.
uint16_t ReadChipId(kernel::PortIo& ports, uint16_t index, std::initializer_list<uint8_t> key) {
    for (uint8_t byte : key) {
        ports.OutByte(index, byte);
    }
    ports.OutByte(index, 0x20);
    const uint8_t high = ports.InByte(index + 1);
    ports.OutByte(index, 0x21);
    const uint8_t low = ports.InByte(index + 1);
    ports.OutByte(index, 0xAA);
    return static_cast<uint16_t>(high << 8 | low);
}

TEST(SimSioBoards, ShippedBoardsCarryTheirChipAndAnEcOnlyWhereDescribed) {
    struct Case {
        const char* board;
        uint16_t index;
        std::initializer_list<uint8_t> key;
        uint16_t id;  // registers 0x20 and 0x21
        bool ec;
    };
    const Case cases[] = {
        {"sio-w83627", 0x2E, {0x87, 0x87}, 0x8841, false},
        {"sio-f81216", 0x4E, {0x67, 0x67}, 0x0216, false},
        {"sio-sch3114", 0x2E, {0x55}, 0x7D00, false},
        {"sio-f81865", 0x2E, {0x87, 0x87}, 0x1010, false},
        {"ec-sio", 0x4E, {0x87, 0x87}, 0x0704, true},
    };
    VirtualClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        auto board = LoadBoardOrThrow(ShippedBoard(c.board), "", clock);
        EXPECT_EQ(board->HasEc(), c.ec);
        EXPECT_EQ(ReadChipId(board->Ports(), c.index, c.key), c.id);
        // Without the key the pair is silent; without an EC so is its status port.
        EXPECT_EQ(board->Ports().InByte(c.index + 1), 0xFF);
        EXPECT_EQ(board->Ports().InByte(0x6C) != 0xFF, c.ec);
    }
}

// One board for two processes: a watchdog the first starts on the plain ports runs on in the
// board's memory after that process is gone, and resets the board for the next one.
TEST(SimSioBoards, ChipWatchdogOutlivesTheProcessThatStartedIt) {
    ScratchDir dir("sio-shared");
    const std::string state = dir.File("board.state");
    const std::string memory = dir.File("board.board");
    VirtualClock clock;
    {
        auto first = LoadBoardOrThrow(ShippedBoard("sio-ports"), state, clock, memory);
        first->Ports().OutByte(0x442, 5);  // start: 5 seconds
        auto second = LoadBoardOrThrow(ShippedBoard("sio-ports"), state, clock, memory);
        const auto hold = second->Hold();
        EXPECT_TRUE(second->SuperIo().ports.watchdog.running);
    }
    clock.Advance(4999);
    {
        auto board = LoadBoardOrThrow(ShippedBoard("sio-ports"), state, clock, memory);
        const auto hold = board->Hold();
        board->BringUpToTime();
        EXPECT_EQ(board->Ec().BootCounter(), 0u);
    }
    clock.Advance(1);
    auto board = LoadBoardOrThrow(ShippedBoard("sio-ports"), state, clock, memory);
    // Any port of the board brings its chips up to time: here one nobody claims.
    EXPECT_EQ(board->Ports().InByte(0x80), 0xFF);
    const auto hold = board->Hold();
    EXPECT_EQ(board->Ec().BootCounter(), 1u);
    EXPECT_FALSE(board->SuperIo().ports.watchdog.running);
    std::ifstream saved(state);
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(saved), {}).find("\"bootCounter\": 1"),
              std::string::npos);
}

TEST(SimSioBoards, WrongChipDescriptionsAreRefusedAtLoad) {
    ScratchDir dir("sio-bad");
    struct Case {
        const char* superio;
        const char* mentions;
    };
    const Case cases[] = {
        {R"({"chip": "it87"})", "superio: expected an array"},
        {R"([{"id": 1}])", "superio[0]: needs \"chip\""},
        {R"([{"chip": "nct6775", "id": 1}])", "superio[0].chip: unknown chip \"nct6775\""},
        {R"([{"chip": "it87"}])", "superio[0]: needs the chip's \"id\""},
        {R"([{"chip": "it87", "id": "0x8728"}])", "no it87 chip has the id 0x8728"},
        {R"([{"chip": "w83627", "id": "0x88", "port": "0x3F0"}])", "superio[0].port"},
        {R"([{"chip": "f81216", "id": "0x0208", "key": "0x55"}])", "superio[0].key"},
        {R"([{"chip": "f81216", "id": "0x0208", "fans": [1000]}])", "no monitoring block"},
        {R"([{"chip": "it87", "id": "0x8712", "pins": {"0": ["high"]}}])", "no GPIO pins"},
        {R"([{"chip": "f81865", "id": "0x0704", "pins": {"9": ["high"]}}])", "superio[0].pins.9"},
        {R"([{"chip": "f81865", "id": "0x0704", "pins": {"0": [{"loop": 72}]}}])",
         "superio[0].pins.0[0].loop"},
        {R"([{"chip": "sch3114", "id": "0x7C", "monitor": {"8:0x20": 1}}])",
         "superio[0].monitor.8:0x20"},
        {R"([{"chip": "sch3114", "id": "0x7C", "monitor": {"0xFF": [1, 2]}}])",
         "superio[0].monitor.0xFF"},
        {R"([{"chip": "w83627", "id": "0x88", "config": {"0x10": {"0x30": 1}}}])",
         "superio[0].config.0x10"},
        {R"([{"chip": "w83627", "id": "0x88", "config": {"7": {"0x20": 1}}}])",
         "a logical device's register is 0x30 or above"},
        {R"([{"chip": "w83627", "id": "0x88", "config": {"global": {"0x21": 1}}}])",
         "the identification comes from \"id\""},
        {R"([{"chip": "ports", "dio": [{"inputs": 1}]}])", "superio[0].dio[0]: needs"},
        {R"([{"chip": "w83627", "id": "0x88"}, {"chip": "w83627", "id": "0x52"}])",
         "superio[1].chip: a second w83627"},
        {R"([{"chip": "w83627", "id": "0x88"}, {"chip": "f81865", "id": "0x0704"}])",
         "two devices claim port 0x2E"},
        {R"([{"chip": "sch3114", "id": "0x7C", "runtimeBase": "0x290"},
             {"chip": "it87", "id": "0x8718", "port": "0x4E"}])",
         "two devices claim port 0x290"},
    };
    VirtualClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.superio);
        const std::string path = dir.File("board.json");
        std::ofstream(path) << "{\"superio\": " << c.superio << "}";
        std::string error;
        EXPECT_EQ(sim::Board::Load(path, "", clock, &error), nullptr);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    // A port of the EC's mailbox is the EC's.
    const std::string path = dir.File("board.json");
    std::ofstream(path) << R"({"ec": {}, "superio": [{"chip": "ports",
                               "watchdog": {"start": "0x68"}}]})";
    std::string error;
    EXPECT_EQ(sim::Board::Load(path, "", clock, &error), nullptr);
    EXPECT_NE(error.find("two devices claim port 0x68"), std::string::npos) << error;
}

}  // namespace
