// Helvac's mailbox traffic, statuses and byte counts against the simulated EC, through the
// device boundary.
#include "drivers/helvac/helvac.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/helvac/helvacioctl.h"
#include "tests/support/helvac_rig.h"

namespace {

using sim::PortAccess;
using testing_support::HelvacRig;

// The data port and the command/status port. Writes to kCmd are commands, and reads from it return
// the status byte.
constexpr uint16_t kData = 0x68;
constexpr uint16_t kCmd = 0x6C;

// Builds a log entry for a read of value from port.
PortAccess R(uint16_t port, uint8_t value) {
    return {false, port, value};
}
// Builds a log entry for a write of value to port.
PortAccess W(uint16_t port, uint8_t value) {
    return {true, port, value};
}

// Keeps only the writes of a log, in their order.
std::vector<PortAccess> Writes(const std::vector<PortAccess>& log) {
    std::vector<PortAccess> writes;
    for (const PortAccess& a : log) {
        if (a.write) {
            writes.push_back(a);
        }
    }
    return writes;
}

// The register addresses of the transactions in a port log, in order.
std::vector<uint16_t> AddressesSent(const std::vector<PortAccess>& log) {
    const std::vector<PortAccess> writes = Writes(log);
    std::vector<uint16_t> addresses;
    // Looks at each run of three consecutive writes. A 0x88 command followed by two data writes is
    // one transaction, high byte first. For example, 0x88, 0x02, 0x1A gives 0x021A. The i + 2
    // bound keeps the window inside the vector. A write transaction's high byte carries 0x80, so
    // its address shows with that bit set.
    for (size_t i = 0; i + 2 < writes.size(); ++i) {
        if (writes[i] == W(kCmd, 0x88) && writes[i + 1].port == kData &&
            writes[i + 2].port == kData) {
            addresses.push_back(static_cast<uint16_t>(writes[i + 1].value << 8) |
                                writes[i + 2].value);
        }
    }
    return addresses;
}

class HelvacTest : public ::testing::Test {
  protected:
    HelvacRig rig;
    // Shortcuts into the rig's simulated board: the mailbox holds the port-level faults and
    // timing, and the firmware holds the register values.
    sim::EcMailbox& mailbox() { return rig.board->Mailbox(); }
    sim::EcFirmware& ec() { return rig.board->Ec(); }
};

TEST_F(HelvacTest, WriteSendsCommandFlaggedAddressAndDataWithAWaitAfterEachByte) {
    const uint8_t in[3] = {0x00, 0x41, 0x12};
    // 99 is a sentinel, so the checks show that both outputs were actually written.
    uint32_t returned = 99, error = 99;
    // The input is address high 0x00, address low 0x41 and data 0x12. The expected log shows the
    // high byte going out as 0x80, with the write flag ORed in.
    ASSERT_TRUE(rig.Control(helvac::IOCTL_EC_WRITE_REGISTER, in, 3, nullptr, 0, &returned, &error));
    EXPECT_EQ(error, win::kErrorSuccess);
    EXPECT_EQ(returned, 0u);  // no output area, nothing handed back
    // The EC holds IBF for one status read after each byte (0x08: the byte was a command).
    const std::vector<PortAccess> expected = {
        R(kCmd, 0x00),                                 // drain: nothing waiting
        W(kCmd, 0x88),  R(kCmd, 0x0A), R(kCmd, 0x08),  // command
        W(kData, 0x80), R(kCmd, 0x02), R(kCmd, 0x00),  // address high with the write flag
        W(kData, 0x41), R(kCmd, 0x02), R(kCmd, 0x00),  // address low
        W(kData, 0x12), R(kCmd, 0x02), R(kCmd, 0x00),  // data
    };
    EXPECT_EQ(rig.ports.log, expected);
    // The register really changed. No overruns means no byte reached the mailbox while its input
    // buffer was still full.
    EXPECT_EQ(ec().Peek(0x0041), 0x12);
    EXPECT_EQ(mailbox().Overruns(), 0u);
}

TEST_F(HelvacTest, ReadSendsCommandAndAddressThenTakesTheValueFromTheDataPort) {
    ec().Preset(0x0041, 0x5A);
    // The third input byte has no effect on a read. The output echoes the two address bytes and
    // puts the register's value in the third.
    const uint8_t in[3] = {0x00, 0x41, 0x77};
    uint8_t out[3] = {0, 0, 0};
    uint32_t returned = 0, error = 99;
    ASSERT_TRUE(rig.Control(helvac::IOCTL_EC_READ_REGISTER, in, 3, out, 3, &returned, &error));
    const std::vector<PortAccess> expected =
        {
            R(kCmd, 0x00),  W(kCmd, 0x88), R(kCmd, 0x0A), R(kCmd, 0x08),
            W(kData, 0x00), R(kCmd, 0x02), R(kCmd, 0x00), W(kData, 0x41),
            R(kCmd, 0x02),  R(kCmd, 0x00),  // the EC takes the address...
            R(kCmd, 0x00),  R(kCmd, 0x01),  // ...and answers one status read later
            R(kData, 0x5A),
        };
    EXPECT_EQ(rig.ports.log, expected);
    EXPECT_EQ(returned, 3u);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0x41);
    EXPECT_EQ(out[2], 0x5A);
}

