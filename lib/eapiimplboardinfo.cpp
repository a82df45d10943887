/*
 * Answers board string and board value queries from two per-item tables. Each table row names a
 * field of the board profile, read through a pointer-to-member, whose selector picks where the
 * item comes from: nowhere, the library itself (a fixed constant or a base-board property), the
 * TOLMAR hardware monitor, or EC registers. The answer is stored in the matching entry of
 * Velmar().boardInfo before it is copied out, so a source that gives nothing new leaves the
 * entry's previous content in place. An Id must appear both in the state's entries and in the
 * source table. All EC reads share one request record in the state, so calls have to be
 * serialised, which the exported functions do by holding the call lock.
 */
#include "lib/eapiimplboardinfo.h"

#include <cstring>
#include <vector>

#include "lib/eapitrace.h"
#include "lib/tolmarhwmvalues.h"
#include "lib/velmarstate.h"
#include "platform/services.h"

namespace {

using ProfileValue = uint32_t BoardProfile::*;

// Where each board string comes from. Strings without a source selector are fixed texts.
struct BoardStringSource {
    // Matched against the caller's Id by a linear search, and the first match wins.
    uint32_t Id;
    ProfileValue source;  // nullptr: fixed
    // The base-board property queried when the selector names the library as the source; it is
    // unused otherwise.
    const char* property;
};

// Rows are found by Id, not by position. A row whose source is null leaves its entry's text as
// stored.
constexpr BoardStringSource kBoardStringSources[kBoardStringCount] = {
    {kBoardStringIdEmpty, nullptr, nullptr},
    {EAPI_ID_BOARD_MANUFACTURER_STR, &BoardProfile::RESOURCE_BOARD_MANUFACTURER_STR,
     "Manufacturer"},
    {EAPI_ID_BOARD_NAME_STR, &BoardProfile::RESOURCE_BOARD_NAME_STR, "Product"},
    {EAPI_ID_BOARD_SERIAL_STR, &BoardProfile::RESOURCE_BOARD_SERIAL_STR, "SerialNumber"},
    {EAPI_ID_BOARD_BIOS_REVISION_STR, &BoardProfile::RESOURCE_BOARD_BIOS_REVISION_STR, "Version"},
    {EAPI_ID_BOARD_PLATFORM_TYPE_STR, nullptr, nullptr},
};

// How the TOLMAR hardware monitor gives a value (source 2).
enum class TolmarRule : uint8_t { kKeep, kTemp, kVolt, kFan };

// How the EC gives a value (source 3).
enum class EcRule : uint8_t {
    // kKeep hands back the entry's current value unchanged, so an item with no EC registers keeps
    // whatever it last held.
    kKeep,
    kBootCounter,  // 0x0074..0x0077, big-endian
    kRunningTime,  // 0x0070:0x0071 days, 0x0072 hours, 0x0073 minutes
    kCelsius,      // one register in degrees Celsius, to tenths of a Kelvin
    kWord,         // a register pair, unscaled
    kVolt,         // a register pair in converter counts, to millivolts, then * mul / div
};

// One row per value, with columns for every source kind; only the columns of the kind the profile
// selects are used.
struct BoardValueSource {
    uint32_t Id;
    ProfileValue source;
    bool hasConstant;  // source 1: the library's own value, or keep
    uint32_t constant;
    TolmarRule tolmar;
    ProfileValue tolmarNode;  // the TOLMAR sensor the profile names
    EcRule ec;
    uint16_t ecHigh;  // the register (kCelsius) or the one giving bits 15..8
    uint16_t ecLow;   // the one giving bits 7..0
    uint32_t mul;
    uint32_t div;
};

using P = BoardProfile;
// clang-format off
constexpr BoardValueSource kBoardValueSources[kBoardValueCount] = {
    {EAPI_ID_BOARD_BOOT_COUNTER_VAL, &P::RESOURCE_BOARD_BOOT_COUNTER_VAL, false, 0,
     TolmarRule::kKeep, nullptr, EcRule::kBootCounter, 0, 0, 1, 1},
    {EAPI_ID_BOARD_RUNNING_TIME_METER_VAL, &P::RESOURCE_BOARD_RUNNING_TIME_METER_VAL, false, 0,
     TolmarRule::kKeep, nullptr, EcRule::kRunningTime, 0, 0, 1, 1},
    {EAPI_ID_BOARD_PNPID_VAL, &P::RESOURCE_BOARD_PNPID_VAL, true, 0x2C44,  // "QAL"
     TolmarRule::kKeep, nullptr, EcRule::kKeep, 0, 0, 1, 1},
    {EAPI_ID_BOARD_PLATFORM_REV_VAL, &P::RESOURCE_BOARD_PLATFORM_REV_VAL, true, 0x01000000,
     TolmarRule::kKeep, nullptr, EcRule::kKeep, 0, 0, 1, 1},
    {EAPI_ID_BOARD_DRIVER_VERSION_VAL, &P::RESOURCE_BOARD_DRIVER_VERSION_VAL, true, 0x01000000,
     TolmarRule::kKeep, nullptr, EcRule::kKeep, 0, 0, 1, 1},
    {EAPI_ID_BOARD_LIB_VERSION_VAL, &P::RESOURCE_BOARD_LIB_VERSION_VAL, true, 0x00070003,
     TolmarRule::kKeep, nullptr, EcRule::kKeep, 0, 0, 1, 1},
    {EAPI_ID_HWMON_CPU_TEMP, &P::RESOURCE_HWMON_CPU_TEMP, false, 0,
     TolmarRule::kTemp, &P::TOLMAR_ID_HWMON_CPU_TEMP, EcRule::kCelsius, 0x0200, 0, 1, 1},
    {EAPI_ID_HWMON_CHIPSET_TEMP, &P::RESOURCE_HWMON_CHIPSET_TEMP, false, 0,
     TolmarRule::kTemp, &P::TOLMAR_ID_HWMON_CHIPSET_TEMP, EcRule::kKeep, 0, 0, 1, 1},
    {EAPI_ID_HWMON_SYSTEM_TEMP, &P::RESOURCE_HWMON_SYSTEM_TEMP, false, 0,
     TolmarRule::kTemp, &P::TOLMAR_ID_HWMON_SYSTEM_TEMP, EcRule::kCelsius, 0x020E, 0, 1, 1},
    {EAPI_ID_HWMON_VOLTAGE_VCORE, &P::RESOURCE_HWMON_VOLTAGE_VCORE, false, 0,
     TolmarRule::kVolt, &P::TOLMAR_ID_HWMON_VOLTAGE_VCORE, EcRule::kVolt, 0x0212, 0x0213, 1, 1},
    {EAPI_ID_HWMON_VOLTAGE_2V5, &P::RESOURCE_HWMON_VOLTAGE_2V5, false, 0,
     TolmarRule::kVolt, &P::TOLMAR_ID_HWMON_VOLTAGE_2V5, EcRule::kKeep, 0, 0, 1, 1},
    {EAPI_ID_HWMON_VOLTAGE_3V3, &P::RESOURCE_HWMON_VOLTAGE_3V3, false, 0,
     TolmarRule::kVolt, &P::TOLMAR_ID_HWMON_VOLTAGE_3V3, EcRule::kVolt, 0x021A, 0x021B, 2, 1},
    {EAPI_ID_HWMON_VOLTAGE_VBAT, &P::RESOURCE_HWMON_VOLTAGE_VBAT, false, 0,
     TolmarRule::kVolt, &P::TOLMAR_ID_HWMON_VOLTAGE_VBAT, EcRule::kWord, 0x0025, 0x0024, 1, 1},
    {EAPI_ID_HWMON_VOLTAGE_5V, &P::RESOURCE_HWMON_VOLTAGE_5V, false, 0,
     TolmarRule::kVolt, &P::TOLMAR_ID_HWMON_VOLTAGE_5V, EcRule::kVolt, 0x021C, 0x021D, 2, 1},
    {EAPI_ID_HWMON_VOLTAGE_5VSB, &P::RESOURCE_HWMON_VOLTAGE_5VSB, false, 0,
     TolmarRule::kVolt, &P::TOLMAR_ID_HWMON_VOLTAGE_5VSB, EcRule::kKeep, 0, 0, 1, 1},
    {EAPI_ID_HWMON_VOLTAGE_12V, &P::RESOURCE_HWMON_VOLTAGE_12V, false, 0,
     TolmarRule::kVolt, &P::TOLMAR_ID_HWMON_VOLTAGE_12V, EcRule::kVolt, 0x021E, 0x021F, 43, 10},
    {EAPI_ID_HWMON_FAN_CPU, &P::RESOURCE_HWMON_FAN_CPU, false, 0,
     TolmarRule::kFan, &P::TOLMAR_ID_HWMON_FAN_CPU, EcRule::kWord, 0x0226, 0x0227, 1, 1},
    {EAPI_ID_HWMON_FAN_SYSTEM, &P::RESOURCE_HWMON_FAN_SYSTEM, false, 0,
     TolmarRule::kFan, &P::TOLMAR_ID_HWMON_FAN_SYSTEM, EcRule::kWord, 0x0228, 0x0229, 1, 1},
};
// clang-format on

// Tenths of a Kelvin from degrees Celsius.
constexpr uint32_t kKelvinTenthsAtZeroCelsius = 2731;

// One EC register; a failed read leaves the preset 0 in the record, so it counts as 0.
uint32_t BoardEcByte(uint16_t address) {
    // One record shared by all reads: the address is set anew each time and the data is cleared
    // before the read.
    EcRegRequest& request = Velmar().boardInfo.request;
    EcRegSetAddress(&request, address);
    request.data = 0;
    EcRegRead(Velmar().lib.ecHandle, &request);
    return request.data;
}

// The high register is read first, then the low one. Example: 0x01 and 0x2C give 300.
uint32_t BoardEcWord(uint16_t high, uint16_t low) {
    const uint32_t hi = BoardEcByte(high);
    return (hi << 8) | BoardEcByte(low);
}

// The EC's converter counts to millivolts; unsigned 32-bit, truncating.
uint32_t EcVoltage(uint32_t raw) {
    // Example: a raw 1024 gives 1024000 / 341 = 3002 mV. The largest word, 65535, times 1000 still
    // fits in 32 bits.
    return raw * 1000 / 341;
}

uint32_t EcValue(const BoardValueSource& src, uint32_t current) {
    switch (src.ec) {
        // Ascending addresses shifted in make 0x0074 the most significant byte. Example: 00 00 01
        // 02 gives 258.
        case EcRule::kBootCounter: {
            uint32_t count = 0;
            for (uint16_t address = 0x0074; address <= 0x0077; ++address) {
                count = (count << 8) | BoardEcByte(address);
            }
            return count;
        }
        // The result is in minutes. Example: 2 days, 3 hours and 4 minutes give (48 + 3) * 60 + 4
        // = 3064.
        case EcRule::kRunningTime: {
            const uint32_t days = BoardEcWord(0x0070, 0x0071);
            const uint32_t hours = BoardEcByte(0x0072);
            const uint32_t minutes = BoardEcByte(0x0073);
            return (days * 24 + hours) * 60 + minutes;
        }
        case EcRule::kCelsius:
            // Example: a register reading 45 gives 450 + 2731 = 3181.
            return BoardEcByte(src.ecHigh) * 10 + kKelvinTenthsAtZeroCelsius;
        case EcRule::kWord:
            return BoardEcWord(src.ecHigh, src.ecLow);
        case EcRule::kVolt:
            // Multiplied before dividing to keep precision. Example for 12 V: raw 1024 gives 3002
            // mV, then 3002 * 43 / 10 = 12908.
            return EcVoltage(BoardEcWord(src.ecHigh, src.ecLow)) * src.mul / src.div;
        case EcRule::kKeep:
            break;
    }
    return current;
}

uint32_t TolmarValue(const BoardValueSource& src, uint32_t current) {
    // Every row with a TOLMAR rule other than kKeep names a node, so node 0 only goes with kKeep,
    // which does not use it.
    const uint32_t node = src.tolmarNode != nullptr ? Velmar().profile.*src.tolmarNode : 0;
    switch (src.tolmar) {
        case TolmarRule::kTemp:
            return TolmarHwmValue(kTolmarHwmClassTemp, node);  // 0 for a node above 2
        case TolmarRule::kVolt:
            return TolmarHwmValue(kTolmarHwmClassVolt, node);
        case TolmarRule::kFan:
            return TolmarHwmValue(kTolmarHwmClassFan, node);
        case TolmarRule::kKeep:
            break;
    }
    return current;
}

// Refreshes the entry from its source; false when the item is not available.
bool BoardValueRefresh(const BoardValueSource& src, BoardValueEntry* entry) {
    // A false result makes the caller answer UNSUPPORTED after the entry has been set to the
    // unknown value. A library source without a constant, such as the boot counter, keeps the
    // stored value.
    switch (Velmar().profile.*src.source) {
        case kSourceNone:
            entry->Value = kBoardValueUnknown;
            return false;
        case kSourceSoftware:
            if (src.hasConstant) {
                entry->Value = src.constant;
            }
            return true;
        case kSourceTolmar:
            entry->Value = TolmarValue(src, entry->Value);
            return true;
        case kSourceEc:
            entry->Value = EcValue(src, entry->Value);
            return true;
        default:
            return true;  // an unknown source keeps what the entry holds
    }
}

}  // namespace

