#include "lib/tolmarhwmvalues.h"

#include <cmath>
#include <cstdint>

#include "drivers/sarnok/tolmar_ioctl.h"
#include "lib/tolmarclient.h"
#include "lib/velmarstate.h"
#include "platform/services.h"

namespace {

static_assert(sizeof(sarnok::TolmarHwmRecord::Fan) / sizeof(uint32_t) == kTolmarFanNodes);
static_assert(sizeof(sarnok::TolmarHwmRecord::Volt) == kTolmarVoltNodes);
static_assert(sizeof(sarnok::TolmarHwmRecord::Temp) == kTolmarTempNodes);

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
    if (!TolmarGuardsPass(handle, values)) {
        return 0;
    }
    sarnok::TolmarHwmRecord record{};
    if (!TolmarDeviceControl(handle, sarnok::IOCTL_TOLMAR_HWM_GET_DATA, nullptr, 0, &record,
                             sizeof record)) {
        return 0;
    }
    for (uint32_t i = 0; i < kTolmarFanNodes; ++i) {
        values->Fan[i] = record.Fan[i];
    }
    for (uint32_t k = 0; k < kTolmarTempNodes; ++k) {
        values->Temp[k] = static_cast<float>(record.Temp[k]);
    }
    // Nodes from the configured count on keep what they held. The block, the factor table and
    // the record each have room for ten, whatever count the registry named.
    const TolmarVoltScale& scale = Velmar().tolmarHwmValues.scale;
    const uint32_t nodes = scale.nodes < kTolmarVoltNodes ? scale.nodes : kTolmarVoltNodes;
    for (uint32_t n = 0; n < nodes; ++n) {
        const float x = static_cast<float>(record.Volt[n]) * scale.factor[n];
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