TEST_F(HelvacTest, ReadDiscardsAStaleByteBeforeAskingForTheFreshValue) {
    ec().Preset(0x0200, 45);
    // A byte is left in the output buffer before the request starts, so a read that skipped the
    // drain would take 0xEE as its value.
    mailbox().InjectStaleByte(0xEE);
    uint8_t value = 0;
    ASSERT_TRUE(rig.Read(0x0200, &value));
    EXPECT_EQ(value, 45);
    ASSERT_GE(rig.ports.log.size(), 4u);
    // The drain sees OBF (status 0x01), reads the data port to throw the byte away, and checks the
    // status again before sending the command.
    EXPECT_EQ(rig.ports.log[0], R(kCmd, 0x01));   // OBF: a byte is waiting
    EXPECT_EQ(rig.ports.log[1], R(kData, 0xEE));  // discarded
    EXPECT_EQ(rig.ports.log[2], R(kCmd, 0x00));
    EXPECT_EQ(rig.ports.log[3], W(kCmd, 0x88));
}

TEST_F(HelvacTest, InputBufferThatNeverEmptiesFailsAfter5000PollsAndTheNextRequestWorks) {
    ec().Preset(0x0012, 0x34);
    // The input buffer never empties, so the first wait after the command can never succeed.
    mailbox().faults.inputStuck = true;
    uint8_t value = 0;
    const uint8_t in[3] = {0x00, 0x12, 0};
    uint8_t out[3] = {9, 9, 9};
    uint32_t returned = 99, error = 0;
    EXPECT_FALSE(rig.Control(helvac::IOCTL_EC_READ_REGISTER, in, 3, out, 3, &returned, &error));
    EXPECT_EQ(error, win::kErrorGenFailure);
    EXPECT_EQ(returned, 0u);
    // On failure no byte is copied out, and the reported count is 0.
    EXPECT_EQ(out[0], 9);
    // The command went out, then 5000 polls after the first status read, and nothing more.
    const std::vector<PortAccess> writes = Writes(rig.ports.log);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], W(kCmd, 0x88));
    // One drain read, the first status read after the command, then EC_POLL_LIMIT polls. The
    // expected count follows the limit if the limit changes.
    EXPECT_EQ(rig.ports.reads, 1u + 1u + helvac::EC_POLL_LIMIT);
    EXPECT_EQ(rig.ports.log.back().port, kCmd);

    // With the fault cleared and the log emptied, the next read must work, so the failed request
    // left nothing behind that blocks later traffic.
    mailbox().faults.inputStuck = false;
    rig.ports.Clear();
    ASSERT_TRUE(rig.Read(0x0012, &value));
    EXPECT_EQ(value, 0x34);
}

