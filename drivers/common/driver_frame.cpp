/*
 * Implements the frame that single-device drivers share. FindControlRule and MeetsControlRule
 * check a control request against the driver's table, and DeviceFrame::Dispatch serves create,
 * close and control requests under the request lock. SingleDeviceEntry and SingleDeviceUnload
 * publish and withdraw the driver's one device. A control request runs through the lookup, then
 * the driver's Admit, then the length check, then the driver's Control, and the first refusal ends
 * it.
 */
#include "drivers/common/driver_frame.h"

namespace drivers {

// Linear search that returns the first rule whose code matches, so for a duplicated code only the
// earlier entry counts; a count of 0 always yields null.
const ControlRule* FindControlRule(const ControlRule* rules, uint32_t count, uint32_t code) {
    for (uint32_t i = 0; i < count; ++i) {
        if (rules[i].code == code) {
            return &rules[i];
        }
    }
    return nullptr;
}

bool MeetsControlRule(const ControlRule& rule, const kernel::Request& request) {
    if (request.inputLength < rule.minInput || request.outputLength < rule.minOutput) {
        return false;
    }
    // A null buffer passes only for a rule needing no bytes either way. For example, minInput 3
    // and minOutput 0 with inputLength 3 and no buffer fails, while a 0/0 rule with no buffer
    // passes.
    return request.buffer != nullptr || (rule.minInput == 0 && rule.minOutput == 0);
}

DeviceFrame::DeviceFrame(kernel::RequestLock& lock, const ControlRule* rules, uint32_t ruleCount)
    : lock_(lock), rules_(rules), ruleCount_(ruleCount) {}

// The default admits every request, so a driver without absent parts goes straight to the length
// check.
NtStatus DeviceFrame::Admit(const ControlRule&, const kernel::Request&) {
    return win::kStatusSuccess;
}

NtStatus DeviceFrame::DeviceControl(kernel::Request& request) {
    const ControlRule* rule = FindControlRule(rules_, ruleCount_, request.code);
    if (rule == nullptr) {
        return win::kStatusInvalidParameter;
    }
    // Admit runs before the lengths, so its refusal status is returned even for a request whose
    // buffers are also too short.
    const NtStatus admitted = Admit(*rule, request);
    if (!win::NtSuccess(admitted)) {
        return admitted;
    }
    if (!MeetsControlRule(*rule, request)) {
        return win::kStatusInvalidParameter;
    }
    return Control(*rule, request);
}

NtStatus DeviceFrame::Dispatch(kernel::Request& request) {
    // A request is an enter ... exit sequence on the chips that must not interleave with
    // another's, so the lock covers all of it (sleeps included).
    kernel::LockGuard guard(lock_);
    // Reset before serving, so a refused or failed request reports no bytes.
    request.information = 0;
    NtStatus status = win::kStatusSuccess;  // create and close
    if (request.major == kernel::Major::kDeviceControl) {
        status = DeviceControl(request);
    }
    request.status = status;
    return status;
}

NtStatus SingleDeviceEntry(kernel::KernelHost* host, SingleDevice& slot, MakeDeviceFn make) {
    if (host == nullptr) {
        return win::kStatusInvalidParameter;
    }
    // A non-null slot marks a driver already loaded.
    if (slot.device != nullptr) {
        return win::kStatusObjectNameCollision;
    }
    kernel::DriverCore* device = make(*host);
    if (device == nullptr) {
        return win::kStatusInsufficientResources;
    }
    const NtStatus status =
        host->PublishDevice(slot.deviceName, slot.linkName, slot.deviceType, device);
    if (!win::NtSuccess(status)) {
        // The slot stays null on this path, so a later entry can try again.
        delete device;
        return status;
    }
    slot.device = device;
    return status;
}

void SingleDeviceUnload(kernel::KernelHost* host, SingleDevice& slot) {
    if (host != nullptr) {
        host->WithdrawDevice(slot.linkName);
    }
    // Deleting null is a no-op, so unloading after a failed entry is harmless; the device is freed
    // even when no host is given.
    delete slot.device;
    slot.device = nullptr;
}

}  // namespace drivers
