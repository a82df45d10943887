// The I2C front end: the API's address and command encodings turned into the address byte
// and prefix, the argument checks before any device access, the read cut to the caller's
// buffer, the working buffer of a write, and what reaches the EC's I2C mailbox.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/EApi.h"
#include "lib/eapiapi.h"
#include "lib/velmarstate.h"
#include "tests/support/i2c_front_end_fixture.h"

namespace {

using testing_support::EcTransfer;

// Short alias for the invalid-parameter status, so each row of the check table below stays
// readable.
constexpr EApiStatus_t IP = EAPI_STATUS_INVALID_PARAMETER;

class I2cFrontEndTest : public testing_support::I2cFrontEndFixture {};

// This test needs no fixture because I2cBuildPrefix only computes and touches no device. For a
// 10-bit address such as 0xF250, the high byte 0xF2 becomes the address and the low byte 0x50
// leads the prefix, ahead of any command bytes. 0xF850 lies outside that form, so its low byte
// 0x50 is the address. An extended command such as 0x80001234 adds two bytes, high byte first
// (0x12 then 0x34).
TEST(I2cPrefixTest, AddressAndCommandEncodings) {
    struct Case {
        uint32_t addr;
        uint32_t cmd;
        uint8_t address;
        std::vector<uint8_t> prefix;
    };
    const Case cases[] = {
        {0xD0, EAPI_I2C_NO_CMD, 0xD0, {}},
        {0xD0, 0x05, 0xD0, {0x05}},
        {0xD0, 0x000012FF, 0xD0, {0xFF}},  // a standard command is one byte
        {0xD0, 0xC0000005, 0xD0, {0x05}},  // the unassigned type counts as standard
        {0xA0, 0x80001234, 0xA0, {0x12, 0x34}},
        {0xF250, EAPI_I2C_NO_CMD, 0xF2, {0x50}},  // 10-bit address 0x150
        {0xF250, 0x80001234, 0xF2, {0x50, 0x12, 0x34}},
        {0xF7FF, 0x10, 0xF7, {0xFF, 0x10}},  // 10-bit address 0x3FF
        {0xF850, 0x10, 0x50, {0x10}},        // not the 10-bit form
        {0x1A0, EAPI_I2C_NO_CMD, 0xA0, {}},  // only the low byte of a 7-bit form counts
    };
    // Each row runs on its own, so a failing row does not hide the rows after it.
    for (const Case& c : cases) {
        // Both inputs are printed in hex so a failure names the row that broke.
        SCOPED_TRACE(testing::Message() << std::hex << c.addr << " " << c.cmd);
        const I2cPrefix prefix = I2cBuildPrefix(c.addr, c.cmd);
        EXPECT_EQ(prefix.address, c.address);
        // Only the first length bytes of prefix.bytes are compared, so any bytes left past length
        // do not matter.
        EXPECT_EQ(std::vector<uint8_t>(prefix.bytes, prefix.bytes + prefix.length), c.prefix);
    }
}

// Each call must fail with its status and log an 'E' trace with that status and message. The
// bad-id rows (buses 3, 7 and 9) show that pointer and count checks run before the bus id is
// judged. The "raw write buffer first" row shows that the write buffer is checked before the read
// buffer. A write count of 1 with no buffer passes the check, so that count holds no data bytes.
TEST_F(I2cFrontEndTest, FailingChecksComeBeforeAnyDeviceAccess) {
    struct Case {
        const char* what;
        EApiStatus_t (*call)();
        EApiStatus_t status;
        const char* message;
    };
    // The buffer is static so the captureless lambdas below can use it; only captureless lambdas
    // convert to the plain function pointer in Case::call.
    static uint8_t buffer[8];
    const Case cases[] = {
        {"bus cap", [] { return EApiI2CGetBusCap(0, nullptr); }, IP, "(pMaxBlkLen==NULL)"},
        {"bus cap, bad id", [] { return EApiI2CGetBusCap(3, nullptr); }, IP, "(pMaxBlkLen==NULL)"},
        {"raw write buffer",
         [] { return EApiI2CWriteReadRaw(0, kDevice, nullptr, 2, buffer, 4, 0); }, IP,
         "pWBuffer is NULL"},
        {"raw write buffer first",
         [] { return EApiI2CWriteReadRaw(0, kDevice, nullptr, 2, nullptr, 0, 2); }, IP,
         "pWBuffer is NULL"},
        {"raw read buffer",
         [] { return EApiI2CWriteReadRaw(0, kDevice, nullptr, 1, nullptr, 4, 2); }, IP,
         "pRBuffer is NULL"},
        {"raw read length",
         [] { return EApiI2CWriteReadRaw(0, kDevice, nullptr, 1, buffer, 0, 2); }, IP,
         "RBufLen is ZERO"},
        {"raw nothing", [] { return EApiI2CWriteReadRaw(0, kDevice, nullptr, 0, nullptr, 0, 0); },
         IP, "NO READ NO WRITE"},
        {"raw nothing, bad id",
         [] { return EApiI2CWriteReadRaw(7, kDevice, nullptr, 0, nullptr, 0, 0); }, IP,
         "NO READ NO WRITE"},
        {"read buffer", [] { return EApiI2CReadTransfer(0, kDevice, 0x10, nullptr, 4, 4); }, IP,
         "(pBuffer==NULL)"},
        {"read length", [] { return EApiI2CReadTransfer(0, kDevice, 0x10, buffer, 0, 4); }, IP,
         "(BufLen==0)"},
        {"read count", [] { return EApiI2CReadTransfer(9, kDevice, 0x10, buffer, 4, 0); }, IP,
         "(ByteCnt==0)"},
        {"write buffer", [] { return EApiI2CWriteTransfer(0, kDevice, 0x10, nullptr, 2); }, IP,
         "(pBuffer==NULL)"},
        {"write count", [] { return EApiI2CWriteTransfer(9, kDevice, 0x10, buffer, 0); }, IP,
         "(ByteCnt==0)"},
        // Counts that would wrap the 32-bit write count are refused, not sent short.
        {"write count wraps",
         [] { return EApiI2CWriteTransfer(0, kDevice, 0x10, buffer, 0xFFFFFFFF); }, IP,
         "WriteBCnt Overflow"},
        {"write count wraps, no command",
         [] { return EApiI2CWriteTransfer(0, kDevice, EAPI_I2C_NO_CMD, buffer, 0xFFFFFFFF); }, IP,
         "WriteBCnt Overflow"},
        {"raw, other bus",
         [] { return EApiI2CWriteReadRaw(1, kDevice, nullptr, 1, nullptr, 0, 0); },
         EAPI_STATUS_UNSUPPORTED, "Unsupported I2C Bus"},
        {"read, other bus", [] { return EApiI2CReadTransfer(1, kDevice, 0x10, buffer, 4, 4); },
         EAPI_STATUS_UNSUPPORTED, "Unsupported I2C Bus"},
        {"write, other bus", [] { return EApiI2CWriteTransfer(2, kDevice, 0x10, buffer, 2); },
         EAPI_STATUS_UNSUPPORTED, "Unsupported I2C Bus"},
        {"probe, other bus", [] { return EApiI2CProbeDevice(2, kDevice); }, EAPI_STATUS_UNSUPPORTED,
         "Unsupported I2C Bus"},
    };
    // Each row calls its function once and checks both the returned status and the trace entry it
    // left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the trace before each call makes Last('E') refer to this call alone.
        trace.Clear();
        EXPECT_EQ(c.call(), c.status);
        EXPECT_EQ(trace.Last('E').status, c.status);
        // Each logged message ends in a newline, which is appended here to match.
        EXPECT_EQ(trace.Last('E').message, std::string(c.message) + "\n");
    }
    // This check runs once after every row, so it proves that no failing call of any row reached
    // the EC.
    EXPECT_TRUE(board.ec.log.empty());
}

