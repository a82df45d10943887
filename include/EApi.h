/*
 * EApi.h - Embedded API (EAPI 1.0) interface of the Velmar library.
 *
 * Status codes, identifiers and the 25 exported functions. Usable from C and C++.
 * Every function returns an EApiStatus_t; all counts, lengths, offsets, masks,
 * levels and values are 32-bit unsigned.
 *
 * Threads: the functions may be called from several threads of a program at once.
 * Calls take turns: each runs to its end before the next one starts (a watchdog
 * trigger waits for a storage read of another thread, and the other way round).
 */
#ifndef EAPI_H
#define EAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Calling convention of the exported functions: stdcall on 32-bit Windows, the default elsewhere.
 */
#if defined(_WIN32) && !defined(_WIN64)
#define EAPI_CALLTYPE __stdcall
#else
#define EAPI_CALLTYPE
#endif

/* Every exported function returns this; 0 is success, and the error codes sit near the top of the
   32-bit range. */
typedef uint32_t EApiStatus_t;
typedef uint32_t EApiId_t;

/* Version encoding: major in bits 31-24, minor in 23-16, revision in 15-0. */
#define EAPI_VER_MASK_VER 0xFF000000u
/* These masks cover the same bit fields that EAPI_VER_GET_REV and EAPI_VER_GET_BUILD extract. */
#define EAPI_VER_MASK_REV 0x00FF0000u
#define EAPI_VER_MASK_BUILD 0x0000FFFFu
#define EAPI_VER_GET_VER(x) ((uint32_t)(((x) >> 24) & 0xFFu))
#define EAPI_VER_GET_REV(x) ((uint32_t)(((x) >> 16) & 0xFFu))
#define EAPI_VER_GET_BUILD(x) ((uint32_t)((x)&0xFFFFu))
/* Each field is masked before shifting: EAPI_VER_CREATE(1, 0x1FF, 2) keeps revision 0xFF and gives
   0x01FF0002. */
#define EAPI_VER_CREATE(Version, Revision, Build)                                            \
    ((uint32_t)((((uint32_t)(Version)&0xFFu) << 24) | (((uint32_t)(Revision)&0xFFu) << 16) | \
                ((uint32_t)(Build)&0xFFFFu)))
#define EAPI_VER 1
#define EAPI_REVISION 0
/* Works out to 0x01000000. */
#define EAPI_VERSION EAPI_VER_CREATE(EAPI_VER, EAPI_REVISION, 0)

/* Status codes */
#define EAPI_STATUS_NOT_INITIALIZED 0xFFFFFFFFu
#define EAPI_STATUS_INITIALIZED 0xFFFFFFFEu
#define EAPI_STATUS_ALLOC_ERROR 0xFFFFFFFDu
#define EAPI_STATUS_DRIVER_TIMEOUT 0xFFFFFFFCu
/* Bits 15 to 8 group the codes: 0xFF library state and driver timeout, 0xFE parameter checks, 0xFC
   unsupported, 0xFB lookup and bus timing, 0xFA read and write, 0xF9 more data, 0xF0 generic
   error. */
#define EAPI_STATUS_INVALID_PARAMETER 0xFFFFFEFFu
#define EAPI_STATUS_INVALID_BLOCK_ALIGNMENT 0xFFFFFEFEu
#define EAPI_STATUS_INVALID_BLOCK_LENGTH 0xFFFFFEFDu
#define EAPI_STATUS_INVALID_DIRECTION 0xFFFFFEFCu
#define EAPI_STATUS_INVALID_BITMASK 0xFFFFFEFBu
#define EAPI_STATUS_RUNNING 0xFFFFFEFAu
#define EAPI_STATUS_UNSUPPORTED 0xFFFFFCFFu
#define EAPI_STATUS_NOT_FOUND 0xFFFFFBFFu
#define EAPI_STATUS_TIMEOUT 0xFFFFFBFEu
#define EAPI_STATUS_BUSY_COLLISION 0xFFFFFBFDu
#define EAPI_STATUS_READ_ERROR 0xFFFFFAFFu
#define EAPI_STATUS_WRITE_ERROR 0xFFFFFAFEu
#define EAPI_STATUS_MORE_DATA 0xFFFFF9FFu
#define EAPI_STATUS_ERROR 0xFFFFF0FFu
#define EAPI_STATUS_SUCCESS 0u

/* Board strings */
#define EAPI_ID_BOARD_MANUFACTURER_STR 0u
#define EAPI_ID_BOARD_NAME_STR 1u
#define EAPI_ID_BOARD_REVISION_STR 2u
#define EAPI_ID_BOARD_SERIAL_STR 3u
#define EAPI_ID_BOARD_BIOS_REVISION_STR 4u
#define EAPI_ID_BOARD_HW_REVISION_STR 5u
#define EAPI_ID_BOARD_PLATFORM_TYPE_STR 6u

