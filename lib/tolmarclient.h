// The client of the Sarnok device "\\.\TolmarDev": opening it, and one wrapper per control
// code the library sends. Each wrapper returns non-zero on success; on failure the thread's
// last error says why (6: no device, 1784: null result pointer, else the driver's answer).
#pragma once

#include <cstdint>

#include "drivers/sarnok/tolmar_ioctl.h"
#include "platform/wintypes.h"

// Loads the HWMON configuration, then opens the device, starting the (installed) TOLMAR
// service when the device is not there yet. win::kInvalidHandle when there is no device.
win::Handle TolmarOpenDevice();

// The wrappers' guards, in their order: the handle, then the result pointer (null when the
// wrapper has none). Sets the last error and returns false when one fails.
bool TolmarGuardsPass(win::Handle handle, const void* result);

// One synchronous request after the handle guard; the returned byte count is not examined.
uint32_t TolmarDeviceControl(win::Handle handle, uint32_t code, const void* in, uint32_t inLen,
                             void* out, uint32_t outLen);

// Output count x 256 + input count.
uint32_t TolmarDioGetConfig(win::Handle handle, sarnok::TolmarDioWord* config);
uint32_t TolmarDioReadInputs(win::Handle handle, sarnok::TolmarDioWord* inputs);
uint32_t TolmarDioWriteOutputs(win::Handle handle, sarnok::TolmarDioWord outputs);
// The outputs as last written.
uint32_t TolmarDioReadOutputs(win::Handle handle, sarnok::TolmarDioWord* outputs);
uint32_t TolmarWdtSetTimeout(win::Handle handle, uint16_t count, uint16_t unit);
// start non-zero: start the watchdog; 0: stop it.
uint32_t TolmarWdtEnable(win::Handle handle, uint32_t start);
uint32_t TolmarWdtTrigger(win::Handle handle);