// A wait fails when its counter is used up, even if that last status read showed success.
TEST_F(HelvacTest, EachWaitAllowsExactlyThePollLimit) {
    struct Case {
        // The status reads during which IBF stays set after each byte, and the status reads before
        // the answer appears. 4999/5000 on either side is the exact boundary of one wait.
        uint32_t inputBusyReads;
        uint32_t outputDelayReads;
        bool succeeds;
    };
    const Case cases[] = {
        {4999, 1, true}, {5000, 1, false}, {1, 4999, true}, {1, 5000, false}, {0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "input busy " << c.inputBusyReads << ", answer after "
                                          << c.outputDelayReads);
        // A new rig per case, so one case's timing never reaches the next.
        HelvacRig fresh;
        fresh.board->Ec().Preset(0x0011, 0x66);
        fresh.board->Mailbox().timing = {c.inputBusyReads, c.outputDelayReads};
        uint8_t value = 0;
        EXPECT_EQ(fresh.Read(0x0011, &value), c.succeeds);
        // A failed read leaves the value at 0.
        EXPECT_EQ(value, c.succeeds ? 0x66 : 0);
    }
}

// A read that gave up after its polls may still be answered. The next transaction waits that
// answer out (up to the poll limit) and discards it, so it is never taken for the next
// register's value; after a success the traffic is the usual one.
TEST_F(HelvacTest, LateAnswerToAFailedReadIsNeverTheNextValue) {
    // The answer's delay, in status reads past the point where the read gave up.
    constexpr uint32_t kGaveUp = 1 + helvac::EC_POLL_LIMIT;
    // late is how many status reads after the failure the answer appears; answered false withholds
    // the answer entirely.
    struct Case {
        const char* name;
        uint32_t late;
        bool answered;
    };
    const Case cases[] = {
        {"arrives at the next drain", 0, true},
        {"arrives just after the next drain", 1, true},
        {"arrives at the last poll of the wait", helvac::EC_POLL_LIMIT, true},
        {"never arrives", 0, false},
    };
    // The traffic of one read on an untroubled rig. After recovery, a read must produce this same
    // log again.
    std::vector<PortAccess> usualRead;
    {
        HelvacRig fresh;
        fresh.board->Ec().Preset(0x0011, 0x11);
        ASSERT_EQ(fresh.Read(0x0011), 0x11);
        usualRead = fresh.ports.log;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HelvacRig fresh;
        sim::EcMailbox& mailbox = fresh.board->Mailbox();
        fresh.board->Ec().Preset(0x0011, 0x11);
        fresh.board->Ec().Preset(0x0012, 0x22);
        // Delays the answer past the point where the read gives up, so this read fails and its
        // answer, 0x11, may arrive during the next transaction.
        mailbox.timing.outputDelayReads = kGaveUp + c.late;
        mailbox.faults.outputWithheld = !c.answered;
        uint8_t value = 0;
        EXPECT_FALSE(fresh.Read(0x0011, &value));

        // Back to the normal timing: each answer comes one status read later.
        mailbox.timing.outputDelayReads = 1;
        mailbox.faults.outputWithheld = false;
        // Must return 0x22 from 0x0012, not the late 0x11 meant for the failed read.
        ASSERT_TRUE(fresh.Read(0x0012, &value));
        EXPECT_EQ(value, 0x22);
        // The log is cleared after the recovering read, so the comparison covers only the read
        // that follows it.
        fresh.ports.Clear();
        ASSERT_TRUE(fresh.Read(0x0011, &value));
        EXPECT_EQ(value, 0x11);
        EXPECT_EQ(fresh.ports.log, usualRead);
    }
}

