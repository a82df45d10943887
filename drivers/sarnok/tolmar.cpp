#include "drivers/sarnok/tolmar.h"

#include <new>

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
            if (member.Detect == nullptr || !member.Detect(t)) {
                return nullptr;
            }
            return member.ops;
        }
    }
    return nullptr;
}

enum class Family : uint8_t { kNone, kHwm, kWdt, kDio };

// Each code's family and the minimum lengths the dispatch checks.
struct ControlRule {
    uint32_t code;
    Family family;
    uint32_t minInput;
    uint32_t minOutput;
};

constexpr ControlRule kControlRules[] = {
    {IOCTL_TOLMAR_HWM_GET_DATA, Family::kHwm, 0, kHwmRecordLength},
    {IOCTL_TOLMAR_HWM_FAN_CONTROL, Family::kHwm, kFanControlLength, 0},
    {IOCTL_TOLMAR_RESERVED_804, Family::kNone, kReservedEchoLength, 0},
    {IOCTL_TOLMAR_RESERVED_805, Family::kNone, kReservedEchoLength, 0},
    {IOCTL_TOLMAR_DIO_GET_CONFIG, Family::kDio, 0, kDioWordLength},
    {IOCTL_TOLMAR_DIO_READ_INPUTS, Family::kDio, 0, kDioWordLength},
    {IOCTL_TOLMAR_DIO_WRITE_OUTPUTS, Family::kDio, kDioWordLength, 0},
    {IOCTL_TOLMAR_DIO_READ_OUTPUTS, Family::kDio, 0, kDioWordLength},
    {IOCTL_TOLMAR_WDT_SET_TIMEOUT, Family::kWdt, kWdtTimeoutLength, 0},
    {IOCTL_TOLMAR_WDT_START, Family::kWdt, 0, 0},
    {IOCTL_TOLMAR_WDT_STOP, Family::kWdt, 0, 0},
    {IOCTL_TOLMAR_WDT_TRIGGER, Family::kWdt, 0, 0},
    {IOCTL_TOLMAR_WDT_GET_CAPS, Family::kWdt, 0, kWdtCapsLength},
    {IOCTL_TOLMAR_CD_READ_STATUS, Family::kDio, 0, 1},
    {IOCTL_TOLMAR_CD_PULSE, Family::kDio, 1, 0},
    {IOCTL_TOLMAR_CD_GET_COUNT, Family::kDio, 0, 1},
    {IOCTL_TOLMAR_DIO_SET_DIRECTION, Family::kDio, 1, 0},
    {IOCTL_TOLMAR_CD_SET_LEVEL, Family::kDio, 1, 0},
};

const ControlRule* FindRule(uint32_t code) {
    for (const ControlRule& rule : kControlRules) {
        if (rule.code == code) {
            return &rule;
        }
    }
    return nullptr;
}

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
Tolmar* g_device = nullptr;

}  // namespace

Tolmar::Tolmar(kernel::KernelHost& host)
    : host_(host), ports_(host.Ports()), lock_(host.NewRequestLock()) {}

void Tolmar::BindFamilies() {
    hwm = nullptr;
    wdt = nullptr;
    dio = nullptr;
    hwm = BindFamily(*this, kHwmMembers, &TolmarConfig::HwmChipType);
    wdt = BindFamily(*this, kWdtMembers, &TolmarConfig::WdtChipType);
    dio = BindFamily(*this, kDioMembers, &TolmarConfig::DioChipType);
}

void Tolmar::Trace(const char* format, int32_t a, int32_t b, int32_t c, int32_t d) {
    const int32_t args[] = {a, b, c, d};
    uint32_t next = 0;
    char text[160];
    uint32_t n = 0;
    auto put = [&](char ch) {
        if (n + 1 < sizeof text) {
            text[n++] = ch;
        }
    };
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            put(*p);
            continue;
        }
        ++p;
        if (*p == '%') {
            put('%');
            continue;
        }
        const char pad = *p == '0' ? '0' : ' ';
        uint32_t width = 0;
        while (*p >= '0' && *p <= '9') {
            width = width * 10 + static_cast<uint32_t>(*p++ - '0');
        }
        if (*p == 'l') {
            ++p;
        }
        if (*p == '\0') {
            break;
        }
        const int32_t v = next < 4 ? args[next++] : 0;
        char digits[12];
        uint32_t k = 0;
        const bool negative = *p != 'x' && v < 0;
        uint32_t u = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        const uint32_t base = *p == 'x' ? 16 : 10;
        do {
            digits[k++] = "0123456789abcdef"[u % base];
            u /= base;
        } while (u != 0);
        for (uint32_t used = k + (negative ? 1 : 0); used < width && n + 1 < sizeof text; ++used) {
            put(pad);
        }
        if (negative) {
            put('-');
        }
        while (k > 0) {
            put(digits[--k]);
        }
    }
    text[n] = '\0';
    host_.DebugPrint(text);
}

NtStatus Tolmar::DeviceControl(Request& request) {
    const ControlRule* rule = FindRule(request.code);
    if (rule == nullptr) {
        return win::kStatusInvalidParameter;
    }
    if ((rule->family == Family::kHwm && hwm == nullptr) ||
        (rule->family == Family::kWdt && wdt == nullptr) ||
        (rule->family == Family::kDio && dio == nullptr)) {
        return win::kStatusNotSupported;  // unbound for the driver's lifetime
    }
    if (rule->family == Family::kDio && OptionalByteOperationMissing(*dio, request.code)) {
        return win::kStatusNotSupported;
    }
    if (request.inputLength < rule->minInput || request.outputLength < rule->minOutput ||
        (request.buffer == nullptr && (rule->minInput != 0 || rule->minOutput != 0))) {
        return win::kStatusInvalidParameter;
    }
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

NtStatus Tolmar::Dispatch(Request& request) {
    // Every chip operation is an enter ... exit sequence that must not interleave with
    // another request's, so the lock covers the whole request (sleeps included).
    kernel::LockGuard guard(lock_);
    request.information = 0;
    NtStatus status = win::kStatusSuccess;  // create and close
    if (request.major == kernel::Major::kDeviceControl) {
        status = DeviceControl(request);
    }
    request.status = status;
    return status;
}

NtStatus TolmarDriverEntry(kernel::KernelHost* host) {
    if (host == nullptr) {
        return win::kStatusInvalidParameter;
    }
    if (g_device != nullptr) {
        return win::kStatusObjectNameCollision;
    }
    auto* device = new (std::nothrow) Tolmar(*host);
    if (device == nullptr) {
        return win::kStatusInsufficientResources;
    }
    // The families are bound before the device can be opened: once published, a request may
    // arrive at once, and it must neither find a family half bound nor interleave its port
    // sequences with a detection.
    device->BindFamilies();
    const NtStatus status = host->PublishDevice(kDeviceName, kLinkName, kDeviceType, device);
    if (!win::NtSuccess(status)) {
        delete device;
        return status;
    }
    g_device = device;
    return win::kStatusSuccess;  // whatever the bindings gave
}

void TolmarDriverUnload(kernel::KernelHost* host) {
    if (host != nullptr) {
        host->WithdrawDevice(kLinkName);
    }
    delete g_device;
    g_device = nullptr;
}

}  // namespace sarnok
