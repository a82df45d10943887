// The Linux backend's services. (Placeholder set: every operation fails as Windows would on
// a machine without the facility.)
#include <chrono>
#include <thread>

#include "platform/services.h"

namespace platform {

namespace {

class LinuxThreadError : public ThreadError {
public:
    uint32_t Get() override { return code_; }
    void Set(uint32_t code) override { code_ = code; }

private:
    static thread_local uint32_t code_;
};
thread_local uint32_t LinuxThreadError::code_ = 0;

class LinuxClock : public Clock {
public:
    void SleepMs(uint32_t ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    uint64_t NowMs() override {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
};

}  // namespace

UserServices& Services() {
    // Never destroyed: the library's process-detach teardown may still use them at exit.
    static UserServices* services = [] {
        auto* s = new UserServices;
        s->threadError = new LinuxThreadError;
        s->clock = new LinuxClock;
        return s;
    }();
    return *services;
}

}  // namespace platform