/* Board values */
#define EAPI_ID_GET_EAPI_SPEC_VERSION 0u
/* Value ids reuse the string ids' numbers, so id 1 is the board name for EApiBoardGetStringA but
   the boot counter for EApiBoardGetValue. An id has meaning only with its function. */
#define EAPI_ID_BOARD_BOOT_COUNTER_VAL 1u
#define EAPI_ID_BOARD_RUNNING_TIME_METER_VAL 2u
#define EAPI_ID_BOARD_PNPID_VAL 3u
#define EAPI_ID_BOARD_PLATFORM_REV_VAL 4u
/* Ids fall into blocks: 0x10000 for versions and 0x20000 for temperatures. Voltages start at
   0x21000 and step by 4 (VCORE 0x21004, 2V5 0x21008), and fans start at 0x22000. */
#define EAPI_ID_BOARD_DRIVER_VERSION_VAL 0x10000u
#define EAPI_ID_BOARD_LIB_VERSION_VAL 0x10001u
#define EAPI_ID_HWMON_CPU_TEMP 0x20000u
#define EAPI_ID_HWMON_CHIPSET_TEMP 0x20001u
#define EAPI_ID_HWMON_SYSTEM_TEMP 0x20002u
#define EAPI_ID_HWMON_VOLTAGE_VCORE 0x21004u
#define EAPI_ID_HWMON_VOLTAGE_2V5 0x21008u
#define EAPI_ID_HWMON_VOLTAGE_3V3 0x2100Cu
#define EAPI_ID_HWMON_VOLTAGE_VBAT 0x21010u
#define EAPI_ID_HWMON_VOLTAGE_5V 0x21014u
#define EAPI_ID_HWMON_VOLTAGE_5VSB 0x21018u
#define EAPI_ID_HWMON_VOLTAGE_12V 0x2101Cu
#define EAPI_ID_HWMON_FAN_CPU 0x22000u
#define EAPI_ID_HWMON_FAN_SYSTEM 0x22001u

/* Temperatures are in tenths of a Kelvin: degrees Celsius x 10 + 2731. */
#define EAPI_KELVINS_OFFSET 2731
/* Encoding 25 °C gives 25 × 10 + 2731 = 2981, and decoding 2981 returns 25. Decoding divides with
   truncation toward zero, so 2985 gives 25 and 2725 gives (−6) / 10 = 0. */
#define EAPI_ENCODE_CELCIUS(Celsius) ((uint32_t)(((Celsius)*10) + EAPI_KELVINS_OFFSET))
#define EAPI_DECODE_CELCIUS(Value) ((int32_t)(((int32_t)(Value)-EAPI_KELVINS_OFFSET) / 10))

/* Backlight */
#define EAPI_ID_BACKLIGHT_1 0u
#define EAPI_ID_BACKLIGHT_2 1u
#define EAPI_ID_BACKLIGHT_3 2u
#define EAPI_BACKLIGHT_SET_ON 0u
/* Enable uses 0 for on and all ones for off; brightness runs from 0 (dimmest) to 255 (brightest). */
#define EAPI_BACKLIGHT_SET_OFF 0xFFFFFFFFu
#define EAPI_BACKLIGHT_SET_DIMEST 0u
#define EAPI_BACKLIGHT_SET_BRIGHTEST 255u

/* Vendor-specific identifiers: 0xF0000000 + (compressed PnP code << 12) + number. */
#define EAPI_CREATE_CUST_ID(Id1, Id2, Id3, Id) \
    ((uint32_t)(0xF0000000u | (EAPI_CREATE_PNPID(Id1, Id2, Id3) << 12) | ((Id)&0xFFFu)))
/* Swaps the two low bytes: 0x0443 becomes 0x4304. */
#define EAPI_PNPID_SWAP16(x) ((uint32_t)((((x) >> 8) & 0xFFu) | (((x)&0xFFu) << 8)))
/* Maps letters A to Z to 1 to 26 in five bits each, then swaps bytes. "ABC" gives 1<<10 | 2<<5 | 3
   = 0x0443, swapped to 0x4304. EAPI_CREATE_CUST_ID('A','B','C',0) is then 0xF0000000 | 0x4304000 =
   0xF4304000. */
#define EAPI_CREATE_PNPID(Id1, Id2, Id3)                              \
    EAPI_PNPID_SWAP16(((((uint32_t)(Id1) - 'A' + 1) & 0x1Fu) << 10) | \
                      ((((uint32_t)(Id2) - 'A' + 1) & 0x1Fu) << 5) |  \
                      (((uint32_t)(Id3) - 'A' + 1) & 0x1Fu))

/* Storage */
#define EAPI_ID_STORAGE_STD 0u
#define EAPI_ID_STORAGE_ZEP 0xFB068168u

