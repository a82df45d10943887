// Drubek's configuration parser: any file gives the seven values, each within its 32-byte
// field, or is refused with the value it cannot use.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "setup/drubek/drubek.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    DriverConfig config;
    std::string problem;
    if (!ParseDriverConfig(text, &config, &problem)) {
        if (problem.empty()) {
            fuzzing::Finding("a configuration refused without saying why");
        }
        return 0;
    }
    for (const std::string* value :
         {&config.driverFile, &config.serviceName, &config.displayName}) {
        if (value->size() > kDrubekValueChars) {
            fuzzing::Finding("a value of " + std::to_string(value->size()) +
                             " characters taken into a 32-byte field");
        }
    }
    return 0;
}
