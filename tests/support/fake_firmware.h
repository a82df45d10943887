// A stand-in for the firmware window: a window a test fills, a count of the reads, and a
// window that cannot be read.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/services.h"

namespace testing_support {

class FakeFirmware : public platform::Firmware {
  public:
    FakeFirmware() : window(kWindowSize, 0xFF) {}

    // Puts text at a position of the window.
    void Put(size_t position, const std::string& text) {
        std::memcpy(window.data() + position, text.data(), text.size());
    }

    bool ReadWindow(std::vector<uint8_t>* out) override {
        ++reads;
        if (!readable) {
            platform::SetLastError(win::kErrorAccessDenied);
            return false;
        }
        *out = window;
        return true;
    }

    std::vector<uint8_t> window;
    bool readable = true;
    int reads = 0;
};

}  // namespace testing_support