TEST_F(I2cFrontEndTest, BusCapability) {
    // The value is seeded with 0xFFFF so that the unsupported bus visibly writes 0 into it.
    uint32_t length = 0xFFFF;
    EXPECT_EQ(EApiI2CGetBusCap(1, &length), EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(EApiI2CGetBusCap(EAPI_ID_I2C_EXTERNAL, &length), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(length, 255u);
}

// An EcTransfer lists the address, the write count, the read count and the bytes written. The
// command prefix is the whole write part, and ByteCnt is the read count. The fake returns bytes
// counting up from 0x60. For byteCnt 3, buffer[2] is therefore 0x62; for 128, the last byte is
// 0xDF.
TEST_F(I2cFrontEndTest, ReadTransfersBecomeOneRawTransfer) {
    struct Case {
        uint32_t cmd;
        uint32_t byteCnt;
        EcTransfer expect;
    };
    const Case cases[] = {
        {EAPI_I2C_NO_CMD, 128, {kDevice, 0, 128, {}}},
        {0x05, 2, {kDevice, 1, 2, {0x05}}},
        {0x80001234, 3, {kDevice, 2, 3, {0x12, 0x34}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        uint8_t buffer[128] = {};
        EXPECT_EQ(EApiI2CReadTransfer(0, kDevice, c.cmd, buffer, sizeof buffer, c.byteCnt),
                  EAPI_STATUS_SUCCESS);
        // Comparing against a one-element vector proves the read went out as a single transfer,
        // not as a write followed by a read.
        EXPECT_EQ(Transfers(), std::vector<EcTransfer>{c.expect});
        EXPECT_EQ(buffer[0], 0x60);
        EXPECT_EQ(buffer[c.byteCnt - 1], 0x60 + c.byteCnt - 1);
    }
}

// The write count is the prefix length plus the data count, and the read count is 0. Command 0x10
// gives 1 + 2 = 3 bytes, 0x80000102 gives 2 + 2 = 4, and no command gives 2. Each comparison sees
// only the transfer made by the call just before it.
TEST_F(I2cFrontEndTest, WriteTransfersPutThePrefixBeforeTheData) {
    uint8_t data[2] = {0xAB, 0xCD};
    EXPECT_EQ(EApiI2CWriteTransfer(0, kDevice, 0x10, data, 2), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(Transfers(), (std::vector<EcTransfer>{{kDevice, 3, 0, {0x10, 0xAB, 0xCD}}}));
    EXPECT_EQ(EApiI2CWriteTransfer(0, kDevice, 0x80000102, data, 2), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(Transfers(), (std::vector<EcTransfer>{{kDevice, 4, 0, {0x01, 0x02, 0xAB, 0xCD}}}));
    EXPECT_EQ(EApiI2CWriteTransfer(0, kDevice, EAPI_I2C_NO_CMD, data, 2), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(Transfers(), (std::vector<EcTransfer>{{kDevice, 2, 0, {0xAB, 0xCD}}}));
    EXPECT_EQ(data[0], 0xAB);  // the caller's bytes are only read
}

// The 10-bit form can be encoded (see I2cPrefixTest), but both the read and the probe refuse it
// before sending anything.
TEST_F(I2cFrontEndTest, TenBitAddressesEndAtTheEc) {
    uint8_t buffer[4] = {};
    EXPECT_EQ(EApiI2CReadTransfer(0, 0xF250, EAPI_I2C_NO_CMD, buffer, 4, 4),
              EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(trace.Last('E').message, "Not support 10-bit\n");
    EXPECT_EQ(EApiI2CProbeDevice(0, 0xF250), EAPI_STATUS_UNSUPPORTED);
    EXPECT_TRUE(Transfers().empty());
}

// A probe is a transfer with zero write and zero read bytes. In this fake the device answers at
// kDevice, while 0xD0 returns not-found; the status of each transfer is passed back to the caller.
TEST_F(I2cFrontEndTest, ProbeIsTheAddressAlone) {
    EXPECT_EQ(EApiI2CProbeDevice(0, kDevice), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(EApiI2CProbeDevice(0, 0xD0), EAPI_STATUS_NOT_FOUND);
    EXPECT_EQ(Transfers(), (std::vector<EcTransfer>{{kDevice, 0, 0, {}}, {0xD0, 0, 0, {}}}));
}

// A count of 1 carries the address byte only, so neither buffer is needed. The raw call with
// WriteBCnt 1 shows up as an EC write of 0 bytes.
TEST_F(I2cFrontEndTest, RawTransfersWithoutDataNeedNoBuffers) {
    EXPECT_EQ(EApiI2CWriteReadRaw(0, kDevice, nullptr, 1, nullptr, 0, 0), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(EApiI2CWriteReadRaw(0, kDevice, nullptr, 0, nullptr, 0, 1), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(Transfers().size(), 2u);
}

// ReadBCnt 10 exceeds RBufLen + 1 = 5, so the EC is asked for only RBufLen = 4 bytes, and the call
// returns MORE_DATA. Byte 3 holds the fourth fake byte, 0x63, and byte 4 keeps its 0xEE, showing
// nothing was written past the buffer.
TEST_F(I2cFrontEndTest, ReadIsCutToTheBuffer) {
    uint8_t buffer[8];
    // The 0xEE fill makes any byte the read did not write easy to see.
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    EXPECT_EQ(EApiI2CWriteReadRaw(0, kDevice, nullptr, 1, buffer, 4, 10), EAPI_STATUS_MORE_DATA);
    EXPECT_EQ(trace.Last('E').message, " pBuffer Overflow PreventedReadBCnt>RBufLen+1\n");
    EXPECT_EQ(Transfers(), (std::vector<EcTransfer>{{kDevice, 0, 4, {}}}));
    EXPECT_EQ(buffer[3], 0x63);
    EXPECT_EQ(buffer[4], 0xEE);

    // The EC's failure wins over the cut.
    EXPECT_EQ(EApiI2CWriteReadRaw(0, 0xD0, nullptr, 1, buffer, 4, 10), EAPI_STATUS_NOT_FOUND);
    // The read is still cut to 4 bytes, but the status returned is the EC's not-found.
    EXPECT_EQ(Transfers(), (std::vector<EcTransfer>{{0xD0, 0, 4, {}}}));
    // A bad bus is still refused after the cut was noted.
    trace.Clear();
    EXPECT_EQ(EApiI2CWriteReadRaw(1, kDevice, nullptr, 1, buffer, 4, 10), EAPI_STATUS_UNSUPPORTED);
    // The cut message appears even though bus 1 is refused, so the cut is worked out before the
    // bus check.
    EXPECT_TRUE(trace.HasMessage(" pBuffer Overflow PreventedReadBCnt>RBufLen+1\n"));

    // A read transfer of 2^32 - 1 bytes is cut the same way instead of wrapping to no read.
    EXPECT_EQ(EApiI2CReadTransfer(0, kDevice, EAPI_I2C_NO_CMD, buffer, 4, 0xFFFFFFFF),
              EAPI_STATUS_MORE_DATA);
    EXPECT_EQ(Transfers(), (std::vector<EcTransfer>{{kDevice, 0, 4, {}}}));
}

// In 32 bits, RBufLen + 1 = 0xFFFFFFFF + 1 would become 0, and ReadBCnt 5 > 0 would trigger a
// false cut. Instead, no cut is logged, and the EC reads 5 - 1 = 4 bytes.
TEST_F(I2cFrontEndTest, LargestBufferLengthDoesNotWrapTheLimit) {
    uint8_t buffer[8] = {};
    // The trace is cleared so the absence check below can only concern this call.
    trace.Clear();
    EXPECT_EQ(EApiI2CWriteReadRaw(0, kDevice, nullptr, 1, buffer, 0xFFFFFFFF, 5),
              EAPI_STATUS_SUCCESS);
    EXPECT_FALSE(trace.HasMessage(" pBuffer Overflow PreventedReadBCnt>RBufLen+1\n"));
    EXPECT_EQ(Transfers(), (std::vector<EcTransfer>{{kDevice, 0, 4, {}}}));
}

}  // namespace