/* I2C */
#define EAPI_ID_I2C_EXTERNAL 0u
#define EAPI_ID_I2C_LVDS_1 1u
#define EAPI_ID_I2C_LVDS_2 2u

/* A 7-bit address moves up one bit: 0x50 encodes as 0xA0. Decoding drops bit 0, so 0xA1 also
   decodes to 0x50. */
#define EAPI_I2C_ENC_7BIT_ADDR(x) ((uint32_t)(((x)&0x7Fu) << 1))
#define EAPI_I2C_DEC_7BIT_ADDR(x) ((uint32_t)(((x) >> 1) & 0x7Fu))
/* Keeps the low byte and moves address bits 9 and 8 up to bits 10 and 9 under the 0xF000 mark.
   0x2A5 gives 0xF000 | 0x400 | 0xA5 = 0xF4A5, which EAPI_I2C_IS_10BIT_ADDR accepts because its top
   five bits are 11110. */
#define EAPI_I2C_ENC_10BIT_ADDR(x) ((uint32_t)(0xF000u | (((x)&0x300u) << 1) | ((x)&0xFFu)))
#define EAPI_I2C_IS_10BIT_ADDR(x) ((((x)&0xF800u) == 0xF000u))
/* Any value without that 11110 head counts as 7-bit, and every 7-bit encoding (at most 0xFE) is
   one of them. */
#define EAPI_I2C_IS_7BIT_ADDR(x) (!EAPI_I2C_IS_10BIT_ADDR(x))

/* Bits 31 and 30 carry the command type: 00 standard 8-bit, 01 none, 10 extended 16-bit. 11
   matches none of the EAPI_I2C_IS_* tests. */
#define EAPI_I2C_STD_CMD (0u << 30)
#define EAPI_I2C_EXT_CMD (2u << 30)
#define EAPI_I2C_NO_CMD (1u << 30)
#define EAPI_I2C_CMD_TYPE_MASK (3u << 30)
/* The command is masked to its width: EAPI_I2C_ENC_STD_CMD(0x1234) keeps 0x34, while the extended
   form keeps 0x1234 with bit 31 set. */
#define EAPI_I2C_ENC_STD_CMD(x) ((uint32_t)(((x)&0xFFu) | EAPI_I2C_STD_CMD))
#define EAPI_I2C_ENC_EXT_CMD(x) ((uint32_t)(((x)&0xFFFFu) | EAPI_I2C_EXT_CMD))
#define EAPI_I2C_IS_EXT_CMD(x) ((uint32_t)(((x)&EAPI_I2C_CMD_TYPE_MASK) == EAPI_I2C_EXT_CMD))
#define EAPI_I2C_IS_STD_CMD(x) ((uint32_t)(((x)&EAPI_I2C_CMD_TYPE_MASK) == EAPI_I2C_STD_CMD))
#define EAPI_I2C_IS_NO_CMD(x) ((uint32_t)(((x)&EAPI_I2C_CMD_TYPE_MASK) == EAPI_I2C_NO_CMD))

/* GPIO */
#define EAPI_GPIO_GPIO_ID(GPIO_NUM) ((uint32_t)(GPIO_NUM))
#define EAPI_GPIO_GPIO_BITMASK 1u
#define EAPI_ID_GPIO_GPIO00 EAPI_GPIO_GPIO_ID(0)
#define EAPI_ID_GPIO_GPIO01 EAPI_GPIO_GPIO_ID(1)
#define EAPI_ID_GPIO_GPIO02 EAPI_GPIO_GPIO_ID(2)
#define EAPI_ID_GPIO_GPIO03 EAPI_GPIO_GPIO_ID(3)
#define EAPI_ID_GPIO_GPIO04 EAPI_GPIO_GPIO_ID(4)
#define EAPI_ID_GPIO_GPIO05 EAPI_GPIO_GPIO_ID(5)
#define EAPI_ID_GPIO_GPIO06 EAPI_GPIO_GPIO_ID(6)
#define EAPI_ID_GPIO_GPIO07 EAPI_GPIO_GPIO_ID(7)
/* A bank id is 0x10000 plus the GPIO number divided by 32, so GPIO 40 lies in bank 0x10001, which
   covers GPIOs 32 to 63. */
#define EAPI_GPIO_BANK_ID(GPIO_NUM) ((uint32_t)(0x10000u | ((GPIO_NUM) >> 5)))
#define EAPI_ID_GPIO_BANK00 EAPI_GPIO_BANK_ID(0)
#define EAPI_ID_GPIO_BANK01 EAPI_GPIO_BANK_ID(32)
#define EAPI_ID_GPIO_BANK02 EAPI_GPIO_BANK_ID(64)
#define EAPI_GPIO_BITMASK_SELECT 1u
#define EAPI_GPIO_BITMASK_NOSELECT 0u
#define EAPI_GPIO_LOW 0u
#define EAPI_GPIO_HIGH 1u
/* Direction bits: 1 means input and 0 means output. */
#define EAPI_GPIO_INPUT 1u
#define EAPI_GPIO_OUTPUT 0u

