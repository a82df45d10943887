// The TOLMAR client's wrappers: which control code each sends with which bytes, what the
// caller gets back, and the guards that send nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "drivers/sarnok/tolmar_ioctl.h"
#include "lib/tolmarclient.h"
#include "tests/support/tolmar_family_fixture.h"

namespace {

using testing_support::TolmarFamilyTest;
using testing_support::TolmarRequest;

// board.tolmar and handle come from TolmarFamilyTest; board.tolmar.log lists the requests each
// wrapper sent.
class TolmarClientTest : public TolmarFamilyTest {};

TEST_F(TolmarClientTest, EachWrapperSendsItsCodeAndBytes) {
    // The output word expected at the end, 0x000D, rests on this configuration.
    board.tolmar.dioConfig = 0x0408;
    struct Case {
        const char* name;
        std::function<uint32_t(win::Handle)> call;
        TolmarRequest sent;
    };
    // Multi-byte values go out low byte first: timeout 0x1234 is sent as 0x34 0x12, then the unit
    // byte and a zero. Enable picks its code by zero versus nonzero alone: 1 and 0x80000000 send
    // the same bare code, 0 another one.
    const Case cases[] = {
        {"set timeout 30 s",
         [](win::Handle h) { return TolmarWdtSetTimeout(h, 30, 1); },
         {0x8820A040u, {0x1E, 0x00, 0x01, 0x00}}},
        {"set timeout 0x1234 min",
         [](win::Handle h) { return TolmarWdtSetTimeout(h, 0x1234, 2); },
         {0x8820A040u, {0x34, 0x12, 0x02, 0x00}}},
        {"enable 1", [](win::Handle h) { return TolmarWdtEnable(h, 1); }, {0x8820A044u, {}}},
        {"enable 0x80000000",
         [](win::Handle h) { return TolmarWdtEnable(h, 0x80000000u); },
         {0x8820A044u, {}}},
        {"enable 0", [](win::Handle h) { return TolmarWdtEnable(h, 0); }, {0x8820A048u, {}}},
        {"trigger", [](win::Handle h) { return TolmarWdtTrigger(h); }, {0x8820A04Cu, {}}},
        {"write outputs",
         [](win::Handle h) { return TolmarDioWriteOutputs(h, 0xA50D); },
         {0x8820202Cu, {0x0D, 0xA5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.tolmar.log.clear();
        // Each wrapper returns nonzero on success, and the log must hold exactly the case's one
        // request.
        EXPECT_NE(c.call(handle), 0u);
        EXPECT_EQ(board.tolmar.log, std::vector<TolmarRequest>{c.sent});
    }
    // 0xA50D was written and four outputs are kept: 0xA50D & 0xF = 0x000D.
    EXPECT_EQ(board.tolmar.outputs, 0x000Du);  // the driver keeps the four outputs only
}

TEST_F(TolmarClientTest, ReadersReturnTheDriversWords) {
    board.tolmar.dioConfig = 0x0408;
    board.tolmar.inputs = 0x00C3;
    board.tolmar.outputs = 0x0005;
    struct Case {
        uint32_t (*read)(win::Handle, sarnok::TolmarDioWord*);
        uint32_t code;
        uint16_t value;
    };
    for (const Case& c : {Case{TolmarDioGetConfig, 0x88202024u, 0x0408},
                          Case{TolmarDioReadInputs, 0x88202028u, 0x00C3},
                          Case{TolmarDioReadOutputs, 0x88202030u, 0x0005}}) {
        SCOPED_TRACE(c.code);
        board.tolmar.log.clear();
        // 0xFFFF differs from every expected word, so a reader that left the word unwritten would
        // fail the next check.
        sarnok::TolmarDioWord word = 0xFFFF;
        EXPECT_NE(c.read(handle, &word), 0u);
        EXPECT_EQ(word, c.value);
        EXPECT_EQ(board.tolmar.Codes(), std::vector<uint32_t>{c.code});

        // The guards, in order: the handle, then the result pointer; neither sends anything.
        platform::SetLastError(0);
        // With both arguments bad the handle error is reported, which shows the handle is checked
        // first.
        EXPECT_EQ(c.read(win::kInvalidHandle, nullptr), 0u);
        EXPECT_EQ(platform::GetLastError(), win::kErrorInvalidHandle);
        EXPECT_EQ(c.read(handle, nullptr), 0u);
        EXPECT_EQ(platform::GetLastError(), win::kErrorInvalidUserBuffer);
        // Only the successful read reached the driver.
        EXPECT_EQ(board.tolmar.log.size(), 1u);
    }
}

TEST_F(TolmarClientTest, NoDeviceSendsNothingAndDriverFailuresPassThrough) {
    platform::SetLastError(0);
    EXPECT_EQ(TolmarWdtSetTimeout(win::kInvalidHandle, 30, 1), 0u);
    EXPECT_EQ(platform::GetLastError(), win::kErrorInvalidHandle);
    EXPECT_EQ(TolmarWdtEnable(win::kInvalidHandle, 1), 0u);
    EXPECT_EQ(TolmarWdtTrigger(win::kInvalidHandle), 0u);
    EXPECT_EQ(TolmarDioWriteOutputs(win::kInvalidHandle, 1), 0u);
    EXPECT_EQ(platform::GetLastError(), win::kErrorInvalidHandle);
    // None of the four calls reached the driver.
    EXPECT_TRUE(board.tolmar.log.empty());

    // An unbound family and a failed hardware sequence come back as the platform reports them.
    board.tolmar.wdtBound = false;
    EXPECT_EQ(TolmarWdtEnable(handle, 1), 0u);
    EXPECT_EQ(platform::GetLastError(), win::kErrorNotSupported);
    // The fake fails only this code, and the failure reaches the caller as the general-failure
    // error.
    board.tolmar.failCodes = {sarnok::IOCTL_TOLMAR_DIO_READ_INPUTS};
    sarnok::TolmarDioWord word = 0;
    EXPECT_EQ(TolmarDioReadInputs(handle, &word), 0u);
    EXPECT_EQ(platform::GetLastError(), win::kErrorGenFailure);
}

}  // namespace
