// One-byte EC register access through the Helvac device: the request bytes, the guards and
// the retry loop, against the fake device.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lib/helvacclient.h"
#include "lib/velmarstate.h"
#include "platform/services.h"
#include "tests/support/fake_ec_device.h"
#include "tests/support/fakes.h"

namespace {

using testing_support::EcAccess;
using testing_support::FakeEcDevice;

// Each test starts with the library state reset, the fixture's fake EC installed as the platform
// device and the last error set to 0, so any error a test checks was set by the call under test.
class EcRegAccessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VelmarResetState();
        platform::Services().device = &ec;
        platform::SetLastError(0);
    }

    testing_support::ScopedServices scoped;
    // Declared after scoped, so it is destroyed before scoped.
    FakeEcDevice ec;
};

TEST_F(EcRegAccessTest, ReadSendsTheAddressAndReturnsTheRegister) {
    ec.regs[0x0163] = 0x20;
    EcRegRequest request;
    EcRegSetAddress(&request, 0x0163);
    // 0x77 differs from the preset 0x20, so a read that returned success without storing the
    // register would still fail the data check.
    request.data = 0x77;
    // A nonzero return means success. The log must then hold exactly one entry, a read (write flag
    // false) of 0x0163 that yielded 0x20.
    EXPECT_NE(EcRegRead(FakeEcDevice::kEcHandle, &request), 0u);
    EXPECT_EQ(request.addressHigh, 0x01);
    EXPECT_EQ(request.addressLow, 0x63);
    EXPECT_EQ(request.data, 0x20);
    EXPECT_EQ(ec.log, (std::vector<EcAccess>{{false, 0x0163, 0x20}}));
}

TEST_F(EcRegAccessTest, WriteSendsAllThreeBytesAndKeepsTheRecord) {
    EcRegRequest request;
    EcRegSetAddress(&request, 0x0041);
    request.data = 11;
    EXPECT_NE(EcRegWrite(FakeEcDevice::kEcHandle, &request), 0u);
    // The write is logged as write flag true, address 0x0041, value 11. The record's three bytes
    // are checked afterwards to show the call leaves them as sent.
    EXPECT_EQ(ec.log, (std::vector<EcAccess>{{true, 0x0041, 11}}));
    EXPECT_EQ(request.addressHigh, 0x00);
    EXPECT_EQ(request.addressLow, 0x41);
    EXPECT_EQ(request.data, 11);
}

TEST_F(EcRegAccessTest, FailedReadLeavesTheRecordAsItWas) {
    ec.regs[0x0150] = 0x3C;
    // Every access fails, whatever its address or direction.
    ec.failWhen = [](const EcAccess&) { return true; };
    EcRegRequest request;
    EcRegSetAddress(&request, 0x0150);
    request.data = 0xA5;
    EXPECT_EQ(EcRegRead(FakeEcDevice::kEcHandle, &request), 0u);
    EXPECT_EQ(request.addressHigh, 0x01);
    EXPECT_EQ(request.addressLow, 0x50);
    // Still the 0xA5 stored before the call: a failed read copies nothing back into the record.
    EXPECT_EQ(request.data, 0xA5);
    EXPECT_EQ(platform::GetLastError(), win::kErrorGenFailure);  // the device's own error
    // One request only: the plain read makes a single attempt.
    EXPECT_EQ(ec.requests, 1);
}

TEST_F(EcRegAccessTest, FailedWriteReportsFailure) {
    // Only writes fail, so the failure seen here comes from the write itself.
    ec.failWhen = [](const EcAccess& a) { return a.write; };
    EcRegRequest request;
    EcRegSetAddress(&request, 0x0040);
    request.data = 1;
    EXPECT_EQ(EcRegWrite(FakeEcDevice::kEcHandle, &request), 0u);
    EXPECT_EQ(ec.requests, 1);
}

// The guards fire before any request, in order: handle first, then the record.
TEST_F(EcRegAccessTest, GuardsSendNothing) {
    struct Case {
        const char* name;
        win::Handle handle;
        bool nullRecord;
        uint32_t error;
    };
    const Case cases[] = {
        {"no device", win::kInvalidHandle, false, win::kErrorInvalidHandle},
        {"no device and no record", win::kInvalidHandle, true, win::kErrorInvalidHandle},
        {"no record", FakeEcDevice::kEcHandle, true, win::kErrorInvalidUserBuffer},
    };
    // Each case runs all three entry points. The last error is cleared before each call, so a call
    // that set no error shows 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EcRegRequest request;
        request.data = 9;
        // The record is either null or a stack record whose data stays at 9 if nothing touches it.
        EcRegRequest* record = c.nullRecord ? nullptr : &request;

        platform::SetLastError(0);
        EXPECT_EQ(EcRegRead(c.handle, record), 0u);
        EXPECT_EQ(platform::GetLastError(), c.error);

        platform::SetLastError(0);
        EXPECT_EQ(EcRegWrite(c.handle, record), 0u);
        EXPECT_EQ(platform::GetLastError(), c.error);

        platform::SetLastError(0);
        // Five attempts are allowed, yet the guards still stop the retry before its first request.
        EXPECT_EQ(EcRegReadRetry(c.handle, record, 5), 0u);
        EXPECT_EQ(platform::GetLastError(), c.error);

        EXPECT_EQ(request.data, 9);
    }
    // Checked once after the loop: no case, and no call in any case, reached the device.
    EXPECT_EQ(ec.requests, 0);
}

TEST_F(EcRegAccessTest, ReadRetryStopsAtFirstSuccessOrAfterTheAttempts) {
    struct Case {
        uint32_t attempts;
        int failures;  // how many reads fail before one succeeds
        bool ok;
        int requests;
    };
    const Case cases[] = {
        {5, 2, true, 3},     // two failures, then the value
        {5, 100, false, 5},  // gives up after the fifth attempt
        {5, 0, true, 1},    {1, 100, false, 1}, {0, 100, false, 1},  // 0 still means one attempt
        {0, 0, true, 1},    {2, 1, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "attempts " << c.attempts << " failures " << c.failures);
        // A new device per case starts its request count at zero and carries no failures over from
        // the previous case.
        FakeEcDevice fresh;
        fresh.regs[0x0163] = 0x20;
        int failuresLeft = c.failures;
        // Counts down on every access. With failures 2 the checks are 2>0 (fail), 1>0 (fail), then
        // 0>0 is false, so the third read succeeds after 3 requests.
        fresh.failWhen = [&failuresLeft](const EcAccess&) { return failuresLeft-- > 0; };
        // Only this device is used from here on, so the fixture's ec sees none of these requests.
        platform::Services().device = &fresh;

        EcRegRequest request;
        EcRegSetAddress(&request, 0x0163);
        request.data = 0;
        EXPECT_EQ(EcRegReadRetry(FakeEcDevice::kEcHandle, &request, c.attempts) != 0, c.ok);
        EXPECT_EQ(fresh.requests, c.requests);
        // A read that never succeeded leaves data at the 0 stored before the call.
        EXPECT_EQ(request.data, c.ok ? 0x20 : 0x00);
    }
}

}  // namespace
