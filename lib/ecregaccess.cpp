#include "lib/ecregaccess.h"

#include "platform/services.h"

uint32_t EcRegRead(win::Handle, EcRegRequest*) {
    platform::SetLastError(win::kErrorNotSupported);
    return 0;
}

uint32_t EcRegWrite(win::Handle, EcRegRequest*) {
    platform::SetLastError(win::kErrorNotSupported);
    return 0;
}

uint32_t EcRegReadRetry(win::Handle, EcRegRequest*, uint32_t) {
    platform::SetLastError(win::kErrorNotSupported);
    return 0;
}
