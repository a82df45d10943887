// What every driver core of the tree shares: one device per driver, whose requests are each
// served whole under the device's request lock, and whose control codes are checked against
// a table of minimum buffer lengths before the driver sees them. A driver supplies its table
// and its own requests; the frame does the rest, on any kernel host.
#pragma once

#include <cstdint>

#include "platform/kernel.h"

namespace drivers {

using kernel::NtStatus;

// One control code the device serves: the input and output lengths it needs at least, and a
// group of the driver's own (which part of the device serves it).
struct ControlRule {
    uint32_t code;
    uint32_t minInput;
    uint32_t minOutput;
    uint8_t group;
};

// The rule of a code; null for a code the table does not know.
const ControlRule* FindControlRule(const ControlRule* rules, uint32_t count, uint32_t code);

// Whether the request carries the lengths its rule needs (and a buffer, when it needs any).
bool MeetsControlRule(const ControlRule& rule, const kernel::Request& request);

class DeviceFrame : public kernel::DriverCore {
  public:
    // `rules` is a table of the driver's, alive as long as the device.
    DeviceFrame(kernel::RequestLock& lock, const ControlRule* rules, uint32_t ruleCount);

    // Create and close succeed. A control code is looked up (STATUS_INVALID_PARAMETER when
    // unknown), offered to Admit, checked against its lengths (STATUS_INVALID_PARAMETER) and
    // served by Control. The information count starts at 0.
    NtStatus Dispatch(kernel::Request& request) final;

  protected:
    // A refusal that comes before the lengths are looked at (a part of the device that is
    // not there); success to go on.
    virtual NtStatus Admit(const ControlRule& rule, const kernel::Request& request);
    // Serves a request whose lengths its rule allows; sets the information count.
    virtual NtStatus Control(const ControlRule& rule, kernel::Request& request) = 0;

  private:
    NtStatus DeviceControl(kernel::Request& request);

    kernel::RequestLock& lock_;
    const ControlRule* rules_;
    uint32_t ruleCount_;
};

// The one device of a loaded driver: its kernel names and the device while it is published.
struct SingleDevice {
    const char* deviceName;
    const char* linkName;
    uint32_t deviceType;
    kernel::DriverCore* device;
};

// Makes the driver's device over the host, ready to serve (null when out of memory).
using MakeDeviceFn = kernel::DriverCore* (*)(kernel::KernelHost& host);

// DriverEntry of a driver with one device: refuses a missing host
// (STATUS_INVALID_PARAMETER) and a second load (STATUS_OBJECT_NAME_COLLISION), makes the
// device (STATUS_INSUFFICIENT_RESOURCES when that fails) and publishes it. A device that
// cannot be published is freed and the host's status returned.
NtStatus SingleDeviceEntry(kernel::KernelHost* host, SingleDevice& slot, MakeDeviceFn make);
// DriverUnload: withdraws the device and frees it. No hardware is touched.
void SingleDeviceUnload(kernel::KernelHost* host, SingleDevice& slot);

}  // namespace drivers
