#include "lib/tolmarhwmvalues.h"

#include <cmath>
#include <cstdint>

#include "lib/velmarstate.h"
#include "platform/services.h"

namespace {

// Sarnok's hardware-monitor request: no input, a 36-byte record back.
constexpr uint32_t kIoctlTolmarHwmGetData =
    win::CtlCode(0x8820, 0x800, win::kMethodBuffered, win::kFileAnyAccess);
static_assert(kIoctlTolmarHwmGetData == 0x88202000u);

// Layout of the record.
constexpr uint32_t kHwmRecordSize = 36;
constexpr uint32_t kHwmRecordFan = 0;    // 5 x 32-bit little-endian rpm
constexpr uint32_t kHwmRecordVolt = 20;  // 10 raw converter counts
constexpr uint32_t kHwmRecordTemp = 30;  // 3 signed degrees Celsius

uint32_t LittleEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Truncation toward zero; a factor from the registry can make the product huge or NaN, so
// out-of-range values saturate instead of being undefined.
int64_t TruncToInt64(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 9.2233720368547758e18f) {
        return INT64_MAX;
    }
    if (value <= -9.2233720368547758e18f) {
        return INT64_MIN;
    }
    return static_cast<int64_t>(value);
}

}  // namespace

uint32_t TolmarReadHwm(win::Handle handle, TolmarHwmValues* values) {
    if (handle == win::kInvalidHandle) {
        platform::SetLastError(win::kErrorInvalidHandle);
        return 0;
    }
    if (values == nullptr) {
        platform::SetLastError(win::kErrorInvalidUserBuffer);
        return 0;
    }
    uint8_t record[kHwmRecordSize] = {};
    uint32_t returned = 0;
    if (!platform::Services().device->Control(handle, kIoctlTolmarHwmGetData, nullptr, 0, record,
                                              sizeof record, &returned)) {
        return 0;
    }
    for (uint32_t i = 0; i < kTolmarFanNodes; ++i) {
        values->Fan[i] = LittleEndian32(record + kHwmRecordFan + 4 * i);
    }
    for (uint32_t k = 0; k < kTolmarTempNodes; ++k) {
        values->Temp[k] = static_cast<float>(static_cast<int8_t>(record[kHwmRecordTemp + k]));
    }
    // Nodes from the configured count on keep what they held. The block has room for ten.
    const TolmarVoltScale& scale = Velmar().tolmarHwmValues.scale;
    const uint32_t nodes = scale.nodes < kTolmarVoltNodes ? scale.nodes : kTolmarVoltNodes;
    for (uint32_t n = 0; n < nodes; ++n) {
        const float x = static_cast<float>(record[kHwmRecordVolt + n]) * scale.factor[n];
        // A negative factor marks an offset input: the reading times |factor| minus an offset.
        values->Volt[n] = scale.factor[n] < 0.0f ? -x - scale.subtrahend[n] : x;
    }
    return 1;
}

uint32_t TolmarHwmValue(uint32_t nodeClass, uint32_t node) {
    TolmarHwmValues& block = Velmar().tolmarHwmValues.block;
    TolmarReadHwm(Velmar().lib.tolmarHandle, &block);  // a failed refresh keeps the last values
    if (nodeClass == kTolmarHwmClassFan && node < kTolmarFanNodes) {
        return block.Fan[node];
    }
    if (nodeClass == kTolmarHwmClassVolt && node < kTolmarVoltNodes) {
        // Millivolts; a negative voltage comes out as its 32-bit two's complement.
        return static_cast<uint32_t>(TruncToInt64(block.Volt[node] * 1000.0f));
    }
    if (nodeClass == kTolmarHwmClassTemp && node < kTolmarTempNodes) {
        return static_cast<uint32_t>(TruncToInt64(block.Temp[node] * 10.0f + 2731.0f));
    }
    return 0;
}
