// A board description and a state file, then port traffic on the board. Input: the
// description, a zero byte, the state file's text (none when empty), a zero byte, an options
// byte (bit 0: the board's memory in a file, as every process maps it), then operations:
//   op % 6 == 0: read a well-known port (next byte picks it)   1: write one (port, value)
//             2: read any port (word)                            3: write any port (word, value)
//             4: the clock advances by a word of milliseconds   5: by a word of seconds
// A board that loads writes a state file it loads again from; one that does not names why
// and leaves the state file as it was.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "sim/board.h"
#include "tests/support/fakes.h"

namespace {

using fuzzing::Finding;

// The EC's mailbox, both Super-I/O configuration pairs, and the blocks the shipped boards put
// their monitoring, runtime and digital I/O registers at.
constexpr uint16_t kWellKnownPorts[] = {0x68,  0x6C,  0x2E,  0x2F,  0x4E,  0x4F,
                                        0x290, 0x291, 0x295, 0x296, 0x2A0, 0x2A1,
                                        0xA00, 0xA01, 0xA10, 0xA20, 0xA30, 0xA40};
constexpr size_t kWellKnownCount = sizeof kWellKnownPorts / sizeof kWellKnownPorts[0];

struct Files {
    std::string description = fuzzing::ScratchFolder() + "/board.json";
    std::string state = fuzzing::ScratchFolder() + "/board.state";
    std::string memory = fuzzing::ScratchFolder() + "/board.board";
};

void Drive(sim::Board& board, testing_support::VirtualClock& clock, fuzzing::Input& input) {
    kernel::PortIo& ports = board.Ports();
    while (!input.Empty()) {
        const uint8_t op = input.Byte();
        switch (op % 6) {
            case 0:
                ports.InByte(kWellKnownPorts[input.Byte() % kWellKnownCount]);
                break;
            case 1: {
                const uint16_t port = kWellKnownPorts[input.Byte() % kWellKnownCount];
                ports.OutByte(port, input.Byte());
                break;
            }
            case 2:
                ports.InByte(input.Word());
                break;
            case 3: {
                const uint16_t port = input.Word();
                ports.OutByte(port, input.Byte());
                break;
            }
            case 4:
                clock.Advance(input.Word());
                break;
            case 5:
                clock.Advance(uint64_t{input.Word()} * 1000);
                break;
        }
        clock.sleeps.clear();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Files files;
    fuzzing::Input input(data, size);
    const std::string description = input.TextUntilZero();
    const std::string state = input.TextUntilZero();
    const bool sharedMemory = (input.Byte() & 1) != 0;

    std::error_code ec;
    fuzzing::WriteWholeFile(files.description, description);
    std::filesystem::remove(files.memory, ec);
    if (state.empty()) {
        std::filesystem::remove(files.state, ec);
    } else {
        fuzzing::WriteWholeFile(files.state, state);
    }
    const std::string memory = sharedMemory ? files.memory : std::string();

    testing_support::VirtualClock clock;
    std::string error;
    std::unique_ptr<sim::Board> board =
        sim::Board::Load(files.description, files.state, clock, &error, memory);
    if (board == nullptr) {
        if (error.empty()) {
            Finding("a board that does not load without a reason");
        }
        // A board that did not load writes nothing.
        std::string now;
        const bool exists = std::filesystem::exists(files.state, ec);
        if (exists != !state.empty() ||
            (exists && (!fuzzing::ReadWholeFile(files.state, &now) || now != state))) {
            Finding("a board that did not load changed its state file");
        }
        return 0;
    }
    Drive(*board, clock, input);
    board.reset();

    // What the board saved is a state it starts from again (and its memory, when shared, is
    // the same board's).
    board = sim::Board::Load(files.description, files.state, clock, &error, memory);
    if (board == nullptr) {
        Finding("the board does not load from what it saved: " + error);
    }
    board->Ports().InByte(0x6C);
    return 0;
}