/* Library: ordinals 2 and 3 */
EApiStatus_t EAPI_CALLTYPE EApiLibInitialize(void);
EApiStatus_t EAPI_CALLTYPE EApiLibUnInitialize(void);

/* Board information: ordinals 4 and 5 */
EApiStatus_t EAPI_CALLTYPE EApiBoardGetStringA(EApiId_t Id, char* pBuffer, uint32_t* pBufLen);
EApiStatus_t EAPI_CALLTYPE EApiBoardGetValue(EApiId_t Id, uint32_t* pValue);

/* Backlight: ordinals 6 to 9 */
EApiStatus_t EAPI_CALLTYPE EApiVgaGetBacklightEnable(EApiId_t Id, uint32_t* pEnable);
EApiStatus_t EAPI_CALLTYPE EApiVgaSetBacklightEnable(EApiId_t Id, uint32_t Enable);
EApiStatus_t EAPI_CALLTYPE EApiVgaGetBacklightBrightness(EApiId_t Id, uint32_t* pBright);
EApiStatus_t EAPI_CALLTYPE EApiVgaSetBacklightBrightness(EApiId_t Id, uint32_t Bright);

/* Storage: ordinals 10 to 12 */
EApiStatus_t EAPI_CALLTYPE EApiStorageCap(EApiId_t Id, uint32_t* pStorageSize,
                                          uint32_t* pBlockLength);
EApiStatus_t EAPI_CALLTYPE EApiStorageAreaRead(EApiId_t Id, uint32_t Offset, void* pBuffer,
                                               uint32_t BufLen, uint32_t ByteCnt);
EApiStatus_t EAPI_CALLTYPE EApiStorageAreaWrite(EApiId_t Id, uint32_t Offset, void* pBuffer,
                                                uint32_t ByteCnt);

/* I2C: ordinals 13 to 17 */
EApiStatus_t EAPI_CALLTYPE EApiI2CGetBusCap(EApiId_t Id, uint32_t* pMaxBlkLen);
EApiStatus_t EAPI_CALLTYPE EApiI2CWriteReadRaw(EApiId_t Id, uint8_t Addr, void* pWBuffer,
                                               uint32_t WriteBCnt, void* pRBuffer, uint32_t RBufLen,
                                               uint32_t ReadBCnt);
EApiStatus_t EAPI_CALLTYPE EApiI2CReadTransfer(EApiId_t Id, uint32_t Addr, uint32_t Cmd,
                                               void* pBuffer, uint32_t BufLen, uint32_t ByteCnt);
EApiStatus_t EAPI_CALLTYPE EApiI2CWriteTransfer(EApiId_t Id, uint32_t Addr, uint32_t Cmd,
                                                void* pBuffer, uint32_t ByteCnt);
EApiStatus_t EAPI_CALLTYPE EApiI2CProbeDevice(EApiId_t Id, uint32_t Addr);

/* Watchdog: ordinals 18 to 21 */
EApiStatus_t EAPI_CALLTYPE EApiWDogGetCap(uint32_t* pMaxDelay, uint32_t* pMaxEventTimeout,
                                          uint32_t* pMaxResetTimeout);
EApiStatus_t EAPI_CALLTYPE EApiWDogTrigger(void);
EApiStatus_t EAPI_CALLTYPE EApiWDogStart(uint32_t Delay, uint32_t EventTimeout,
                                         uint32_t ResetTimeout);
EApiStatus_t EAPI_CALLTYPE EApiWDogStop(void);

/* GPIO: ordinals 22 to 26 */
EApiStatus_t EAPI_CALLTYPE EApiGPIOGetLevel(EApiId_t Id, uint32_t Bitmask, uint32_t* pLevel);
EApiStatus_t EAPI_CALLTYPE EApiGPIOSetLevel(EApiId_t Id, uint32_t Bitmask, uint32_t Level);
EApiStatus_t EAPI_CALLTYPE EApiGPIOGetDirection(EApiId_t Id, uint32_t Bitmask,
                                                uint32_t* pDirection);
EApiStatus_t EAPI_CALLTYPE EApiGPIOSetDirection(EApiId_t Id, uint32_t Bitmask, uint32_t Direction);
EApiStatus_t EAPI_CALLTYPE EApiGPIOGetDirectionCaps(EApiId_t Id, uint32_t* pInputs,
                                                    uint32_t* pOutputs);

#ifdef __cplusplus
}
#endif

#endif /* EAPI_H */