// Both ports float at 0xFF. An EC's status never reads all ones (bit 7 is reserved), so the
// first status read tells that nothing is there: no 5000 discards of a byte that is no byte.
TEST_F(HelvacTest, AbsentChipFailsAtTheFirstStatusReadWithoutSendingAnything) {
    // Both ports read as 0xFF.
    mailbox().faults.absent = true;
    uint8_t value = 0;
    EXPECT_FALSE(rig.Read(0x0000, &value));
    // The read stopped at its first status read and sent nothing.
    EXPECT_EQ(rig.ports.writes, 0u);
    EXPECT_EQ(rig.ports.reads, 1u);
    EXPECT_FALSE(rig.Write(0x0041, 0x12));  // the next one too, the late-answer wait included
    EXPECT_EQ(rig.ports.writes, 0u);
    // At most two more reads for the write, and still no writes at all.
    EXPECT_LE(rig.ports.reads, 3u);
}

TEST_F(HelvacTest, ShortBuffersAndUnknownCodesTouchNoPort) {
    struct Case {
        uint32_t code;
        uint32_t inLen;
        uint32_t outLen;
    };
    // Each length is one byte short of what its code needs: read output 2 of 3, write input 2 of
    // 3, version 4 of 5, and block outputs 41, 72 and 51 of 42, 73 and 52. The last two codes are
    // ones the device does not handle.
    const Case cases[] = {
        {helvac::IOCTL_EC_READ_REGISTER, 3, 2},
        {helvac::IOCTL_EC_WRITE_REGISTER, 2, 3},
        {helvac::IOCTL_EC_GET_VERSION, 0, 4},
        {helvac::IOCTL_EC_READ_PAGE0_BLOCK, 0, 41},
        {helvac::IOCTL_EC_READ_PAGE1_BLOCK, 0, 72},
        {helvac::IOCTL_EC_READ_PAGE2_BLOCK, 0, 51},
        {0x88242000, 3, 3},
        {0x8824201C, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.code);
        uint8_t in[8] = {0, 0x41, 0x12};
        uint8_t out[80];
        // 0xCC in the output shows whether a rejected request wrote anything.
        std::memset(out, 0xCC, sizeof out);
        uint32_t returned = 99, error = 0;
        EXPECT_FALSE(rig.Control(c.code, in, c.inLen, out, c.outLen, &returned, &error));
        EXPECT_EQ(error, win::kErrorInvalidParameter);
        EXPECT_EQ(returned, 0u);
        EXPECT_EQ(out[0], 0xCC);
    }
    // Checked after all cases: no case reached a port.
    EXPECT_TRUE(rig.ports.log.empty());
}

TEST_F(HelvacTest, VersionNeedsFiveBytesAndReturnsTheTextWithItsZero) {
    uint8_t out[16];
    std::memset(out, 0xCC, sizeof out);
    uint32_t returned = 99, error = 0;
    // Four bytes are refused with invalid parameter.
    EXPECT_FALSE(rig.Control(helvac::IOCTL_EC_GET_VERSION, nullptr, 0, out, 4, &returned, &error));
    EXPECT_EQ(error, win::kErrorInvalidParameter);
    // Both the exact size and a larger buffer get 5 bytes, the text plus its terminating zero.
    // Byte 5 keeps 0xCC, so nothing is written past the zero.
    for (uint32_t length : {5u, 16u}) {
        std::memset(out, 0xCC, sizeof out);
        ASSERT_TRUE(
            rig.Control(helvac::IOCTL_EC_GET_VERSION, nullptr, 0, out, length, &returned, &error));
        EXPECT_EQ(returned, 5u);
        EXPECT_EQ(std::memcmp(out, "V1.4\0", 5), 0);
        EXPECT_EQ(out[5], 0xCC);
    }
    // The version is answered without any EC traffic.
    EXPECT_TRUE(rig.ports.log.empty());
}

