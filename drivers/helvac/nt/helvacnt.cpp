// helvac.sys: the kernel glue's entry and unload reach Helvac's core.
#include "drivers/helvac/helvac.h"
#include "platform/nt/nt_host.h"

kernel::NtStatus NtCoreDriverEntry(kernel::KernelHost* host) {
    return helvac::HelvacDriverEntry(host);
}

void NtCoreDriverUnload(kernel::KernelHost* host) {
    helvac::HelvacDriverUnload(host);
}
