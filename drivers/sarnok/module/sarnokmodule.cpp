// The module's two C entry points, as the device layer finds them by name when it starts
// the TOLMAR service and when it stops it.
#include "drivers/sarnok/tolmar.h"
#include "platform/kernel.h"

extern "C" {

kernel::NtStatus DriverEntry(kernel::KernelHost* host) {
    return sarnok::TolmarDriverEntry(host);
}

void DriverUnload(kernel::KernelHost* host) {
    sarnok::TolmarDriverUnload(host);
}

}  // extern "C"

// The loader calls them through these types.
namespace {
[[maybe_unused]] constexpr kernel::DriverEntryFn kEntryType = &DriverEntry;
[[maybe_unused]] constexpr kernel::DriverUnloadFn kUnloadType = &DriverUnload;
}  // namespace
