// The EC's I2C mailbox as the library drives it: register traffic, limits, completion polling
// and the status mapping, against a fake EC whose firmware is scripted per test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "include/EApi.h"
#include "lib/eapiimpli2cec.h"
#include "lib/velmarstate.h"
#include "tests/support/ec_family_fixture.h"
#include "tests/support/fake_ec_device.h"

namespace {

using testing_support::EcAccess;
using testing_support::EcFamilyTest;
using testing_support::FakeEcDevice;
using testing_support::R;
using testing_support::W;

// The EC's side of a transfer: once started it stays busy for a number of polls, then clears
// the command register with the given status and reply bytes in its data buffer.
struct ScriptedI2cFirmware {
    // busyPolls is the number of polls to report busy per start, and status is the value placed in
    // 0x0162. remaining counts down the current transfer's busy polls, and starts counts the
    // starts the EC saw.
    int busyPolls = 0;
    uint8_t status = 0x08;
    std::vector<uint8_t> reply;
    int remaining = 0;
    int starts = 0;

    // Only a write of 1 to 0x0160 starts a transfer. The status and reply bytes are stored at
    // once, so they can be read even while the command register still shows busy.
    void AttachTo(FakeEcDevice& ec) {
        ec.onWrite = [this](uint16_t address, uint8_t value, std::map<uint16_t, uint8_t>& regs) {
            if (address != 0x0160 || value != 1) {
                return;
            }
            ++starts;
            remaining = busyPolls;
            regs[0x0162] = status;
            for (size_t i = 0; i < reply.size(); ++i) {
                regs[static_cast<uint16_t>(0x0400 + i)] = reply[i];
            }
        };
        // Runs before a read of 0x0160 returns. With busyPolls 2, the reads return 1, 1 and then
        // 0, because the third read clears the register first.
        ec.onRead = [this](uint16_t address, std::map<uint16_t, uint8_t>& regs) {
            if (address != 0x0160) {
                return;
            }
            if (remaining > 0) {
                --remaining;
            } else {
                regs[0x0160] = 0;
            }
        };
    }
};

class I2cEcTest : public EcFamilyTest {
  protected:
    void SetUp() override {
        EcFamilyTest::SetUp();
        // Attached after the base setup, to the ec that setup prepared.
        firmware.AttachTo(ec);
    }

    // The maximum block length as initialisation reads it.
    void InitMaxBlockLength(uint8_t length) {
        // The log is cleared afterwards, so the tests see only the transfer traffic.
        ec.regs[0x0163] = length;
        I2cReadMaxBlockLength();
        ec.log.clear();
    }