// The write reports a byte count of 3, except to a supplied output area shorter than that,
// which never receives more than it holds.
TEST_F(HelvacTest, WriteHandsBackNoMoreThanTheCallersOutputArea) {
    // For example, {0, 3, 0}: with no output area the request still completes with a count of 3,
    // but the caller receives 0 bytes. {1, 1, 1}: a one-byte area lowers both values to 1.
    const struct {
        uint32_t outLen;
        uint32_t information;  // the byte count the request completes with
        uint32_t returned;     // what reaches the caller's output area
    } cases[] = {{0, 3, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {8, 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outLen);
        const uint8_t in[3] = {0x01, 0x51, 0x0F};
        uint8_t out[8];
        std::memset(out, 0xCC, sizeof out);
        uint32_t returned = 99, error = 0;
        // A zero-length case passes no output area at all.
        ASSERT_TRUE(rig.Control(helvac::IOCTL_EC_WRITE_REGISTER, in, 3, c.outLen ? out : nullptr,
                                c.outLen, &returned, &error));
        EXPECT_EQ(returned, c.returned);
        // 0x81 is the 0x01 high address byte with 0x80 ORed in.
        const uint8_t echoed[3] = {0x81, 0x51, 0x0F};  // the request, write flag set
        EXPECT_EQ(std::memcmp(out, echoed, c.returned), 0);
        // The byte just after the handed-back count keeps 0xCC, so nothing spills past it.
        EXPECT_EQ(out[c.returned], 0xCC);

        // Dispatches directly to read the request's information field, which Control does not
        // expose. A single buffer serves as both input and output.
        kernel::Request request;
        uint8_t buffer[8] = {0x01, 0x51, 0x0F};
        request.major = kernel::Major::kDeviceControl;
        request.code = helvac::IOCTL_EC_WRITE_REGISTER;
        request.buffer = buffer;
        request.inputLength = 3;
        request.outputLength = c.outLen;
        EXPECT_EQ(rig.device.Dispatch(request), win::kStatusSuccess);
        EXPECT_EQ(request.information, c.information);
    }
}

TEST_F(HelvacTest, CreateAndCloseSucceedWithoutTraffic) {
    EXPECT_EQ(platform::DeviceCreate(rig.device), win::kStatusSuccess);
    EXPECT_EQ(platform::DeviceClose(rig.device), win::kStatusSuccess);
    EXPECT_TRUE(rig.ports.log.empty());
    // One acquire and one release for each of the two requests, even though neither touches a
    // port.
    EXPECT_EQ(rig.lock.acquires, 2);
    EXPECT_EQ(rig.lock.releases, 2);
}

// Every port access of a request happens under the request lock, released at completion.
TEST(HelvacLock, WholeRequestsRunUnderTheLock) {
    // Wraps the rig's ports and counts every port access made while the lock is not held.
    class GuardedPorts : public kernel::PortIo {
      public:
        GuardedPorts(kernel::PortIo& inner, testing_support::RecordingLock& lock)
            : inner_(inner), lock_(lock) {}
        uint8_t InByte(uint16_t port) override {
            unguarded += lock_.held ? 0 : 1;
            return inner_.InByte(port);
        }
        void OutByte(uint16_t port, uint8_t value) override {
            unguarded += lock_.held ? 0 : 1;
            inner_.OutByte(port, value);
        }
        int unguarded = 0;

      private:
        kernel::PortIo& inner_;
        testing_support::RecordingLock& lock_;
    };
    HelvacRig rig;
    GuardedPorts guarded(rig.board->Ports(), rig.lock);
    // A second device built on the wrapper and the rig's lock, so its port accesses pass through
    // the counter.
    helvac::HelvacDevice device(guarded, rig.lock);
    uint8_t block[52];
    uint32_t returned = 0, error = 0;
    ASSERT_TRUE(platform::DeviceControl(device, HelvacRig::kAccess,
                                        helvac::IOCTL_EC_READ_PAGE2_BLOCK, nullptr, 0, block,
                                        sizeof block, &returned, &error));
    EXPECT_EQ(guarded.unguarded, 0);
    EXPECT_EQ(rig.lock.acquires, 1);
    EXPECT_EQ(rig.lock.releases, 1);
    EXPECT_FALSE(rig.lock.held);
    // One acquire for the whole request, released by the time it completes, and never taken while
    // already held.
    EXPECT_EQ(rig.lock.nested, 0);
}

TEST_F(HelvacTest, Page2BlockFailingAtItsTwentiethReadReturnsNothing) {
    // 19 register reads succeed and the 20th stalls.
    mailbox().faults.readsBeforeStall = 19;
    uint8_t block[52];
    std::memset(block, 0xCC, sizeof block);
    uint32_t returned = 99, error = 0;
    EXPECT_FALSE(rig.Control(helvac::IOCTL_EC_READ_PAGE2_BLOCK, nullptr, 0, block, sizeof block,
                             &returned, &error));
    EXPECT_EQ(error, win::kErrorGenFailure);
    EXPECT_EQ(returned, 0u);
    // The block is all or nothing: the 19 values already read are not copied out.
    EXPECT_EQ(block[0], 0xCC);
    const std::vector<uint16_t> sent = AddressesSent(rig.ports.log);
    ASSERT_EQ(sent.size(), 20u);
    // In the page 2 read order, 0x0200 and 0x0208..0x020F make 9 addresses, the word pairs
    // 0x0210..0x0219 bring the count to 19, and 0x021A is the 20th.
    EXPECT_EQ(sent.back(), 0x021A);
    EXPECT_EQ(mailbox().RegisterReads(), 20u);
}

// Each register holds a value of its own, so a byte in the wrong place shows.
uint8_t Mark(uint16_t address) {
    // For example, Mark(0x0041) = (455 + 0 + 1) & 0xFF = 0xC8, and Mark(0x0141) = (2247 + 13 + 1)
    // & 0xFF = 0xD5. Addresses next to each other on one page differ by 7.
    return static_cast<uint8_t>((address * 7 + (address >> 8) * 13 + 1) & 0xFF);
}

TEST_F(HelvacTest, BlockReadsGatherTheirRegistersInTheirOrder) {
    // Presets every register of pages 0 to 2 to its mark.
    for (uint16_t a = 0x0000; a < 0x0300; ++a) {
        ec().Preset(a, Mark(a));
    }
    // Page 0: bytes, then words of (odd, even) pairs: high byte from the odd register.
    std::vector<uint8_t> page0(42, 0);
    std::vector<uint16_t> order0;
    // Bytes 0..7 come from registers 0x00..0x07, read in that order.
    for (int i = 0; i < 8; ++i) {
        page0[i] = Mark(i);
        order0.push_back(i);
    }
    page0[8] = Mark(0x10);
    page0[9] = Mark(0x11);
    page0[10] = Mark(0x12);
    // 0x10 and 0x11 are read here. 0x12 is stored at byte 10 but read only after the first word
    // run (see below).
    order0.insert(order0.end(), {0x10, 0x11});
    // Bytes 12..23 come from 0x20..0x2B, the even register at the lower offset. Each pair is read
    // odd register first.
    for (int k = 0; k < 6; ++k) {
        page0[12 + 2 * k] = Mark(0x20 + 2 * k);
        page0[13 + 2 * k] = Mark(0x21 + 2 * k);
        order0.insert(order0.end(), {uint16_t(0x21 + 2 * k), uint16_t(0x20 + 2 * k)});
    }
    // The late read of 0x12, stored at byte 10.
    order0.push_back(0x12);
    for (int k = 0; k < 6; ++k) {
        page0[24 + 2 * k] = Mark(0x30 + 2 * k);
        page0[25 + 2 * k] = Mark(0x31 + 2 * k);
        order0.insert(order0.end(), {uint16_t(0x31 + 2 * k), uint16_t(0x30 + 2 * k)});
    }
    // Bytes 36..40 come from 0x40..0x44.
    for (int i = 0; i < 5; ++i) {
        page0[36 + i] = Mark(0x40 + i);
        order0.push_back(0x40 + i);
    }
    page0[36] = 0;  // 0x0040 reads the watchdog's state: stopped
    // Page 1: two interleaved runs of 32, one byte, two interleaved runs of 4.
    std::vector<uint8_t> page1(73, 0);
    std::vector<uint16_t> order1;
    for (int i = 0; i < 32; ++i) {
        page1[i] = Mark(0x100 + i);
        page1[32 + i] = Mark(0x120 + i);
        order1.insert(order1.end(), {uint16_t(0x100 + i), uint16_t(0x120 + i)});
    }
    page1[64] = Mark(0x140);
    order1.push_back(0x140);
    // Bytes 65..68 come from 0x148..0x14B and bytes 69..72 from 0x14C..0x14F, read alternately.
    for (int j = 0; j < 4; ++j) {
        page1[65 + j] = Mark(0x148 + j);
        page1[69 + j] = Mark(0x14C + j);
        order1.insert(order1.end(), {uint16_t(0x148 + j), uint16_t(0x14C + j)});
    }
    // Page 2: words of (even, odd) pairs, high byte from the even register.
    std::vector<uint8_t> page2(52, 0);
    std::vector<uint16_t> order2 = {0x200};
    page2[0] = Mark(0x200);
    for (int i = 0; i < 8; ++i) {
        page2[1 + i] = Mark(0x208 + i);
        order2.push_back(0x208 + i);
    }
    // Stores the odd register at offset and the even one at offset + 1, but reads the even
    // register first.
    auto word2 = [&](int offset, uint16_t even) {
        page2[offset] = Mark(even + 1);
        page2[offset + 1] = Mark(even);
        order2.insert(order2.end(), {even, uint16_t(even + 1)});
    };
    for (int k = 0; k < 8; ++k) {
        word2(10 + 2 * k, 0x210 + 2 * k);
    }
    // Two rounds, each reading a byte from 0x220 + l, a word from 0x226 + 2l and a byte from 0x22E
    // + l. The reads of the three regions interleave.
    for (int l = 0; l < 2; ++l) {
        page2[26 + l] = Mark(0x220 + l);
        order2.push_back(0x220 + l);
        word2(28 + 2 * l, 0x226 + 2 * l);
        page2[32 + l] = Mark(0x22E + l);
        order2.push_back(0x22E + l);
    }
    // Bytes 34..41 come from 0x230..0x237, bytes 42 and 43 from 0x240 and 0x241, the words at
    // 44..49 from 0x250..0x255, and bytes 50 and 51 from 0x256 and 0x257.
    for (int i = 0; i < 8; ++i) {
        page2[34 + i] = Mark(0x230 + i);
        order2.push_back(0x230 + i);
    }
    page2[42] = Mark(0x240);
    page2[43] = Mark(0x241);
    order2.insert(order2.end(), {0x240, 0x241});
    for (int j = 0; j < 3; ++j) {
        word2(44 + 2 * j, 0x250 + 2 * j);
    }
    page2[50] = Mark(0x256);
    page2[51] = Mark(0x257);
    order2.insert(order2.end(), {0x256, 0x257});

    // References to the vectors above, which outlive the loop.
    const struct {
        uint32_t code;
        const std::vector<uint8_t>& expected;
        const std::vector<uint16_t>& order;
    } blocks[] = {{helvac::IOCTL_EC_READ_PAGE0_BLOCK, page0, order0},
                  {helvac::IOCTL_EC_READ_PAGE1_BLOCK, page1, order1},
                  {helvac::IOCTL_EC_READ_PAGE2_BLOCK, page2, order2}};
    for (const auto& b : blocks) {
        SCOPED_TRACE(::testing::Message() << std::hex << b.code);
        rig.ports.Clear();
        // Four bytes larger than the block, so a correct count shows that the device reports the
        // block size, not the buffer size.
        std::vector<uint8_t> out(b.expected.size() + 4, 0xCC);
        uint32_t returned = 0, error = 0;
        ASSERT_TRUE(rig.Control(b.code, nullptr, 0, out.data(), static_cast<uint32_t>(out.size()),
                                &returned, &error));
        EXPECT_EQ(returned, b.expected.size());
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + returned), b.expected);
        // The log is cleared before each block, so the order check covers that block alone.
        EXPECT_EQ(AddressesSent(rig.ports.log), b.order);
    }
}

