// The contract between Sarnok and its callers: the device names, the eighteen control codes
// and every record that crosses the device boundary.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"

namespace sarnok {

constexpr const char* kDevicePath = "\\\\.\\TolmarDev";  // what user programs open
constexpr const char* kDeviceName = "\\Device\\Tolmar0";
constexpr const char* kLinkName = "\\DosDevices\\TolmarDev";
constexpr const char* kServiceName = "TOLMAR";
constexpr uint32_t kDeviceType = 0x8820;

// Codes with write access need a handle opened for writing.
constexpr uint32_t Code(uint32_t function, uint32_t access) {
    return win::CtlCode(kDeviceType, function, win::kMethodBuffered, access);
}

constexpr uint32_t IOCTL_TOLMAR_HWM_GET_DATA = Code(0x800, win::kFileAnyAccess);
constexpr uint32_t IOCTL_TOLMAR_HWM_FAN_CONTROL = Code(0x801, win::kFileAnyAccess);
constexpr uint32_t IOCTL_TOLMAR_RESERVED_804 = Code(0x804, win::kFileAnyAccess);
constexpr uint32_t IOCTL_TOLMAR_RESERVED_805 = Code(0x805, win::kFileAnyAccess);
constexpr uint32_t IOCTL_TOLMAR_DIO_GET_CONFIG = Code(0x809, win::kFileAnyAccess);
constexpr uint32_t IOCTL_TOLMAR_DIO_READ_INPUTS = Code(0x80A, win::kFileAnyAccess);
constexpr uint32_t IOCTL_TOLMAR_DIO_WRITE_OUTPUTS = Code(0x80B, win::kFileAnyAccess);
constexpr uint32_t IOCTL_TOLMAR_DIO_READ_OUTPUTS = Code(0x80C, win::kFileAnyAccess);
constexpr uint32_t IOCTL_TOLMAR_WDT_SET_TIMEOUT = Code(0x810, win::kFileWriteAccess);
constexpr uint32_t IOCTL_TOLMAR_WDT_START = Code(0x811, win::kFileWriteAccess);
constexpr uint32_t IOCTL_TOLMAR_WDT_STOP = Code(0x812, win::kFileWriteAccess);
constexpr uint32_t IOCTL_TOLMAR_WDT_TRIGGER = Code(0x813, win::kFileWriteAccess);
constexpr uint32_t IOCTL_TOLMAR_WDT_GET_CAPS = Code(0x814, win::kFileWriteAccess);
constexpr uint32_t IOCTL_TOLMAR_CD_READ_STATUS = Code(0x815, win::kFileWriteAccess);
constexpr uint32_t IOCTL_TOLMAR_CD_PULSE = Code(0x816, win::kFileWriteAccess);
constexpr uint32_t IOCTL_TOLMAR_CD_GET_COUNT = Code(0x817, win::kFileWriteAccess);
constexpr uint32_t IOCTL_TOLMAR_DIO_SET_DIRECTION = Code(0x818, win::kFileWriteAccess);
constexpr uint32_t IOCTL_TOLMAR_CD_SET_LEVEL = Code(0x819, win::kFileWriteAccess);

static_assert(IOCTL_TOLMAR_HWM_GET_DATA == 0x88202000u);
static_assert(IOCTL_TOLMAR_DIO_GET_CONFIG == 0x88202024u);
static_assert(IOCTL_TOLMAR_DIO_READ_OUTPUTS == 0x88202030u);
static_assert(IOCTL_TOLMAR_WDT_SET_TIMEOUT == 0x8820A040u);
static_assert(IOCTL_TOLMAR_CD_SET_LEVEL == 0x8820A064u);

// The records travel in the host's byte order; every board is x86, so that is little-endian.
static_assert(std::endian::native == std::endian::little);

// IOCTL_TOLMAR_HWM_GET_DATA's reply. Fields a chip does not fill are 0.
struct TolmarHwmRecord {
    uint32_t Fan[5];   // revolutions per minute; 0 when stopped, absent or out of range
    uint8_t Volt[10];  // voltage channels 0 to 9, raw 8-bit converter readings
    int8_t Temp[3];    // degrees Celsius
    uint8_t Zero[3];
};
static_assert(sizeof(TolmarHwmRecord) == 36);
static_assert(offsetof(TolmarHwmRecord, Volt) == 20);
static_assert(offsetof(TolmarHwmRecord, Temp) == 30);

// IOCTL_TOLMAR_HWM_FAN_CONTROL's request; the reply is the same eight bytes.
struct TolmarFanControlRequest {
    uint8_t Fan;      // 0-based
    uint8_t Mode;     // kFanModeOnOff, kFanModeManual, kFanModeAuto
    uint8_t Value;    // on/off: 0 off, other full on; manual: duty 0 to 127
    uint8_t OffTemp;  // automatic mode's limits, duty and slope
    uint8_t StartTemp;
    uint8_t Unused;
    uint8_t StartDuty;
    uint8_t Slope;
};
static_assert(sizeof(TolmarFanControlRequest) == 8);
constexpr uint8_t kFanModeOnOff = 0;
constexpr uint8_t kFanModeManual = 1;
constexpr uint8_t kFanModeAuto = 2;
constexpr uint8_t kFanMaxValue = 0x7F;

// IOCTL_TOLMAR_WDT_SET_TIMEOUT's request.
struct TolmarWdtTimeout {
    uint16_t Count;  // the timeout in units
    uint16_t Unit;   // kWdtUnitSeconds or kWdtUnitMinutes
};
static_assert(sizeof(TolmarWdtTimeout) == 4);
constexpr uint16_t kWdtUnitSeconds = 1;
constexpr uint16_t kWdtUnitMinutes = 2;

// IOCTL_TOLMAR_WDT_GET_CAPS's reply.
struct TolmarWdtCaps {
    uint16_t MaxCount;
    uint16_t UnitMask;  // bit 0 seconds allowed, bit 1 minutes allowed
};
static_assert(sizeof(TolmarWdtCaps) == 4);

// The digital I/O words are 16 bits; the configuration word is outputs x 256 + inputs.
using TolmarDioWord = uint16_t;
constexpr uint8_t DioOutputCount(TolmarDioWord config) {
    return static_cast<uint8_t>(config >> 8);
}
constexpr uint8_t DioInputCount(TolmarDioWord config) {
    return static_cast<uint8_t>(config & 0xFF);
}

// What each request and reply carries, as the dispatch checks it.
constexpr uint32_t kHwmRecordLength = sizeof(TolmarHwmRecord);
constexpr uint32_t kFanControlLength = sizeof(TolmarFanControlRequest);
constexpr uint32_t kFanControlValueByte = offsetof(TolmarFanControlRequest, Value);
constexpr uint32_t kWdtTimeoutLength = sizeof(TolmarWdtTimeout);
constexpr uint32_t kWdtCapsLength = sizeof(TolmarWdtCaps);
constexpr uint32_t kDioWordLength = sizeof(TolmarDioWord);
constexpr uint32_t kReservedEchoLength = 2;  // the reserved codes echo two input bytes

}  // namespace sarnok