// Returns 0 when the query ran and 1 when there is no base-board service or the query fails, in
// which case the entry is left as it was.
uint32_t QueryBaseBoardProperty(const char* property, BoardStringEntry* entry) {
    platform::BaseBoard* baseBoard = platform::Services().baseBoard;
    std::vector<platform::BaseBoard::Object> objects;
    if (baseBoard == nullptr || !baseBoard->QueryProperty(property, &objects)) {
        return 1;
    }
    // Every object returned replaces the text in turn, so the last one wins.
    for (const platform::BaseBoard::Object& object : objects) {
        switch (object.result) {
            case platform::PropertyResult::kText:
                // The assignment reads through c_str, so the text stops at the first NUL inside
                // the property.
                entry->Text.assign(object.text.c_str());  // up to the first NUL
                break;
            case platform::PropertyResult::kNull:
                entry->Text.clear();
                break;
            case platform::PropertyResult::kUnreadable:
                break;
        }
    }
    return 0;
}

uint32_t EApiBoardGetStringAImpl(uint32_t Id, char* pBuffer, uint32_t* pBufLen) {
    BoardStringEntry* found = nullptr;
    for (BoardStringEntry& candidate : Velmar().boardInfo.strings) {
        if (candidate.Id == Id) {
            found = &candidate;
            break;
        }
    }
    if (found == nullptr) {
        EAPI_REPORT_ERR(EAPI_STATUS_UNSUPPORTED, "Unrecognised String ID");
        return EAPI_STATUS_UNSUPPORTED;
    }
    BoardStringEntry& entry = *found;
    const BoardStringSource* src = nullptr;
    for (const BoardStringSource& candidate : kBoardStringSources) {
        if (candidate.Id == Id) {
            src = &candidate;
            break;
        }
    }
    // Only a library source refreshes the text and only no source clears it; any other selector
    // serves the stored text.
    if (src != nullptr && src->source != nullptr) {
        switch (Velmar().profile.*src->source) {
            case kSourceSoftware:
                QueryBaseBoardProperty(src->property, &entry);  // on failure the text stays
                break;
            case kSourceNone:
                entry.Text.clear();
                break;
            default:
                break;
        }
    }

    // The size counts the terminating NUL. Example: "ABC" with a given length of 2 sets *pBufLen
    // to 4, copies "A" plus NUL and returns MORE_DATA; a given length of 0 copies nothing.
    const uint32_t needed = static_cast<uint32_t>(entry.Text.size()) + 1;
    const uint32_t given = *pBufLen;
    *pBufLen = needed;
    uint32_t status = EAPI_STATUS_SUCCESS;
    uint32_t count = needed;
    if (given < needed) {
        EAPI_REPORT_ERR(EAPI_STATUS_MORE_DATA, "pBuffer Overrun Prevented");
        status = EAPI_STATUS_MORE_DATA;
        count = given;
    }
    if (count != 0 && pBuffer != nullptr) {
        // A cut text still ends in NUL.
        std::memcpy(pBuffer, entry.Text.c_str(), count);
        pBuffer[count - 1] = '\0';
    }
    if (status == EAPI_STATUS_SUCCESS) {
        EAPI_REPORT_LOG(status, "");
    }
    return status;
}

uint32_t EApiBoardGetValueImpl(uint32_t Id, uint32_t* pValue) {
    BoardValueEntry* entry = nullptr;
    for (BoardValueEntry& candidate : Velmar().boardInfo.values) {
        if (candidate.Id == Id) {
            entry = &candidate;
            break;
        }
    }
    const BoardValueSource* src = nullptr;
    for (const BoardValueSource& candidate : kBoardValueSources) {
        if (candidate.Id == Id) {
            src = &candidate;
            break;
        }
    }
    // The value is refreshed only when both the state entry and the source row exist; without
    // either, nothing changes and the answer is UNSUPPORTED.
    if (entry == nullptr || src == nullptr || !BoardValueRefresh(*src, entry)) {
        EAPI_REPORT_ERR(EAPI_STATUS_UNSUPPORTED, "Unrecognised Value ID");
        return EAPI_STATUS_UNSUPPORTED;
    }
    *pValue = entry->Value;
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}
