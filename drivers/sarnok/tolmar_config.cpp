// The registry configuration: the values under "\Registry\Machine\Software\ZEP\TOLMAR\" in the
// subkeys "HWMON", "WDT" and "DIO", read once while the driver loads.
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

namespace {

constexpr uint32_t kKeyPathSize = 96;
constexpr uint32_t kValueNameSize = 24;

// Copies text to out at *at, keeping room for the terminating zero.
void Append(char* out, uint32_t size, uint32_t* at, const char* text) {
    while (*text != '\0' && *at + 1 < size) {
        out[(*at)++] = *text++;
    }
    out[*at] = '\0';
}

void KeyPath(const char* subkey, char (&out)[kKeyPathSize]) {
    uint32_t at = 0;
    Append(out, kKeyPathSize, &at, kConfigKey);
    Append(out, kKeyPathSize, &at, subkey);
}

// "InAddr%d" and the like: the prefix and n in decimal without leading zeros.
void NumberedName(const char* prefix, uint32_t n, char (&out)[kValueNameSize]) {
    uint32_t at = 0;
    Append(out, kValueNameSize, &at, prefix);
    char digits[11];
    uint32_t k = 0;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (k > 0 && at + 1 < kValueNameSize) {
        out[at++] = digits[--k];
    }
    out[at] = '\0';
}

// Reads count entries of one direction's per-bit tables, stopping at the first missing value.
void ReadBitEntries(Tolmar& t, const char* addrPrefix, const char* maskPrefix, uint32_t count,
                    uint16_t* addr, uint8_t* mask) {
    for (uint32_t n = 0; n < count; ++n) {
        char name[kValueNameSize];
        uint32_t value = 0;
        NumberedName(addrPrefix, n, name);
        if (!t.ReadConfigDword("DIO", name, &value)) {
            return;
        }
        addr[n] = static_cast<uint16_t>(value & 0xFFFF);
        NumberedName(maskPrefix, n, name);
        if (!t.ReadConfigDword("DIO", name, &value)) {
            return;
        }
        mask[n] = static_cast<uint8_t>(value & 0xFF);
    }
}

}  // namespace

bool Tolmar::ReadConfigDword(const char* subkey, const char* name, uint32_t* value) {
    char path[kKeyPathSize];
    KeyPath(subkey, path);
    uint32_t type = 0;
    uint32_t data = 0;
    if (!win::NtSuccess(host_.Registry().QueryValue(path, name, &type, &data))) {
        return false;  // the result stays untouched
    }
    *value = type == win::kRegDword ? data : 0;  // another type reads 0 but is present
    return true;
}

bool Tolmar::QueryConfigDwords(const char* subkey, const char* const* names, uint32_t* values,
                               uint32_t count) {
    char path[kKeyPathSize];
    KeyPath(subkey, path);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t type = 0;
        uint32_t data = 0;
        const NtStatus status = host_.Registry().QueryValue(path, names[i], &type, &data);
        if (status == win::kStatusObjectNameNotFound) {
            values[i] = 0;  // absent value or key: the default
        } else if (!win::NtSuccess(status)) {
            return false;
        } else {
            values[i] = type == win::kRegDword ? data : 0;
        }
    }
    return true;
}

bool Tolmar::LoadTolmarConfig() {
    bool ok = true;
    ok = ReadConfigDword("HWMON", "SuperIO", &config.HwmChipType) && ok;
    ok = ReadConfigDword("WDT", "DeviceType", &config.WdtDeviceType) && ok;
    if (config.WdtDeviceType == kWdtOnSuperIo) {
        ok = ReadConfigDword("WDT", "SuperIO", &config.WdtChipType) && ok;
    } else {
        config.WdtChipType = kChipPorts;
    }
    ok = ReadConfigDword("DIO", "DeviceType", &config.DioDeviceType) && ok;
    const uint32_t dioType = config.DioDeviceType;
    if (dioType == kDioGroupMode || dioType == kDioPerBitMode) {
        config.DioChipType = 0;
        ReadConfigDword("DIO", "SuperIO", &config.DioChipType);  // absent: stays 0
    } else {
        config.DioChipType = kChipPorts;
    }
    if (dioType == kDioPerBitMode || dioType == kDioPerBitPorts) {
        ReadPerBitTables();
    }
    if (dioType == kDioGroupMode) {
        uint32_t group = 0;
        if (ReadConfigDword("DIO", "GPIOGroup", &group)) {
            config.DioInSel = static_cast<uint8_t>(group & 0xFF);
        }
        uint32_t outGroup = 0;
        if (ReadConfigDword("DIO", "GPIOOutGroup", &outGroup)) {
            config.DioOutSel = static_cast<uint8_t>(outGroup & 0xFF);
        }
    }
    config.loaded = dioType == 0 || ok;
    return config.loaded;
}

void Tolmar::ReadPerBitTables() {
    uint32_t inBits = 0;
    uint32_t outBits = 0;
    const bool counted =
        ReadConfigDword("DIO", "InBits", &inBits) && ReadConfigDword("DIO", "OutBits", &outBits);
    for (uint32_t n = 0; n < kPerBitTableSize; ++n) {
        config.InAddr[n] = 0;
        config.OutAddr[n] = 0;
        config.InMask[n] = 0;
        config.OutMask[n] = 0;
    }
    if (!counted) {
        config.DioInSel = 0;
        config.DioOutSel = 0;
        return;
    }
    config.DioInSel = static_cast<uint8_t>(inBits & 0xFF);
    config.DioOutSel = static_cast<uint8_t>(outBits & 0xFF);
    // The tables hold one entry per counted bit; the 8-bit counts bound the reads too.
    ReadBitEntries(*this, "InAddr", "InMask", config.DioInSel, config.InAddr, config.InMask);
    ReadBitEntries(*this, "OutAddr", "OutMask", config.DioOutSel, config.OutAddr, config.OutMask);
}

}  // namespace sarnok
