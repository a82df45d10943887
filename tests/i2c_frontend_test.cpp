// The I2C front end: the API's address and command encodings turned into the address byte
// and prefix, the argument checks before any device access, the read cut to the caller's
// buffer, the working buffer of a write, and what reaches the EC's I2C mailbox.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "include/EApi.h"
#include "lib/eapiapi.h"
#include "lib/velmarstate.h"
#include "tests/support/fake_platform.h"
#include "tests/support/trace_recorder.h"

namespace {

bool g_failArrayNew = false;

}  // namespace

// The working buffer comes from the nothrow array form; a test can make it fail.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (g_failArrayNew) {
        return nullptr;
    }
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using testing_support::EcAccess;
using testing_support::FakePlatform;
using testing_support::TraceRecorder;

constexpr EApiStatus_t IP = EAPI_STATUS_INVALID_PARAMETER;

// The EC's I2C mailbox registers.
constexpr uint16_t kCommand = 0x0160;
constexpr uint16_t kAddress = 0x0161;
constexpr uint16_t kStatus = 0x0162;
constexpr uint16_t kMaxBlock = 0x0163;
constexpr uint16_t kWriteCount = 0x0164;
constexpr uint16_t kReadCount = 0x0165;
constexpr uint16_t kData = 0x0400;

// One transfer as the EC's registers received it.
struct EcTransfer {
    uint8_t address = 0;
    uint8_t writeCount = 0;
    uint8_t readCount = 0;
    std::vector<uint8_t> data;
    bool operator==(const EcTransfer&) const = default;
};

void PrintTo(const EcTransfer& t, std::ostream* os) {
    *os << "addr " << int(t.address) << " w " << int(t.writeCount) << " r " << int(t.readCount)
        << " data";
    for (uint8_t b : t.data) {
        *os << " " << int(b);
    }
}

class I2cFrontEndTest : public ::testing::Test {
  protected:
    static constexpr uint8_t kDevice = 0xA0;  // the one device on the bus

    void SetUp() override {
        VelmarResetState();
        board.ec.regs[kMaxBlock] = 255;
        // The EC's I2C master: a start runs the transfer against the device at kDevice, which
        // answers its reads with 0x60, 0x61, ...
        board.ec.onWrite = [](uint16_t address, uint8_t value, std::map<uint16_t, uint8_t>& regs) {
            if (address != kCommand || value != 1) {
                return;
            }
            regs[kCommand] = 0;
            if (regs[kAddress] != kDevice) {
                regs[kStatus] = 0x04;
                return;
            }
            for (int i = 0; i < regs[kReadCount]; ++i) {
                regs[static_cast<uint16_t>(kData + i)] = static_cast<uint8_t>(0x60 + i);
            }
            regs[kStatus] = regs[kReadCount] > 0 ? 0x80 : 0x08;
        };
        ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
        board.ec.log.clear();
        trace.Clear();
    }
    void TearDown() override {
        g_failArrayNew = false;
        VelmarResetState();
    }

    // The transfers started since the last check, from the EC's register writes.
    std::vector<EcTransfer> Transfers() {
        std::vector<EcTransfer> transfers;
        EcTransfer current;
        for (const EcAccess& a : board.ec.Writes()) {
            if (a.address == kAddress) {
                current = EcTransfer{a.value, 0, 0, {}};
            } else if (a.address == kWriteCount) {
                current.writeCount = a.value;
            } else if (a.address == kReadCount) {
                current.readCount = a.value;
            } else if (a.address >= kData && a.address < kData + 256) {
                current.data.push_back(a.value);
            } else if (a.address == kCommand) {
                transfers.push_back(current);
            }
        }
        board.ec.log.clear();
        return transfers;
    }

    FakePlatform board;
    TraceRecorder trace;
};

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
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.addr << " " << c.cmd);
        const I2cPrefix prefix = I2cBuildPrefix(c.addr, c.cmd);
        EXPECT_EQ(prefix.address, c.address);
        EXPECT_EQ(std::vector<uint8_t>(prefix.bytes, prefix.bytes + prefix.length), c.prefix);
    }
}

TEST_F(I2cFrontEndTest, FailingChecksComeBeforeAnyDeviceAccess) {
    struct Case {
        const char* what;
        EApiStatus_t (*call)();
        EApiStatus_t status;
        const char* message;
    };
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        trace.Clear();
        EXPECT_EQ(c.call(), c.status);
        EXPECT_EQ(trace.Last('E').status, c.status);
        EXPECT_EQ(trace.Last('E').message, std::string(c.message) + "\n");
    }
    EXPECT_TRUE(board.ec.log.empty());
}

TEST_F(I2cFrontEndTest, BusCapability) {
    uint32_t length = 0xFFFF;
    EXPECT_EQ(EApiI2CGetBusCap(1, &length), EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(EApiI2CGetBusCap(EAPI_ID_I2C_EXTERNAL, &length), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(length, 255u);
}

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
        EXPECT_EQ(Transfers(), std::vector<EcTransfer>{c.expect});
        EXPECT_EQ(buffer[0], 0x60);
        EXPECT_EQ(buffer[c.byteCnt - 1], 0x60 + c.byteCnt - 1);
    }
}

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

