// sarnok.sys: the kernel glue's entry and unload reach Sarnok's core.
#include "drivers/sarnok/tolmar.h"
#include "platform/nt/nt_host.h"

kernel::NtStatus NtCoreDriverEntry(kernel::KernelHost* host) {
    return sarnok::TolmarDriverEntry(host);
}

void NtCoreDriverUnload(kernel::KernelHost* host) {
    sarnok::TolmarDriverUnload(host);
}
