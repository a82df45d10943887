/*
 * Tests platform::DeviceControl, which hands a control request with the caller's handle access and
 * control code to a kernel::DriverCore and copies the driver's answer back into the caller's
 * output buffer. PatternCore plays the driver: it records the lengths it was given and floods the
 * buffer, so the tests can see whether anything beyond the caller's capacity comes back. The tests
 * also check that failing NTSTATUS values become Win32 error codes with nothing handed back, and
 * that a code needing write access depends on the handle's access.
 */
#include "platform/device_boundary.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A core that answers every control request with a fixed status and byte count, writing
// a pattern over the whole system buffer.
class PatternCore : public kernel::DriverCore {
  public:
    win::NtStatus status = win::kStatusSuccess;
    uint32_t information = 0;
    uint32_t seenInput = 0;
    uint32_t seenOutput = 0;
    // Fills max(inputLength, outputLength) bytes with 0xAB, so every byte the boundary copies back
    // is visible as 0xAB and every untouched caller byte keeps its old value.
    win::NtStatus Dispatch(kernel::Request& r) override {
        seenInput = r.inputLength;
        seenOutput = r.outputLength;
        std::memset(r.buffer, 0xAB, std::max(r.inputLength, r.outputLength));
        r.information = information;
        r.status = status;
        return status;
    }
};

TEST(DeviceBoundary, CopiesBackAtMostTheCallersOutputCapacity) {
    PatternCore core;
    // The driver claims 3 bytes while the caller offers only 1, so the returned count must be
    // capped at 1.
    core.information = 3;
    uint8_t in[3] = {1, 2, 3};
    uint8_t out[4] = {0, 0, 0, 0};
    uint32_t returned = 99, error = 99;
    ASSERT_TRUE(platform::DeviceControl(core, win::kGenericRead | win::kGenericWrite, 0x88242008,
                                        in, 3, out, 1, &returned, &error));
    EXPECT_EQ(returned, 1u);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0);  // never past the capacity the caller gave
    EXPECT_EQ(error, win::kErrorSuccess);
}

TEST(DeviceBoundary, MapsDriverStatusesToWin32Errors) {
    struct Case {
        win::NtStatus status;
        uint32_t error;
    };
    // The expected errors are the standard Win32 codes for invalid parameter, not supported,
    // general failure and access denied.
    const Case cases[] = {{win::kStatusInvalidParameter, 87},
                          {win::kStatusNotSupported, 50},
                          {win::kStatusUnsuccessful, 31},
                          {win::kStatusAccessDenied, 5}};
    for (const Case& c : cases) {
        PatternCore core;
        core.status = c.status;
        uint8_t out[3] = {7, 7, 7};
        uint32_t returned = 99, error = 0;
        EXPECT_FALSE(platform::DeviceControl(core, win::kGenericRead, 0x88242004, nullptr, 0, out,
                                             3, &returned, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(returned, 0u);
        EXPECT_EQ(out[0], 7);  // a failed request hands nothing back
    }
}

TEST(DeviceBoundary, RefusesWriteCodeOnReadOnlyHandle) {
    PatternCore core;
    // The access bits of this code demand write access, so a handle opened with read access alone
    // must get access denied.
    const uint32_t writeCode =
        win::CtlCode(0x8000, 0x900, win::kMethodBuffered, win::kFileWriteAccess);
    uint32_t returned = 0, error = 0;
    EXPECT_FALSE(platform::DeviceControl(core, win::kGenericRead, writeCode, nullptr, 0, nullptr, 0,
                                         &returned, &error));
    EXPECT_EQ(error, win::kErrorAccessDenied);
    EXPECT_EQ(core.seenInput, 0u);
    // The same code passes once the handle also has write access.
    EXPECT_TRUE(platform::DeviceControl(core, win::kGenericRead | win::kGenericWrite, writeCode,
                                        nullptr, 0, nullptr, 0, &returned, &error));
}

}  // namespace
