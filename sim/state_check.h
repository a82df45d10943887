// Checks of the chips' states found in a board's memory: a field that no running chip could
// hold (a flag other than 0 or 1, an index past its table, a count out of its range) is named,
// and the memory is not trusted.
#pragma once

#include <cstdint>

namespace sim {

class StateCheck {
  public:
    void Expect(const char* field, bool sound) {
        if (!sound && fault_ == nullptr) {
            fault_ = field;
        }
    }
    void Flag(const char* field, uint8_t value) { Expect(field, value <= 1); }
    void AtMost(const char* field, uint64_t value, uint64_t max) { Expect(field, value <= max); }

    bool Sound() const { return fault_ == nullptr; }
    // The first field found unsound, null when none.
    const char* Fault() const { return fault_; }

  private:
    const char* fault_ = nullptr;
};

}  // namespace sim
