// The I2C front end without a working buffer: the nothrow array form of operator new is
// replaced here, in a program of its own, so that no other test runs with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "include/EApi.h"
#include "tests/support/i2c_front_end_fixture.h"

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

class I2cFrontEndTest : public testing_support::I2cFrontEndFixture {
  protected:
    void TearDown() override {
        g_failArrayNew = false;
        I2cFrontEndFixture::TearDown();
    }
};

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
