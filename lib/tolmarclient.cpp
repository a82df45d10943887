/*
 * Opens the Sarnok device and wraps each control code the library sends in one synchronous device
 * request. TolmarOpenDevice loads the HWMON voltage scaling before it opens the device, and a
 * failed load yields no handle. The digital I/O readers pass both guards through TolmarGuardsPass;
 * the other wrappers rely on the handle check in TolmarDeviceControl. Every wrapper returns 1 when
 * the request succeeds and 0 otherwise.
 */
#include "lib/tolmarclient.h"

#include "lib/tolmarhwmon.h"
#include "platform/services.h"

namespace {

win::Handle OpenTolmarDevice() {
    return platform::Services().device->Open(sarnok::kDevicePath,
                                             win::kGenericRead | win::kGenericWrite,
                                             win::kFileShareRead, win::kOpenExisting);
}

// The three digital I/O readers hand the caller's word to the driver as the output area.
uint32_t TolmarDioRead(win::Handle handle, uint32_t code, sarnok::TolmarDioWord* word) {
    // The result pointer is checked here, so a null word never reaches the driver.
    if (!TolmarGuardsPass(handle, word)) {
        return 0;
    }
    // No input area: the driver fills the caller's word directly, sizeof *word bytes.
    return TolmarDeviceControl(handle, code, nullptr, 0, word, sizeof *word);
}

}  // namespace

win::Handle TolmarOpenDevice() {
    // Without its voltage scaling the monitor's values would be wrong: no device then.
    if (!TolmarLoadHwmonConfig()) {
        // A failed configuration load reports "cannot open" even when the device itself could be
        // opened.
        platform::SetLastError(win::kErrorCantOpen);
        return win::kInvalidHandle;
    }
    const win::Handle device = OpenTolmarDevice();
    if (win::IsUsable(device)) {
        return device;
    }
    // The service is only started here, never created: the installer owns it.
    platform::ServiceControl& scm = *platform::Services().serviceControl;
    const platform::ScHandle manager = scm.OpenManager(win::kScManagerCreateService);
    // A manager that cannot be opened is only logged; the final open below still runs.
    if (manager == 0) {
        platform::Services().ui->DebugOutput("Open SCM failed");
    } else {
        const platform::ScHandle service =
            scm.Open(manager, sarnok::kServiceName, win::kServiceStart);
        scm.CloseServiceHandle(manager);
        if (service != 0) {
            // Start's result is not examined: the second open decides whether a device exists.
            scm.Start(service);
            scm.CloseServiceHandle(service);
        }
    }
    return OpenTolmarDevice();
}

bool TolmarGuardsPass(win::Handle handle, const void* result) {
    // Only this value means "no device": it is what a failed open leaves.
    if (handle == win::kInvalidHandle) {
        platform::SetLastError(win::kErrorInvalidHandle);
        return false;
    }
    if (result == nullptr) {
        platform::SetLastError(win::kErrorInvalidUserBuffer);
        return false;
    }
    return true;
}

uint32_t TolmarDeviceControl(win::Handle handle, uint32_t code, const void* in, uint32_t inLen,
                             void* out, uint32_t outLen) {
    // Only the handle is checked here, so the writes and watchdog wrappers, which have no result
    // area, go through this single guard.
    if (handle == win::kInvalidHandle) {
        platform::SetLastError(win::kErrorInvalidHandle);
        return 0;
    }
    uint32_t returned = 0;
    // The returned byte count is discarded; success depends only on the request's result.
    return platform::Services().device->Control(handle, code, in, inLen, out, outLen, &returned)
               ? 1
               : 0;
}

uint32_t TolmarDioGetConfig(win::Handle handle, sarnok::TolmarDioWord* config) {
    return TolmarDioRead(handle, sarnok::IOCTL_TOLMAR_DIO_GET_CONFIG, config);
}

uint32_t TolmarDioReadInputs(win::Handle handle, sarnok::TolmarDioWord* inputs) {
    return TolmarDioRead(handle, sarnok::IOCTL_TOLMAR_DIO_READ_INPUTS, inputs);
}

uint32_t TolmarDioReadOutputs(win::Handle handle, sarnok::TolmarDioWord* outputs) {
    return TolmarDioRead(handle, sarnok::IOCTL_TOLMAR_DIO_READ_OUTPUTS, outputs);
}

uint32_t TolmarDioWriteOutputs(win::Handle handle, sarnok::TolmarDioWord outputs) {
    // The word is passed by value, and the address of that copy is the input area.
    return TolmarDeviceControl(handle, sarnok::IOCTL_TOLMAR_DIO_WRITE_OUTPUTS, &outputs,
                               sizeof outputs, nullptr, 0);
}

uint32_t TolmarWdtSetTimeout(win::Handle handle, uint16_t count, uint16_t unit) {
    // Filled as count then unit, in the order of the structure's members.
    const sarnok::TolmarWdtTimeout timeout{count, unit};
    return TolmarDeviceControl(handle, sarnok::IOCTL_TOLMAR_WDT_SET_TIMEOUT, &timeout,
                               sizeof timeout, nullptr, 0);
}

uint32_t TolmarWdtEnable(win::Handle handle, uint32_t start) {
    // Any non-zero start selects the start code (for example 5), and 0 selects the stop code; no
    // data travels either way.
    return TolmarDeviceControl(
        handle, start != 0 ? sarnok::IOCTL_TOLMAR_WDT_START : sarnok::IOCTL_TOLMAR_WDT_STOP,
        nullptr, 0, nullptr, 0);
}

uint32_t TolmarWdtTrigger(win::Handle handle) {
    return TolmarDeviceControl(handle, sarnok::IOCTL_TOLMAR_WDT_TRIGGER, nullptr, 0, nullptr, 0);
}