    ScriptedI2cFirmware firmware;
};

TEST_F(I2cEcTest, MaxBlockLengthIsReadWithUpToFiveAttempts) {
    struct Case {
        const char* name;
        int failures;  // leading failed reads of 0x0163
        uint32_t expectedLength;
        size_t expectedReads;
    };
    const Case cases[] = {
        {"first attempt", 0, 32, 1},
        {"fails twice then succeeds", 2, 32, 3},
        {"succeeds at the fifth", 4, 32, 5},
        {"all five fail", 100, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ec.log.clear();
        ec.regs[0x0163] = 32;
        int failuresLeft = c.failures;
        // Captured by reference. The short-circuit means the count drops only on reads of 0x0163,
        // and once it reaches 0 those reads succeed.
        ec.failWhen = [&](const EcAccess& a) {
            return !a.write && a.address == 0x0163 && failuresLeft-- > 0;
        };
        // 77 matches no case, so every case proves the value is overwritten, with 0 when all five
        // attempts fail.
        Velmar().i2cEc.maxBlockLength = 77;
        I2cReadMaxBlockLength();
        EXPECT_EQ(Velmar().i2cEc.maxBlockLength, c.expectedLength);
        // Failed reads are logged too, each showing the register's 32.
        EXPECT_EQ(ec.log, std::vector<EcAccess>(c.expectedReads, R(0x0163, 32)));
        uint32_t reported = 99;
        // The bus capability reports whatever length the reads stored.
        EXPECT_EQ(EApiI2CGetBusCapImplEC(EAPI_ID_I2C_EXTERNAL, &reported), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(reported, c.expectedLength);
    }
}

TEST_F(I2cEcTest, WithoutTheEcDeviceTheMaxBlockLengthIsZeroAndNoRequestGoesOut) {
    // Without the EC handle the length becomes 0 and no request is made.
    Velmar().lib.ecHandle = win::kInvalidHandle;
    Velmar().i2cEc.maxBlockLength = 77;
    I2cReadMaxBlockLength();
    EXPECT_EQ(Velmar().i2cEc.maxBlockLength, 0u);
    EXPECT_EQ(ec.requests, 0);
}

TEST_F(I2cEcTest, AfterAFailedCapabilityReadOnlyTransfersWithoutDataPass) {
    ec.failWhen = [](const EcAccess& a) { return a.address == 0x0163; };
    I2cReadMaxBlockLength();
    ec.log.clear();
    uint8_t data[1] = {0x10};
    // The failed read left the length at 0, so the limit is 0 + 1. Counts of 2 are refused before
    // any access, while a count of 1 with no data gets through.
    EXPECT_EQ(EApiI2CWriteReadImplEC(0, 0xA0, data, 2, nullptr, 0),
              EAPI_STATUS_INVALID_BLOCK_LENGTH);
    EXPECT_EQ(EApiI2CWriteReadImplEC(0, 0xA0, nullptr, 1, data, 2),
              EAPI_STATUS_INVALID_BLOCK_LENGTH);
    EXPECT_TRUE(ec.log.empty());
    EXPECT_EQ(EApiI2CWriteReadImplEC(0, 0xA0, nullptr, 1, nullptr, 0), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(firmware.starts, 1);
}

TEST_F(I2cEcTest, TransfersProduceTheExactRegisterTraffic) {
    struct Case {
        const char* name;
        uint8_t addr;
        std::vector<uint8_t> writeData;
        uint32_t writeBCnt;
        uint32_t readBCnt;
        int busyPolls;
        uint8_t ecStatus;
        std::vector<uint8_t> reply;
        std::vector<EcAccess> traffic;
        std::vector<uint8_t> readBack;
    };
    // Counts go to the EC minus one. A write count of 3 puts 2 in 0x0164, since the count includes
    // the address byte, and a read count of 4 puts 3 in 0x0165. Counts of 1 and 0 both give 0.
    // Status 0x80 means reply data is ready, and only then are the 0x0400 bytes read.
    const Case cases[] = {
        {"write two bytes",
         0xA0,
         {0x10, 0x20},
         3,
         0,
         0,
         0x08,
         {},
         {W(0x0161, 0xA0), W(0x0164, 2), W(0x0165, 0), W(0x0400, 0x10), W(0x0401, 0x20),
          W(0x0160, 1), R(0x0160, 0), R(0x0162, 0x08)},
         {}},
        {"read three bytes after two busy polls",
         0xD0,
         {},
         1,
         4,
         2,
         0x80,
         {0x11, 0x22, 0x33},
         {W(0x0161, 0xD0), W(0x0164, 0), W(0x0165, 3), W(0x0160, 1), R(0x0160, 1), R(0x0160, 1),
          R(0x0160, 0), R(0x0162, 0x80), R(0x0400, 0x11), R(0x0401, 0x22), R(0x0402, 0x33)},
         {0x11, 0x22, 0x33}},
        {"write a command byte then read two",
         0xA0,
         {0x05},
         2,
         3,
         1,
         0x80,
         {0xAA, 0xBB},
         {W(0x0161, 0xA0), W(0x0164, 1), W(0x0165, 2), W(0x0400, 0x05), W(0x0160, 1), R(0x0160, 1),
          R(0x0160, 0), R(0x0162, 0x80), R(0x0400, 0xAA), R(0x0401, 0xBB)},
         {0xAA, 0xBB}},
        {"address-only probe",
         0xD0,
         {},
         1,
         0,
         0,
         0x04,
         {},
         {W(0x0161, 0xD0), W(0x0164, 0), W(0x0165, 0), W(0x0160, 1), R(0x0160, 0), R(0x0162, 0x04)},
         {}},
        {"counts of 0 mean no data",
         0xD0,
         {},
         0,
         0,
         0,
         0x08,
         {},
         {W(0x0161, 0xD0), W(0x0164, 0), W(0x0165, 0), W(0x0160, 1), R(0x0160, 0), R(0x0162, 0x08)},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitMaxBlockLength(32);
        clock.sleeps.clear();
        firmware.busyPolls = c.busyPolls;
        firmware.status = c.ecStatus;
        firmware.reply = c.reply;
        std::vector<uint8_t> writeData = c.writeData;
        // One byte larger than the expected data and filled with 0xEE, to catch a read past the
        // count.
        std::vector<uint8_t> readBuffer(c.readBack.size() + 1, 0xEE);
        EApiI2CWriteReadImplEC(0, c.addr, writeData.empty() ? nullptr : writeData.data(),
                               c.writeBCnt, readBuffer.data(), c.readBCnt);
        EXPECT_EQ(ec.log, c.traffic);
        // One 50 ms sleep for each poll that found the EC busy.
        EXPECT_EQ(clock.sleeps, std::vector<uint32_t>(c.busyPolls, 50));
        std::vector<uint8_t> expected = c.readBack;
        expected.push_back(0xEE);  // nothing past the read count
        EXPECT_EQ(readBuffer, expected);
    }
}

TEST_F(I2cEcTest, CompletionStatusDecidesTheResult) {
    struct Case {
        const char* name;
        int busyPolls;
        uint8_t ecStatus;
        uint32_t expected;
        char level;
        bool collected;  // whether the bytes read reach the caller
    };
    const Case cases[] = {
        {"done with data", 0, 0x80, EAPI_STATUS_SUCCESS, 'L', true},
        {"done without data leaves the buffer alone", 0, 0x08, EAPI_STATUS_SUCCESS, 'L', false},
        {"no acknowledge", 0, 0x04, EAPI_STATUS_NOT_FOUND, 'E', false},
        {"bus timeout", 3, 0x02, EAPI_STATUS_TIMEOUT, 'E', false},
        {"unknown status", 0, 0x01, EAPI_STATUS_ERROR, 'E', false},
        {"status 0xFF", 0, 0xFF, EAPI_STATUS_ERROR, 'E', false},
        {"still busy after 40 polls, bus timeout", 1000, 0x02, EAPI_STATUS_TIMEOUT, 'E', false},
        {"still busy after 40 polls, status says done", 1000, 0x08, EAPI_STATUS_SUCCESS, 'L',
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitMaxBlockLength(32);
        clock.sleeps.clear();
        trace.Clear();
        firmware.busyPolls = c.busyPolls;
        firmware.status = c.ecStatus;
        firmware.reply = {0x01, 0x02, 0x03};
        uint8_t buffer[3] = {0xEE, 0xEE, 0xEE};
        EXPECT_EQ(EApiI2CWriteReadImplEC(0, 0xA0, nullptr, 1, buffer, 4), c.expected);

        // For example, 3 busy polls give 4 reads of 0x0160 and 3 sleeps. A thousand busy polls are
        // cut off at 40 reads and 40 sleeps, and the status read that follows still decides the
        // result.
        const int polls = std::min(c.busyPolls + 1, 40);
        const int waits = std::min(c.busyPolls, 40);
        EXPECT_EQ(clock.sleeps, std::vector<uint32_t>(waits, 50));
        int commandReads = 0;
        for (const EcAccess& a : ec.log) {
            commandReads += (!a.write && a.address == 0x0160) ? 1 : 0;
        }
        EXPECT_EQ(commandReads, polls);
        const uint8_t expectedData = c.collected ? 0x01 : 0xEE;
        EXPECT_EQ(buffer[0], expectedData);
        // One report per transfer: level 'L' on success and 'E' otherwise, with the operation's
        // name and a bare newline.
        ASSERT_EQ(trace.reports().size(), 1u);
        EXPECT_EQ(trace.reports()[0].level, c.level);
        EXPECT_EQ(trace.reports()[0].operation, "EApiI2CWriteReadImplEC");
        EXPECT_EQ(trace.reports()[0].status, c.expected);
        EXPECT_EQ(trace.reports()[0].message, "\n");
    }
}

TEST_F(I2cEcTest, AFailedStatusReadIsAnError) {
    InitMaxBlockLength(32);
    ec.failWhen = [](const EcAccess& a) { return !a.write && a.address == 0x0162; };
    uint8_t buffer[2] = {0xEE, 0xEE};
    EXPECT_EQ(EApiI2CWriteReadImplEC(0, 0xA0, nullptr, 1, buffer, 3), EAPI_STATUS_ERROR);
    // The failed status read is logged with the 0x08 the firmware stored, and the buffer is
    // untouched.
    EXPECT_EQ(ec.log.back(), R(0x0162, 0x08));
    EXPECT_EQ(buffer[0], 0xEE);
}

// A transfer is started only when its whole description reached the EC: the first failed
// write ends it with EAPI_STATUS_ERROR. Otherwise the EC would run it with the previous
// transfer's address, counts or data, or, with the start lost, the previous transfer's status
// and bytes would be taken for this one's.
TEST_F(I2cEcTest, AFailedWriteBeforeTheStartEndsTheTransfer) {
    InitMaxBlockLength(32);
    // The writes for a transfer with two data bytes, in order. Each iteration makes a different
    // one fail.
    const std::vector<uint16_t> setUp = {0x0161, 0x0164, 0x0165, 0x0400, 0x0401, 0x0160};
    for (size_t failing = 0; failing < setUp.size(); ++failing) {
        SCOPED_TRACE(testing::Message() << "write of " << std::hex << setUp[failing] << " fails");
        // The previous transfer left its status and bytes behind.
        ec.regs[0x0162] = 0x80;
        ec.regs[0x0400] = 0x53;
        ec.log.clear();
        trace.Clear();
        const uint16_t address = setUp[failing];
        ec.failWhen = [address](const EcAccess& a) { return a.write && a.address == address; };
        uint8_t data[2] = {0x10, 0x20};
        uint8_t buffer[1] = {0xEE};
        EXPECT_EQ(EApiI2CWriteReadImplEC(0, 0xA0, data, 3, buffer, 2), EAPI_STATUS_ERROR);
        // The writes before the failing one, plus the failing one itself.
        EXPECT_EQ(ec.log.size(), failing + 1);  // nothing after the failed write
        EXPECT_EQ(ec.log.back().address, address);
        EXPECT_EQ(buffer[0], 0xEE);
        EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"Transfer Not Started\n"});
    }
    // Across all six cases, including the failed write of 0x0160, the firmware never saw a start.
    EXPECT_EQ(firmware.starts, 0);
}

TEST_F(I2cEcTest, FailedPollsAreIgnoredTheStatusDecides) {
    InitMaxBlockLength(32);
    // Every poll fails: all 40 go out, 50 ms apart, then the status is read anyway.
    ec.failWhen = [](const EcAccess& a) { return !a.write && a.address == 0x0160; };
    firmware.status = 0x08;
    uint8_t data[1] = {0x10};
    EXPECT_EQ(EApiI2CWriteReadImplEC(0, 0xA0, data, 2, nullptr, 0), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>(40, 50));
    // 40 sleeps of 50 ms each.
    EXPECT_EQ(clock.now, 2000u);
    EXPECT_EQ(ec.log.back(), R(0x0162, 0x08));
}

TEST_F(I2cEcTest, WithoutTheEcDeviceEveryTransferIsAnError) {
    InitMaxBlockLength(32);
    Velmar().lib.ecHandle = win::kInvalidHandle;
    const int before = ec.requests;
    EXPECT_EQ(EApiI2CWriteReadImplEC(0, 0xA0, nullptr, 1, nullptr, 0), EAPI_STATUS_ERROR);
    EXPECT_EQ(ec.requests, before);
}

TEST_F(I2cEcTest, AFailedDataReadKeepsTheStagingByteOfTheLastTransfer) {
    InitMaxBlockLength(32);
    firmware.status = 0x80;
    firmware.reply = {0x01, 0x02, 0x03};
    uint8_t buffer[3] = {};
    ASSERT_EQ(EApiI2CWriteReadImplEC(0, 0xA0, nullptr, 1, buffer, 4), EAPI_STATUS_SUCCESS);

    firmware.reply = {0x09, 0x09, 0x09};
    ec.failWhen = [](const EcAccess& a) { return !a.write && a.address == 0x0401; };
    // The second transfer still succeeds although the read of 0x0401 failed.
    ASSERT_EQ(EApiI2CWriteReadImplEC(0, 0xA0, nullptr, 1, buffer, 4), EAPI_STATUS_SUCCESS);
    // The failed slot holds 0x02 from the first transfer, while the other slots have the new
    // bytes.
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 3), (std::vector<uint8_t>{0x09, 0x02, 0x09}));
}

TEST_F(I2cEcTest, LimitsAndTenBitAddressesAreRefusedBeforeAnyAccess) {
    struct Case {
        const char* name;
        uint8_t addr;
        uint32_t writeBCnt;
        uint32_t readBCnt;
        uint32_t expected;
        const char* message;  // of the refusal; nullptr when the transfer goes out
    };
    // With a length of 32, counts up to 33 pass. The write count is checked before the read count,
    // and both before the address. First bytes 0xF0..0xF7 are refused as 10-bit addresses, while
    // 0xEE and 0xF8 go out.
    const Case cases[] = {
        {"both at the limit", 0xA0, 33, 33, EAPI_STATUS_SUCCESS, nullptr},
        {"write too long", 0xA0, 34, 0, EAPI_STATUS_INVALID_BLOCK_LENGTH,
         "WriteBCnt>(pMaxBlkLen+1)\n"},
        {"read too long", 0xA0, 1, 34, EAPI_STATUS_INVALID_BLOCK_LENGTH,
         "ReadBCnt>(pMaxBlkLen+1)\n"},
        {"both too long: the write wins", 0xA0, 34, 34, EAPI_STATUS_INVALID_BLOCK_LENGTH,
         "WriteBCnt>(pMaxBlkLen+1)\n"},
        {"huge write count", 0xA0, 0xFFFFFFFF, 0, EAPI_STATUS_INVALID_BLOCK_LENGTH,
         "WriteBCnt>(pMaxBlkLen+1)\n"},
        {"10-bit first byte 0xF2", 0xF2, 1, 0, EAPI_STATUS_UNSUPPORTED, "Not support 10-bit\n"},
        {"10-bit first byte 0xF0", 0xF0, 1, 0, EAPI_STATUS_UNSUPPORTED, "Not support 10-bit\n"},
        {"10-bit first byte 0xF7", 0xF7, 1, 0, EAPI_STATUS_UNSUPPORTED, "Not support 10-bit\n"},
        {"length is checked before the address", 0xF2, 34, 0, EAPI_STATUS_INVALID_BLOCK_LENGTH,
         "WriteBCnt>(pMaxBlkLen+1)\n"},
        {"0xEE is a 7-bit address", 0xEE, 1, 0, EAPI_STATUS_SUCCESS, nullptr},
        {"0xF8 is a 7-bit address", 0xF8, 1, 0, EAPI_STATUS_SUCCESS, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitMaxBlockLength(32);
        trace.Clear();
        firmware.status = 0x80;
        // 33 bytes, enough for the largest count that is accepted.
        std::vector<uint8_t> writeData(33, 0x5A);
        std::vector<uint8_t> readBuffer(33, 0);
        EXPECT_EQ(EApiI2CWriteReadImplEC(0, c.addr, writeData.data(), c.writeBCnt,
                                         readBuffer.data(), c.readBCnt),
                  c.expected);
        if (c.message != nullptr) {
            EXPECT_TRUE(ec.log.empty());
            ASSERT_EQ(trace.reports().size(), 1u);
            EXPECT_EQ(trace.reports()[0].level, 'E');
            EXPECT_EQ(trace.reports()[0].message, c.message);
        } else {
            ASSERT_GE(ec.log.size(), 3u);
            EXPECT_EQ(ec.log[0], W(0x0161, c.addr));
            // For example, the case with both counts at 33 writes 32 to both count registers.
            EXPECT_EQ(ec.log[1], W(0x0164, static_cast<uint8_t>(c.writeBCnt - 1)));
            EXPECT_EQ(ec.log[2], W(0x0165, static_cast<uint8_t>(c.readBCnt ? c.readBCnt - 1 : 0)));
        }
    }
}

// The EC reports its maximum block length in one byte; a larger value in the state must not
// let a transfer run past the EC's 256-byte buffer.
TEST_F(I2cEcTest, CountsNeverExceedTheEcBuffer) {
    // Far beyond what one count byte can hold.
    Velmar().i2cEc.maxBlockLength = 5000;
    std::vector<uint8_t> data(300, 0x33);
    EXPECT_EQ(EApiI2CWriteReadImplEC(0, 0xA0, data.data(), 257, nullptr, 0),
              EAPI_STATUS_INVALID_BLOCK_LENGTH);
    EXPECT_EQ(EApiI2CWriteReadImplEC(0, 0xA0, nullptr, 1, data.data(), 258),
              EAPI_STATUS_INVALID_BLOCK_LENGTH);
    // Neither oversized count produced any access.
    EXPECT_TRUE(ec.log.empty());

    firmware.status = 0x08;
    EXPECT_EQ(EApiI2CWriteReadImplEC(0, 0xA0, data.data(), 256, nullptr, 0), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(ec.log[1], W(0x0164, 255));
    // Writes 0..2 set the address and the counts. Data byte 254 lands at 0x0400 + 254 = 0x04FE.
    EXPECT_EQ(ec.Writes()[3 + 254].address, 0x04FE);
}

}  // namespace
