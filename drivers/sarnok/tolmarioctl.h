// The contract between Sarnok and its callers: the device's names, its eighteen control codes
// and the records that cross the device boundary (little-endian, byte offsets fixed).
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

namespace sarnok {

constexpr const char* kDevicePath = "\\\\.\\TolmarDev";  // what user programs open
constexpr const char* kDeviceName = "\\Device\\Tolmar0";
constexpr const char* kLinkName = "\\DosDevices\\TolmarDev";
constexpr uint32_t kDeviceType = 0x8820;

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
static_assert(IOCTL_TOLMAR_DIO_READ_OUTPUTS == 0x88202030u);
static_assert(IOCTL_TOLMAR_WDT_SET_TIMEOUT == 0x8820A040u);
static_assert(IOCTL_TOLMAR_CD_SET_LEVEL == 0x8820A064u);

// TolmarHwmRecord: five 32-bit fan speeds, ten raw voltages, three signed temperatures, and
// three zero bytes.
constexpr uint32_t kHwmRecordLength = 36;
constexpr uint32_t kHwmFanOffset = 0;
constexpr uint32_t kHwmVoltageOffset = 20;
constexpr uint32_t kHwmTemperatureOffset = 30;

// TolmarFanControlRequest: index, mode, value, off limit, start limit, -, start duty, slope.
constexpr uint32_t kFanControlLength = 8;
constexpr uint32_t kFanControlValueByte = 2;
constexpr uint8_t kFanControlValueMax = 0x7F;

// TolmarWdtTimeout: 16-bit Count, 16-bit Unit.
struct TolmarWdtTimeout {
    uint16_t Count;
    uint16_t Unit;
};
constexpr uint32_t kWdtTimeoutLength = 4;
constexpr uint16_t kWdtUnitSeconds = 1;
constexpr uint16_t kWdtUnitMinutes = 2;

// TolmarWdtCaps: 16-bit MaxCount, 16-bit UnitMask (bit 0 seconds, bit 1 minutes).
struct TolmarWdtCaps {
    uint16_t MaxCount;
    uint16_t UnitMask;
};
constexpr uint32_t kWdtCapsLength = 4;

constexpr uint32_t kDioWordLength = 2;
constexpr uint32_t kReservedEchoLength = 2;

}  // namespace sarnok