// The gaps of a block are cleared even when the caller's buffer held something.
TEST_F(HelvacTest, BlockGapsAreZero) {
    uint8_t in[42];
    // The input is filled with 0xCC and passed along with the request. The gaps must still come
    // back as 0.
    std::memset(in, 0xCC, sizeof in);
    uint8_t out[42];
    uint32_t returned = 0, error = 0;
    ASSERT_TRUE(rig.Control(helvac::IOCTL_EC_READ_PAGE0_BLOCK, in, sizeof in, out, sizeof out,
                            &returned, &error));
    // Offsets 11 and 41 are the two page 0 bytes that no register fills.
    EXPECT_EQ(out[11], 0);
    EXPECT_EQ(out[41], 0);
}

// Each publish is recorded, even one that then returns a failing publishStatus. The registry finds
// nothing, delays and prints do nothing, and every request lock handed out is the same lock.
class FakeKernelHost : public kernel::KernelHost {
  public:
    class NoRegistry : public kernel::KernelRegistry {
      public:
        bool ReadDword(const char*, const char*, uint32_t*) override { return false; }
        bool ReadString(const char*, const char*, char*, uint32_t) override { return false; }
        win::NtStatus QueryValue(const char*, const char*, uint32_t*, uint32_t*) override {
            return win::kStatusObjectNameNotFound;
        }
    };

