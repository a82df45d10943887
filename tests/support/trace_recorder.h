// Captures the library's diagnostic reports for the life of the object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/eapitrace.h"

namespace testing_support {

// One captured report. The level character is what Last and Messages filter on; the hook's int
// argument is not kept.
struct TraceReport {
    char level;
    std::string source;
    std::string operation;
    uint32_t status;
    std::string message;
};

class TraceRecorder {
  public:
    // Clearing first means the reports seen are only those made while this recorder lives. The
    // hook it replaces is kept so that the destructor can put it back.
    TraceRecorder() {
        Reports().clear();
        previous_ = EApiSetTraceHook(&Record);
    }
    // Only the hook is restored; the captured reports stay in the shared list until the next
    // recorder or Clear empties it.
    ~TraceRecorder() { EApiSetTraceHook(previous_); }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    const std::vector<TraceReport>& reports() const { return Reports(); }
    void Clear() { Reports().clear(); }
    // The last report of the level, or an empty one ('\0') when there is none.
    TraceReport Last(char level) const {
        for (auto it = Reports().rbegin(); it != Reports().rend(); ++it) {
            if (it->level == level) {
                return *it;
            }
        }
        // A level of '\0' marks "none found", since no level tested here uses it.
        return TraceReport{'\0', "", "", 0, ""};
    }
    // The messages of the reports of the level, in order.
    std::vector<std::string> Messages(char level) const {
        std::vector<std::string> out;
        for (const TraceReport& report : Reports()) {
            if (report.level == level) {
                out.push_back(report.message);
            }
        }
        return out;
    }
    bool HasMessage(const std::string& message) const {
        for (const TraceReport& report : Reports()) {
            if (report.message == message) {
                return true;
            }
        }
        return false;
    }

  private:
    // A function-local static, so that Record, a plain function with no object to reach, can
    // append to it. Every recorder shares this one list.
    static std::vector<TraceReport>& Reports() {
        static std::vector<TraceReport> reports;
        return reports;
    }
    static void Record(char level, const char* source, const char* operation, int, uint32_t status,
                       const char* message) {
        // Each text is copied into a std::string, so a report does not depend on the buffers that
        // were passed to the hook.
        Reports().push_back({level, source, operation, status, message});
    }

    EApiTraceHook previous_ = nullptr;
};

}  // namespace testing_support
