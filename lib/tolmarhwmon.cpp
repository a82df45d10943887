#include "lib/tolmarhwmon.h"

#include <cstdio>

#include "lib/tolmarhwmvalues.h"
#include "lib/velmarstate.h"
#include "platform/services.h"

namespace {

// Values are read into an area of this size; longer data is ignored.
constexpr uint32_t kValueArea = 16;

// Reads a value into a 16-byte area. True when it was there, fitted and was not empty.
bool QueryArea(platform::RegKey key, const char* name, uint8_t (&data)[kValueArea + 1],
               uint32_t* size) {
    *size = kValueArea;
    return platform::Services().registry->QueryValue(key, name, nullptr, data, size) ==
               win::kErrorSuccess &&
           *size >= 1 && *size <= kValueArea;
}

// A decimal number in the "%f" form; an unparsable text leaves *value as it is.
void QueryFloat(platform::RegKey key, const char* name, float* value) {
    uint8_t data[kValueArea + 1] = {};  // one spare byte: the text always ends in NUL
    uint32_t size = 0;
    if (!QueryArea(key, name, data, &size)) {
        return;
    }
    float parsed = 0;
    if (std::sscanf(reinterpret_cast<const char*>(data), "%f", &parsed) == 1) {
        *value = parsed;
    }
}

// The value's first 16 bits, little-endian; a missing or empty value leaves *count.
void QueryCount(platform::RegKey key, const char* name, uint16_t* count) {
    uint8_t data[kValueArea + 1] = {};
    uint32_t size = 0;
    if (QueryArea(key, name, data, &size)) {
        *count = static_cast<uint16_t>(data[0] | (size >= 2 ? data[1] << 8 : 0));
    }
}

}  // namespace

bool TolmarLoadHwmonConfig() {
    TolmarVoltScale& scale = Velmar().tolmarHwmValues.scale;
    TolmarHwmonState& hwmon = Velmar().tolmarHwmon;
    // The factor loop runs over the count of the previous load (10 on the first); the count
    // read below applies from now on.
    const uint16_t nodes = scale.nodes;
    for (uint16_t n = 0; n < nodes; ++n) {
        scale.factor[n] = kTolmarDefaultFactor;
        scale.subtrahend[n] = 0;
    }

    platform::Registry& registry = *platform::Services().registry;
    platform::RegKey key = 0;
    if (registry.OpenKey(kTolmarHwmonKey, win::kKeyRead, &key) != win::kErrorSuccess) {
        return false;
    }
    for (uint16_t n = 0; n < nodes; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "VIN%uFactor", static_cast<unsigned>(n));
        QueryFloat(key, name, &scale.factor[n]);
        if (scale.factor[n] < 0) {
            std::snprintf(name, sizeof name, "VIN%uSubtra", static_cast<unsigned>(n));
            QueryFloat(key, name, &scale.subtrahend[n]);
        }
    }
    QueryCount(key, "FANNODES", &hwmon.fanNodes);
    QueryCount(key, "TMPNODES", &hwmon.tempNodes);
    QueryCount(key, "VINNODES", &scale.nodes);
    // The tables hold ten voltage nodes; a larger count would index past them.
    if (scale.nodes > kTolmarVoltNodes) {
        scale.nodes = kTolmarVoltNodes;
    }
    registry.CloseKey(key);
    return true;
}
