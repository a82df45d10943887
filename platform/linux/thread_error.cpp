/*
 * Keeps one last-error code per thread, zero at start; Get and Set touch only the calling thread's
 * own copy.
 */
#include "platform/linux/backends.h"

namespace platform::linux_backend {

namespace {
thread_local uint32_t lastError = 0;
}

uint32_t LinuxThreadError::Get() {
    return lastError;
}
void LinuxThreadError::Set(uint32_t code) {
    lastError = code;
}

}  // namespace platform::linux_backend