    explicit FakeKernelHost(kernel::PortIo& ports) : ports_(ports) {}
    kernel::PortIo& Ports() override { return ports_; }
    kernel::RequestLock& NewRequestLock() override { return lock; }
    kernel::KernelRegistry& Registry() override { return registry_; }
    void DelayMs(uint32_t) override {}
    void DebugPrint(const char*) override {}
    win::NtStatus PublishDevice(const char* deviceName, const char* linkName, uint32_t deviceType,
                                kernel::DriverCore* core) override {
        published.push_back(std::string(deviceName) + "|" + linkName + "|" +
                            std::to_string(deviceType));
        publishedCore = core;
        return publishStatus;
    }
    void WithdrawDevice(const char* linkName) override { withdrawn.push_back(linkName); }

    testing_support::RecordingLock lock;
    win::NtStatus publishStatus = win::kStatusSuccess;
    std::vector<std::string> published;
    std::vector<std::string> withdrawn;
    kernel::DriverCore* publishedCore = nullptr;

  private:
    kernel::PortIo& ports_;
    NoRegistry registry_;
};

TEST(HelvacDriverEntry, PublishesTheDeviceAndUnloadWithdrawsIt) {
    HelvacRig rig;
    rig.board->Ec().Preset(0x0163, 128);
    FakeKernelHost host(rig.board->Ports());

    // The first entry fails with the collision status, and that status is passed straight back.
    host.publishStatus = win::kStatusObjectNameCollision;
    EXPECT_EQ(helvac::HelvacDriverEntry(&host), win::kStatusObjectNameCollision);

    host.publishStatus = win::kStatusSuccess;
    ASSERT_EQ(helvac::HelvacDriverEntry(&host), win::kStatusSuccess);
    // Two entries, because the failed publish was also recorded. The second holds the device name,
    // the link name and the device type as a decimal string.
    ASSERT_EQ(host.published.size(), 2u);
    EXPECT_EQ(host.published[1], "\\Device\\HELVAC|HELVAC|" + std::to_string(0x8824));
    ASSERT_NE(host.publishedCore, nullptr);

    const uint8_t in[3] = {0x01, 0x63, 0};
    uint8_t out[3] = {0, 0, 0};
    uint32_t returned = 0, error = 0;
    // The request goes through the core the entry handed to the host, so it reaches the published
    // device itself.
    ASSERT_TRUE(platform::DeviceControl(*host.publishedCore, HelvacRig::kAccess,
                                        helvac::IOCTL_EC_READ_REGISTER, in, 3, out, 3, &returned,
                                        &error));
    EXPECT_EQ(out[2], 128);
    EXPECT_EQ(host.lock.acquires, 1);  // the host's lock serves the published device

    helvac::HelvacDriverUnload(&host);
    // Unload withdraws the same link name that was published.
    EXPECT_EQ(host.withdrawn, std::vector<std::string>{"HELVAC"});
}

}  // namespace
