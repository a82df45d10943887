// Board strings and values: two process-wide tables, refreshed per request from the source
// the board profile names for each item.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "include/EApi.h"
#include "lib/helvacclient.h"

// The id of the board string that always answers "Empty".
constexpr uint32_t kBoardStringIdEmpty = 0xFFFFFFFF;
// What a value entry holds while no source has given it anything.
constexpr uint32_t kBoardValueUnknown = 0xFFFFFFFF;

struct BoardStringEntry {
    uint32_t Id;
    std::string Text;
};

struct BoardValueEntry {
    uint32_t Id;
    uint32_t Value;
};

constexpr size_t kBoardStringCount = 6;
constexpr size_t kBoardValueCount = 18;

// Both tables live for the life of the process; un-initialising the library keeps them.
struct BoardInfoState {
    std::array<BoardStringEntry, kBoardStringCount> strings = {{
        {kBoardStringIdEmpty, "Empty"},
        {EAPI_ID_BOARD_MANUFACTURER_STR, "Empty"},
        {EAPI_ID_BOARD_NAME_STR, "Empty"},
        {EAPI_ID_BOARD_SERIAL_STR, "Empty"},
        {EAPI_ID_BOARD_BIOS_REVISION_STR, "Empty"},
        {EAPI_ID_BOARD_PLATFORM_TYPE_STR, "COMExpress"},
    }};
    std::array<BoardValueEntry, kBoardValueCount> values = {{
        {EAPI_ID_BOARD_BOOT_COUNTER_VAL, kBoardValueUnknown},
        {EAPI_ID_BOARD_RUNNING_TIME_METER_VAL, kBoardValueUnknown},
        {EAPI_ID_BOARD_PNPID_VAL, 0xA741},             // "PMG" in compressed PnP form
        {EAPI_ID_BOARD_PLATFORM_REV_VAL, 0x02000000},  // 2.0
        {EAPI_ID_BOARD_DRIVER_VERSION_VAL, kBoardValueUnknown},
        {EAPI_ID_BOARD_LIB_VERSION_VAL, kBoardValueUnknown},
        {EAPI_ID_HWMON_CPU_TEMP, kBoardValueUnknown},
        {EAPI_ID_HWMON_CHIPSET_TEMP, kBoardValueUnknown},
        {EAPI_ID_HWMON_SYSTEM_TEMP, kBoardValueUnknown},
        {EAPI_ID_HWMON_VOLTAGE_VCORE, kBoardValueUnknown},
        {EAPI_ID_HWMON_VOLTAGE_2V5, kBoardValueUnknown},
        {EAPI_ID_HWMON_VOLTAGE_3V3, kBoardValueUnknown},
        {EAPI_ID_HWMON_VOLTAGE_VBAT, kBoardValueUnknown},
        {EAPI_ID_HWMON_VOLTAGE_5V, kBoardValueUnknown},
        {EAPI_ID_HWMON_VOLTAGE_5VSB, kBoardValueUnknown},
        {EAPI_ID_HWMON_VOLTAGE_12V, kBoardValueUnknown},
        {EAPI_ID_HWMON_FAN_CPU, kBoardValueUnknown},
        {EAPI_ID_HWMON_FAN_SYSTEM, kBoardValueUnknown},
    }};
    EcRegRequest request;
};

uint32_t EApiBoardGetStringAImpl(uint32_t Id, char* pBuffer, uint32_t* pBufLen);
uint32_t EApiBoardGetValueImpl(uint32_t Id, uint32_t* pValue);

// Runs the base-board management query and stores the property's text in the entry.
// 0 on success, 1 when the query fails (the entry keeps its text).
uint32_t QueryBaseBoardProperty(const char* property, BoardStringEntry* entry);
