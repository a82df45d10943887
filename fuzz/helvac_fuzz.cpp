// Helvac's requests on a simulated EC board: any control code, any lengths and bytes, with
// the EC's mailbox slow, stalled or faulty. Input: a byte choosing the board (bit 0: the EC
// board with a Super-I/O chip), a byte of mailbox faults, the mailbox's two delays (status
// reads), then requests:
//   op % 10 < 6: the six control codes (input length, output length, input bytes)
//   6: any control code (dword, lengths, bytes)      7: a create and a close
//   8: the clock advances by a word of milliseconds   9: new mailbox faults (byte)
// Every request completes, under the request lock, with no more bytes than the output buffer
// holds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "drivers/helvac/helvac.h"
#include "drivers/helvac/helvacioctl.h"
#include "fuzz/fuzz_support.h"
#include "sim/board.h"
#include "tests/support/fakes.h"

namespace {

using fuzzing::Finding;

constexpr uint32_t kCodes[] = {
    helvac::IOCTL_EC_READ_REGISTER,    helvac::IOCTL_EC_WRITE_REGISTER,
    helvac::IOCTL_EC_GET_VERSION,      helvac::IOCTL_EC_READ_PAGE0_BLOCK,
    helvac::IOCTL_EC_READ_PAGE1_BLOCK, helvac::IOCTL_EC_READ_PAGE2_BLOCK,
};

// Bit 0: nothing at the ports; 1: IBF stuck; 2: answers withheld; 3: writes refused;
// 4: a stale byte in the output buffer (next byte); 5: a stall after some reads (next byte).
void SetFaults(sim::EcMailbox& mailbox, uint8_t bits, fuzzing::Input& input) {
    sim::EcMailboxFaults& faults = mailbox.faults;
    faults.absent = (bits & 0x01) != 0;
    faults.inputStuck = (bits & 0x02) != 0;
    faults.outputWithheld = (bits & 0x04) != 0;
    faults.writesRefused = (bits & 0x08) != 0;
    if ((bits & 0x10) != 0) {
        mailbox.InjectStaleByte(input.Byte());
    }
    faults.readsBeforeStall = (bits & 0x20) != 0 ? input.Byte() : -1;
}

void Request(helvac::HelvacDevice& device, uint32_t code, fuzzing::Input& input) {
    const uint8_t inputLength = input.Byte();
    const uint8_t outputLength = input.Byte();
    std::vector<uint8_t> in = input.Bytes(inputLength);
    in.resize(inputLength);
    fuzzing::Send(device, code, in, outputLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Input input(data, size);
    const bool ecSio = (input.Byte() & 1) != 0;
    testing_support::VirtualClock clock;
    std::string error;
    const std::unique_ptr<sim::Board> board = sim::Board::Load(
        fuzzing::SourcePath(ecSio ? "sim/boards/ec-sio.json" : "sim/boards/default.json"), "",
        clock, &error);
    if (board == nullptr) {
        Finding("a shipped board does not load: " + error);
    }
    sim::EcMailbox& mailbox = board->Mailbox();
    SetFaults(mailbox, input.Byte(), input);
    mailbox.timing.inputBusyReads = input.Byte();
    mailbox.timing.outputDelayReads = input.Byte();

    fuzzing::PlainLock lock;
    helvac::HelvacDevice device(board->Ports(), lock);
    while (!input.Empty()) {
        const uint8_t op = input.Byte() % 10;
        if (op < 6) {
            Request(device, kCodes[op], input);
        } else if (op == 6) {
            Request(device, input.Dword(), input);
        } else if (op == 7) {
            fuzzing::OpenAndClose(device);
        } else if (op == 8) {
            clock.Advance(input.Word());
        } else {
            SetFaults(mailbox, input.Byte(), input);
        }
        if (lock.Held()) {
            Finding("the request lock is still held after the request");
        }
        clock.sleeps.clear();
    }
    return 0;
}
