"""The numbers and encoders of the public header EApi.h, under the header's own names.

Status codes, identifiers and the header's function-like macros (version, PnP id, I2C address
and command, GPIO identifiers), so that Python code reads as the C code it stands beside.
The macros keep the header's arithmetic: they mask their arguments as the C macros do, and
return integers (the predicates return bool).
"""

from __future__ import annotations

# Version encoding: major in bits 31-24, minor in 23-16, revision in 15-0.
EAPI_VER_MASK_VER = 0xFF000000
EAPI_VER_MASK_REV = 0x00FF0000
EAPI_VER_MASK_BUILD = 0x0000FFFF


def EAPI_VER_GET_VER(x: int) -> int:
    return (x >> 24) & 0xFF


def EAPI_VER_GET_REV(x: int) -> int:
    return (x >> 16) & 0xFF


def EAPI_VER_GET_BUILD(x: int) -> int:
    return x & 0xFFFF


def EAPI_VER_CREATE(version: int, revision: int, build: int) -> int:
    return ((version & 0xFF) << 24) | ((revision & 0xFF) << 16) | (build & 0xFFFF)


EAPI_VER = 1
EAPI_REVISION = 0
EAPI_VERSION = EAPI_VER_CREATE(EAPI_VER, EAPI_REVISION, 0)

# Status codes
EAPI_STATUS_NOT_INITIALIZED = 0xFFFFFFFF
EAPI_STATUS_INITIALIZED = 0xFFFFFFFE
EAPI_STATUS_ALLOC_ERROR = 0xFFFFFFFD
EAPI_STATUS_DRIVER_TIMEOUT = 0xFFFFFFFC
EAPI_STATUS_INVALID_PARAMETER = 0xFFFFFEFF
EAPI_STATUS_INVALID_BLOCK_ALIGNMENT = 0xFFFFFEFE
EAPI_STATUS_INVALID_BLOCK_LENGTH = 0xFFFFFEFD
EAPI_STATUS_INVALID_DIRECTION = 0xFFFFFEFC
EAPI_STATUS_INVALID_BITMASK = 0xFFFFFEFB
EAPI_STATUS_RUNNING = 0xFFFFFEFA
EAPI_STATUS_UNSUPPORTED = 0xFFFFFCFF
EAPI_STATUS_NOT_FOUND = 0xFFFFFBFF
EAPI_STATUS_TIMEOUT = 0xFFFFFBFE
EAPI_STATUS_BUSY_COLLISION = 0xFFFFFBFD
EAPI_STATUS_READ_ERROR = 0xFFFFFAFF
EAPI_STATUS_WRITE_ERROR = 0xFFFFFAFE
EAPI_STATUS_MORE_DATA = 0xFFFFF9FF
EAPI_STATUS_ERROR = 0xFFFFF0FF
EAPI_STATUS_SUCCESS = 0

# Board strings
EAPI_ID_BOARD_MANUFACTURER_STR = 0
EAPI_ID_BOARD_NAME_STR = 1
EAPI_ID_BOARD_REVISION_STR = 2
EAPI_ID_BOARD_SERIAL_STR = 3
EAPI_ID_BOARD_BIOS_REVISION_STR = 4
EAPI_ID_BOARD_HW_REVISION_STR = 5
EAPI_ID_BOARD_PLATFORM_TYPE_STR = 6

# Board values
EAPI_ID_GET_EAPI_SPEC_VERSION = 0
EAPI_ID_BOARD_BOOT_COUNTER_VAL = 1
EAPI_ID_BOARD_RUNNING_TIME_METER_VAL = 2
EAPI_ID_BOARD_PNPID_VAL = 3
EAPI_ID_BOARD_PLATFORM_REV_VAL = 4
EAPI_ID_BOARD_DRIVER_VERSION_VAL = 0x10000
EAPI_ID_BOARD_LIB_VERSION_VAL = 0x10001
EAPI_ID_HWMON_CPU_TEMP = 0x20000
EAPI_ID_HWMON_CHIPSET_TEMP = 0x20001
EAPI_ID_HWMON_SYSTEM_TEMP = 0x20002
EAPI_ID_HWMON_VOLTAGE_VCORE = 0x21004
EAPI_ID_HWMON_VOLTAGE_2V5 = 0x21008
EAPI_ID_HWMON_VOLTAGE_3V3 = 0x2100C
EAPI_ID_HWMON_VOLTAGE_VBAT = 0x21010
EAPI_ID_HWMON_VOLTAGE_5V = 0x21014
EAPI_ID_HWMON_VOLTAGE_5VSB = 0x21018
EAPI_ID_HWMON_VOLTAGE_12V = 0x2101C
EAPI_ID_HWMON_FAN_CPU = 0x22000
EAPI_ID_HWMON_FAN_SYSTEM = 0x22001

# Temperatures are in tenths of a Kelvin: degrees Celsius x 10 + 2731.
EAPI_KELVINS_OFFSET = 2731


def _int32(x: int) -> int:
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x & 0x80000000 else x


def _c_divide(a: int, b: int) -> int:
    """C's integer division, which truncates toward zero."""
    quotient = abs(a) // abs(b)
    return quotient if (a >= 0) == (b >= 0) else -quotient


def EAPI_ENCODE_CELCIUS(celsius: int) -> int:
    return (celsius * 10 + EAPI_KELVINS_OFFSET) & 0xFFFFFFFF


