#include "drivers/sarnok/tolmar.h"

#include <new>

#include "drivers/common/trace_format.h"

namespace sarnok {

using kernel::Request;

namespace {

// The families' members by chip type code, each with its own source.
constexpr ChipMember<HwmChipOps> kHwmMembers[] = {
    {kChipIt87, HwmIt87Detect, &kHwmIt87Ops},
    {kChipW83627, HwmW83627Detect, &kHwmW83627Ops},
    {kChipW83627Too, HwmW83627Detect, &kHwmW83627Ops},
    {kChipSch3114, HwmSch3114Detect, &kHwmSch3114Ops},
    {kChipF81865, HwmF81865Detect, &kHwmF81865Ops},
};

constexpr ChipMember<WdtChipOps> kWdtMembers[] = {
    {kChipIt87, WdtIt87Detect, &kWdtIt87Ops},
    {kChipW83627, WdtW83627Detect, &kWdtW83627Ops},
    {kChipW83627Too, WdtW83627Detect, &kWdtW83627Ops},
    {kChipF81216, WdtF81216Detect, &kWdtF81216Ops},
    {kChipSch3114, WdtSch3114Detect, &kWdtSch3114Ops},
    {kChipF81865, WdtF81865Detect, &kWdtF81865Ops},
    {kChipPorts, WdtPortsDetect, &kWdtPortsOps},
};

constexpr ChipMember<DioChipOps> kDioMembers[] = {
    {kChipW83627, DioW83627Detect, &kDioW83627Ops},
    {kChipW83627Too, DioW83627Detect, &kDioW83627Ops},
    {kChipSch3114, DioSch3114Detect, &kDioSch3114Ops},
    {kChipF81865, DioF81865Detect, &kDioF81865Ops},
    {kChipPorts, DioPortsDetect, &kDioPortsOps},
};

// Binding one family: load the configuration while it is not loaded, pick the member of the
// chip type code, run its detection and set-up. Any failure leaves the family unbound.
// The chip type is looked up only after loading: the first family's binding loads it.
template <typename Ops, uint32_t N>
const Ops* BindFamily(Tolmar& t, const ChipMember<Ops> (&members)[N],
                      uint32_t TolmarConfig::*chipTypeField) {
    if (!t.config.loaded && !t.LoadTolmarConfig()) {
        return nullptr;
    }
    const uint32_t chipType = t.config.*chipTypeField;
    for (const ChipMember<Ops>& member : members) {
        if (member.chipType == chipType) {
            return member.Detect(t) ? member.ops : nullptr;
        }
    }
    return nullptr;
}

// Which family serves a code (the rule's group).
enum Family : uint8_t { kFamilyNone, kFamilyHwm, kFamilyWdt, kFamilyDio };

// Each code's minimum lengths and family.
constexpr drivers::ControlRule kControlRules[] = {
    {IOCTL_TOLMAR_HWM_GET_DATA, 0, kHwmRecordLength, kFamilyHwm},
    {IOCTL_TOLMAR_HWM_FAN_CONTROL, kFanControlLength, 0, kFamilyHwm},
    {IOCTL_TOLMAR_RESERVED_804, kReservedEchoLength, 0, kFamilyNone},
    {IOCTL_TOLMAR_RESERVED_805, kReservedEchoLength, 0, kFamilyNone},
    {IOCTL_TOLMAR_DIO_GET_CONFIG, 0, kDioWordLength, kFamilyDio},
    {IOCTL_TOLMAR_DIO_READ_INPUTS, 0, kDioWordLength, kFamilyDio},
    {IOCTL_TOLMAR_DIO_WRITE_OUTPUTS, kDioWordLength, 0, kFamilyDio},
    {IOCTL_TOLMAR_DIO_READ_OUTPUTS, 0, kDioWordLength, kFamilyDio},
    {IOCTL_TOLMAR_WDT_SET_TIMEOUT, kWdtTimeoutLength, 0, kFamilyWdt},
    {IOCTL_TOLMAR_WDT_START, 0, 0, kFamilyWdt},
    {IOCTL_TOLMAR_WDT_STOP, 0, 0, kFamilyWdt},
    {IOCTL_TOLMAR_WDT_TRIGGER, 0, 0, kFamilyWdt},
    {IOCTL_TOLMAR_WDT_GET_CAPS, 0, kWdtCapsLength, kFamilyWdt},
    {IOCTL_TOLMAR_CD_READ_STATUS, 0, 1, kFamilyDio},
    {IOCTL_TOLMAR_CD_PULSE, 1, 0, kFamilyDio},
    {IOCTL_TOLMAR_CD_GET_COUNT, 0, 1, kFamilyDio},
    {IOCTL_TOLMAR_DIO_SET_DIRECTION, 1, 0, kFamilyDio},
    {IOCTL_TOLMAR_CD_SET_LEVEL, 1, 0, kFamilyDio},
};
constexpr uint32_t kControlRuleCount = sizeof kControlRules / sizeof kControlRules[0];

// The register-defined digital I/O's optional operations that take a byte: an empty slot
// answers STATUS_NOT_SUPPORTED before the input length is looked at.
bool OptionalByteOperationMissing(const DioChipOps& dio, uint32_t code) {
    switch (code) {
        case IOCTL_TOLMAR_CD_PULSE:
            return dio.CdPulse == nullptr;
        case IOCTL_TOLMAR_DIO_SET_DIRECTION:
            return dio.SetDirectionMask == nullptr;
        case IOCTL_TOLMAR_CD_SET_LEVEL:
            return dio.CdSetLevel == nullptr;
        default:
            return false;
    }
}

void PutWord(uint8_t* buffer, uint16_t value) {
    buffer[0] = static_cast<uint8_t>(value & 0xFF);
    buffer[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetWord(const uint8_t* buffer) {
    return static_cast<uint16_t>(buffer[0] | buffer[1] << 8);
}

// The one device of the loaded driver.
drivers::SingleDevice g_device = {kDeviceName, kLinkName, kDeviceType, nullptr};

// The families are bound before the device can be opened: once published, a request may
// arrive at once, and it must neither find a family half bound nor interleave its port
// sequences with a detection.
kernel::DriverCore* MakeDevice(kernel::KernelHost& host) {
    auto* device = new (std::nothrow) Tolmar(host);
    if (device != nullptr) {
        device->BindFamilies();
    }
    return device;
}

}  // namespace

Tolmar::Tolmar(kernel::KernelHost& host)
    : DeviceFrame(host.NewRequestLock(), kControlRules, kControlRuleCount),
      host_(host),
      ports_(host.Ports()) {}

void Tolmar::BindFamilies() {
    askListening_ = true;
    hwm = nullptr;
    wdt = nullptr;
    dio = nullptr;
    hwm = BindFamily(*this, kHwmMembers, &TolmarConfig::HwmChipType);
    wdt = BindFamily(*this, kWdtMembers, &TolmarConfig::WdtChipType);
    dio = BindFamily(*this, kDioMembers, &TolmarConfig::DioChipType);
}

void Tolmar::Trace(const char* format, int32_t a, int32_t b, int32_t c, int32_t d) {
    if (askListening_) {
        tracing_ = host_.DebugListening();
        askListening_ = false;
    }
    if (!tracing_) {
        return;
    }
    const int32_t args[] = {a, b, c, d};
    char text[160];
    drivers::FormatTrace(text, sizeof text, format, args, 4);
    host_.DebugPrint(text);
}

// A family unbound at load stays so for the driver's lifetime.
NtStatus Tolmar::Admit(const drivers::ControlRule& rule, const Request& request) {
    if ((rule.group == kFamilyHwm && hwm == nullptr) ||
        (rule.group == kFamilyWdt && wdt == nullptr) ||
        (rule.group == kFamilyDio && dio == nullptr)) {
        return win::kStatusNotSupported;
    }
    if (rule.group == kFamilyDio && OptionalByteOperationMissing(*dio, request.code)) {
        return win::kStatusNotSupported;
    }
    return win::kStatusSuccess;
}

NtStatus Tolmar::Control(const drivers::ControlRule&, Request& request) {
    askListening_ = true;
    uint8_t* buffer = request.buffer;
    uint32_t count = 0;  // bytes this code returns on success
    switch (request.code) {
        case IOCTL_TOLMAR_HWM_GET_DATA:
            for (uint32_t i = 0; i < kHwmRecordLength; ++i) {
                buffer[i] = 0;
            }
            hwm->GetData(*this, buffer);
            count = kHwmRecordLength;
            break;
        case IOCTL_TOLMAR_HWM_FAN_CONTROL:
            if (buffer[kFanControlValueByte] > kFanMaxValue) {
                return win::kStatusInvalidParameter;
            }
            if (hwm->FanControl(*this, buffer) != 0) {
                return win::kStatusUnsuccessful;
            }
            count = kFanControlLength;  // the request comes back unchanged
            break;
        case IOCTL_TOLMAR_RESERVED_804:
        case IOCTL_TOLMAR_RESERVED_805:
            count = kReservedEchoLength;  // the first two input bytes come back
            break;
        case IOCTL_TOLMAR_DIO_GET_CONFIG:
            PutWord(buffer, dio->GetConfig(*this));
            count = kDioWordLength;
            break;
        case IOCTL_TOLMAR_DIO_READ_INPUTS:
            PutWord(buffer, dio->Read(*this, 0));
            count = kDioWordLength;
            break;
        case IOCTL_TOLMAR_DIO_READ_OUTPUTS:
            PutWord(buffer, dio->Read(*this, 1));
            count = kDioWordLength;
            break;
        case IOCTL_TOLMAR_DIO_WRITE_OUTPUTS:
            dio->Write(*this, GetWord(buffer));
            break;
        case IOCTL_TOLMAR_WDT_SET_TIMEOUT: {
            const TolmarWdtTimeout timeout = {GetWord(buffer), GetWord(buffer + 2)};
            const NtStatus status = wdt->SetTimeout(*this, timeout);
            if (!win::NtSuccess(status)) {
                return status;
            }
            break;
        }
        case IOCTL_TOLMAR_WDT_START:
            wdt->Start(*this);
            break;
        case IOCTL_TOLMAR_WDT_STOP:
            wdt->Stop(*this);
            break;
        case IOCTL_TOLMAR_WDT_TRIGGER:
            wdt->Trigger(*this);
            break;
        case IOCTL_TOLMAR_WDT_GET_CAPS: {
            TolmarWdtCaps caps = {0, 0};
            wdt->GetCaps(*this, &caps);
            PutWord(buffer, caps.MaxCount);
            PutWord(buffer + 2, caps.UnitMask);
            count = kWdtCapsLength;
            break;
        }
        case IOCTL_TOLMAR_CD_READ_STATUS:
        case IOCTL_TOLMAR_CD_GET_COUNT: {
            uint8_t (*op)(Tolmar&) =
                request.code == IOCTL_TOLMAR_CD_READ_STATUS ? dio->CdReadStatus : dio->CdGetCount;
            if (op == nullptr) {
                return win::kStatusNotSupported;
            }
            buffer[0] = op(*this);
            count = 1;
            break;
        }
        case IOCTL_TOLMAR_CD_PULSE:
            dio->CdPulse(*this, buffer[0]);  // sleeps a second under the request lock
            break;
        case IOCTL_TOLMAR_DIO_SET_DIRECTION:
            dio->SetDirectionMask(*this, buffer[0]);
            break;
        case IOCTL_TOLMAR_CD_SET_LEVEL:
            dio->CdSetLevel(*this, static_cast<uint8_t>(buffer[0] >> 4),
                            static_cast<uint8_t>(buffer[0] & 1));
            break;
        default:
            return win::kStatusInvalidParameter;
    }
    // Never more than the caller's output area holds.
    request.information = count < request.outputLength ? count : request.outputLength;
    return win::kStatusSuccess;
}

NtStatus TolmarDriverEntry(kernel::KernelHost* host) {
    return drivers::SingleDeviceEntry(host, g_device, MakeDevice);  // whatever the bindings gave
}

void TolmarDriverUnload(kernel::KernelHost* host) {
    drivers::SingleDeviceUnload(host, g_device);
}

}  // namespace sarnok
