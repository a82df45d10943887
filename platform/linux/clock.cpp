/*
 * Two clocks for the backend. LinuxClock reads the monotonic steady clock, which wall-clock
 * changes do not move, while LinuxBoardClock reads wall-clock time since the Unix epoch; both
 * sleep the calling thread.
 */
#include <chrono>
#include <thread>

#include "platform/linux/backends.h"

namespace platform::linux_backend {

void LinuxClock::SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Milliseconds from an unspecified start, so only differences between readings mean anything.
uint64_t LinuxClock::NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void LinuxBoardClock::SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint64_t LinuxBoardClock::NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace platform::linux_backend