def EAPI_DECODE_CELCIUS(value: int) -> int:
    return _c_divide(_int32(value) - EAPI_KELVINS_OFFSET, 10)


# Backlight
EAPI_ID_BACKLIGHT_1 = 0
EAPI_ID_BACKLIGHT_2 = 1
EAPI_ID_BACKLIGHT_3 = 2
EAPI_BACKLIGHT_SET_ON = 0
EAPI_BACKLIGHT_SET_OFF = 0xFFFFFFFF
EAPI_BACKLIGHT_SET_DIMEST = 0
EAPI_BACKLIGHT_SET_BRIGHTEST = 255


# Vendor-specific identifiers: 0xF0000000 + (compressed PnP code << 12) + number.
def EAPI_PNPID_SWAP16(x: int) -> int:
    return ((x >> 8) & 0xFF) | ((x & 0xFF) << 8)


def EAPI_CREATE_PNPID(id1: str, id2: str, id3: str) -> int:
    def letter(c: str) -> int:
        return (ord(c) - ord("A") + 1) & 0x1F

    return EAPI_PNPID_SWAP16((letter(id1) << 10) | (letter(id2) << 5) | letter(id3))


def EAPI_CREATE_CUST_ID(id1: str, id2: str, id3: str, id: int) -> int:
    return 0xF0000000 | (EAPI_CREATE_PNPID(id1, id2, id3) << 12) | (id & 0xFFF)


# Storage
EAPI_ID_STORAGE_STD = 0
EAPI_ID_STORAGE_ZEP = 0xFB068168

# I2C
EAPI_ID_I2C_EXTERNAL = 0
EAPI_ID_I2C_LVDS_1 = 1
EAPI_ID_I2C_LVDS_2 = 2


def EAPI_I2C_ENC_7BIT_ADDR(x: int) -> int:
    return (x & 0x7F) << 1


def EAPI_I2C_DEC_7BIT_ADDR(x: int) -> int:
    return (x >> 1) & 0x7F


def EAPI_I2C_ENC_10BIT_ADDR(x: int) -> int:
    return 0xF000 | ((x & 0x300) << 1) | (x & 0xFF)


def EAPI_I2C_IS_10BIT_ADDR(x: int) -> bool:
    return (x & 0xF800) == 0xF000


def EAPI_I2C_IS_7BIT_ADDR(x: int) -> bool:
    return not EAPI_I2C_IS_10BIT_ADDR(x)


EAPI_I2C_STD_CMD = 0 << 30
EAPI_I2C_EXT_CMD = 2 << 30
EAPI_I2C_NO_CMD = 1 << 30
EAPI_I2C_CMD_TYPE_MASK = 3 << 30


def EAPI_I2C_ENC_STD_CMD(x: int) -> int:
    return (x & 0xFF) | EAPI_I2C_STD_CMD


def EAPI_I2C_ENC_EXT_CMD(x: int) -> int:
    return (x & 0xFFFF) | EAPI_I2C_EXT_CMD


def EAPI_I2C_IS_EXT_CMD(x: int) -> bool:
    return (x & EAPI_I2C_CMD_TYPE_MASK) == EAPI_I2C_EXT_CMD


def EAPI_I2C_IS_STD_CMD(x: int) -> bool:
    return (x & EAPI_I2C_CMD_TYPE_MASK) == EAPI_I2C_STD_CMD


def EAPI_I2C_IS_NO_CMD(x: int) -> bool:
    return (x & EAPI_I2C_CMD_TYPE_MASK) == EAPI_I2C_NO_CMD


# GPIO
def EAPI_GPIO_GPIO_ID(gpio_num: int) -> int:
    return gpio_num & 0xFFFFFFFF


EAPI_GPIO_GPIO_BITMASK = 1
EAPI_ID_GPIO_GPIO00 = EAPI_GPIO_GPIO_ID(0)
EAPI_ID_GPIO_GPIO01 = EAPI_GPIO_GPIO_ID(1)
EAPI_ID_GPIO_GPIO02 = EAPI_GPIO_GPIO_ID(2)
EAPI_ID_GPIO_GPIO03 = EAPI_GPIO_GPIO_ID(3)
EAPI_ID_GPIO_GPIO04 = EAPI_GPIO_GPIO_ID(4)
EAPI_ID_GPIO_GPIO05 = EAPI_GPIO_GPIO_ID(5)
EAPI_ID_GPIO_GPIO06 = EAPI_GPIO_GPIO_ID(6)
EAPI_ID_GPIO_GPIO07 = EAPI_GPIO_GPIO_ID(7)


def EAPI_GPIO_BANK_ID(gpio_num: int) -> int:
    return 0x10000 | ((gpio_num & 0xFFFFFFFF) >> 5)


EAPI_ID_GPIO_BANK00 = EAPI_GPIO_BANK_ID(0)
EAPI_ID_GPIO_BANK01 = EAPI_GPIO_BANK_ID(32)
EAPI_ID_GPIO_BANK02 = EAPI_GPIO_BANK_ID(64)
EAPI_GPIO_BITMASK_SELECT = 1
EAPI_GPIO_BITMASK_NOSELECT = 0
EAPI_GPIO_LOW = 0
EAPI_GPIO_HIGH = 1
EAPI_GPIO_INPUT = 1
EAPI_GPIO_OUTPUT = 0
