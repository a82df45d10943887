// The module's two C entry points, as the device layer finds them by name when it starts
// the HELVAC service and when it stops it.
#include "drivers/helvac/helvac.h"
#include "platform/kernel.h"

extern "C" {

kernel::NtStatus DriverEntry(kernel::KernelHost* host) {
    return helvac::HelvacDriverEntry(host);
}

void DriverUnload(kernel::KernelHost* host) {
    helvac::HelvacDriverUnload(host);
}

}  // extern "C"

// The loader calls them through these types.
namespace {
[[maybe_unused]] constexpr kernel::DriverEntryFn kEntryType = &DriverEntry;
[[maybe_unused]] constexpr kernel::DriverUnloadFn kUnloadType = &DriverUnload;
}  // namespace
