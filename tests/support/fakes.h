// Test stand-ins for the platform services that must never touch the real machine in a
// unit test: the clock (virtual, never sleeps) and the user interface (records).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/services.h"

namespace testing_support {

// Time advances only when the code under test sleeps (or a test advances it).
// Wall-clock milliseconds, the time simulated boards of real programs run on.
inline uint64_t WallClockMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
}

class VirtualClock : public platform::Clock {
  public:
    void SleepMs(uint32_t ms) override {
        sleeps.push_back(ms);
        now += ms;
    }
    uint64_t NowMs() override { return now; }
    void Advance(uint64_t ms) { now += ms; }

    uint64_t now = 0;
    std::vector<uint32_t> sleeps;
};

struct MessageBoxCall {
    std::string text;
    std::string caption;
    uint32_t flags;
};

class RecordingUi : public platform::Ui {
  public:
    int ShowMessage(const char* text, const char* caption, uint32_t flags) override {
        boxes.push_back({text, caption, flags});
        return win::kIdOk;
    }
    void DebugOutput(const char* text) override { debug.emplace_back(text); }

    std::vector<MessageBoxCall> boxes;
    std::vector<std::string> debug;
};

// Replaces some of the process's services for the life of the object.
class ScopedServices {
  public:
    ScopedServices() : saved_(platform::Services()) {}
    ~ScopedServices() { platform::Services() = saved_; }
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

  private:
    platform::UserServices saved_;
};

}  // namespace testing_support