TEST_F(I2cFrontEndTest, TenBitAddressesEndAtTheEc) {
    uint8_t buffer[4] = {};
    EXPECT_EQ(EApiI2CReadTransfer(0, 0xF250, EAPI_I2C_NO_CMD, buffer, 4, 4),
              EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(trace.Last('E').message, "Not support 10-bit\n");
    EXPECT_EQ(EApiI2CProbeDevice(0, 0xF250), EAPI_STATUS_UNSUPPORTED);
    EXPECT_TRUE(Transfers().empty());
}

TEST_F(I2cFrontEndTest, ProbeIsTheAddressAlone) {
    EXPECT_EQ(EApiI2CProbeDevice(0, kDevice), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(EApiI2CProbeDevice(0, 0xD0), EAPI_STATUS_NOT_FOUND);
    EXPECT_EQ(Transfers(), (std::vector<EcTransfer>{{kDevice, 0, 0, {}}, {0xD0, 0, 0, {}}}));
}

TEST_F(I2cFrontEndTest, RawTransfersWithoutDataNeedNoBuffers) {
    EXPECT_EQ(EApiI2CWriteReadRaw(0, kDevice, nullptr, 1, nullptr, 0, 0), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(EApiI2CWriteReadRaw(0, kDevice, nullptr, 0, nullptr, 0, 1), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(Transfers().size(), 2u);
}

TEST_F(I2cFrontEndTest, ReadIsCutToTheBuffer) {
    uint8_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    EXPECT_EQ(EApiI2CWriteReadRaw(0, kDevice, nullptr, 1, buffer, 4, 10), EAPI_STATUS_MORE_DATA);
    EXPECT_EQ(trace.Last('E').message, " pBuffer Overflow PreventedReadBCnt>RBufLen+1\n");
    EXPECT_EQ(Transfers(), (std::vector<EcTransfer>{{kDevice, 0, 4, {}}}));
    EXPECT_EQ(buffer[3], 0x63);
    EXPECT_EQ(buffer[4], 0xEE);

    // The EC's failure wins over the cut.
    EXPECT_EQ(EApiI2CWriteReadRaw(0, 0xD0, nullptr, 1, buffer, 4, 10), EAPI_STATUS_NOT_FOUND);
    EXPECT_EQ(Transfers(), (std::vector<EcTransfer>{{0xD0, 0, 4, {}}}));
    // A bad bus is still refused after the cut was noted.
    trace.Clear();
    EXPECT_EQ(EApiI2CWriteReadRaw(1, kDevice, nullptr, 1, buffer, 4, 10), EAPI_STATUS_UNSUPPORTED);
    EXPECT_TRUE(trace.HasMessage(" pBuffer Overflow PreventedReadBCnt>RBufLen+1\n"));

    // A read transfer of 2^32 - 1 bytes is cut the same way instead of wrapping to no read.
    EXPECT_EQ(EApiI2CReadTransfer(0, kDevice, EAPI_I2C_NO_CMD, buffer, 4, 0xFFFFFFFF),
              EAPI_STATUS_MORE_DATA);
    EXPECT_EQ(Transfers(), (std::vector<EcTransfer>{{kDevice, 0, 4, {}}}));
}

TEST_F(I2cFrontEndTest, LargestBufferLengthDoesNotWrapTheLimit) {
    uint8_t buffer[8] = {};
    trace.Clear();
    EXPECT_EQ(EApiI2CWriteReadRaw(0, kDevice, nullptr, 1, buffer, 0xFFFFFFFF, 5),
              EAPI_STATUS_SUCCESS);
    EXPECT_FALSE(trace.HasMessage(" pBuffer Overflow PreventedReadBCnt>RBufLen+1\n"));
    EXPECT_EQ(Transfers(), (std::vector<EcTransfer>{{kDevice, 0, 4, {}}}));
}

// A write the bus refuses anyway is refused before a working buffer is asked for and the
// caller's bytes are copied into it: the length it claims may be more than its buffer holds.
TEST_F(I2cFrontEndTest, OverLongWriteIsRefusedBeforeTheCallersBytesAreRead) {
    uint8_t data[4] = {};
    g_failArrayNew = true;  // an allocation would show as EAPI_STATUS_ALLOC_ERROR
    // With one command byte and the address byte, 255 data bytes exceed the limit of 256.
    for (uint32_t claimed : {255u, 4096u, 0x7FFFFFFFu, 0xFFFFFFF0u}) {
        SCOPED_TRACE(claimed);
        trace.Clear();
        EXPECT_EQ(EApiI2CWriteTransfer(0, kDevice, 0x10, data, claimed),
                  EAPI_STATUS_INVALID_BLOCK_LENGTH);
        EXPECT_EQ(trace.Last('E').message, "WriteBCnt>(pMaxBlkLen+1)\n");
        EXPECT_EQ(EApiI2CWriteTransfer(2, kDevice, 0x80001234, data, claimed),
                  EAPI_STATUS_UNSUPPORTED);
    }
    g_failArrayNew = false;
    EXPECT_TRUE(board.ec.log.empty());
}

TEST_F(I2cFrontEndTest, NoWorkingBufferNoTransfer) {
    uint8_t data[2] = {1, 2};
    g_failArrayNew = true;
    for (uint32_t cmd : {0x10u, EAPI_I2C_NO_CMD}) {
        trace.Clear();
        // The buffer is asked for before the bus is looked at.
        EXPECT_EQ(EApiI2CWriteTransfer(1, kDevice, cmd, data, 2), EAPI_STATUS_ALLOC_ERROR);
        EXPECT_EQ(trace.Last('E').message, "Error Allocating Memory\n");
    }
    g_failArrayNew = false;
    EXPECT_TRUE(Transfers().empty());
}

}  // namespace
