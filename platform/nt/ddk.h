// The cross compiler's kernel-mode headers, for C++: the compiler's intrinsics header already
// declares two interlocked bit operations that the kernel header defines again as static
// inline functions, which C++ refuses. The kernel header's copies get names of their own.
#pragma once

#include <intrin.h>

#define InterlockedBitTestAndSet NtDdkInterlockedBitTestAndSet
#define InterlockedBitTestAndReset NtDdkInterlockedBitTestAndReset
#include <ntddk.h>
#undef InterlockedBitTestAndSet
#undef InterlockedBitTestAndReset
