// The little of the C++ runtime a driver core uses, on kernel pool memory: allocation that
// reports failure with a null pointer, and the pure-virtual trap.
#include <new>

#include "platform/nt/ddk.h"
#include "platform/nt/nt_host.h"

// The tag object of the non-throwing allocation, which the runtime library would define.
const std::nothrow_t std::nothrow{};

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return ExAllocatePoolWithTag(NonPagedPool, size != 0 ? size : 1, kNtPoolTag);
}

void operator delete(void* memory) noexcept {
    if (memory != nullptr) {
        ExFreePoolWithTag(memory, kNtPoolTag);
    }
}

void operator delete(void* memory, size_t) noexcept {
    operator delete(memory);
}

extern "C" void __cxa_pure_virtual() {
    KeBugCheckEx(0xE2, 0, 0, 0, 0);  // a call through a half-built object: stop at once
}
