"""Board strings and board values, read and decoded into their units.

Each item is one line of a table: its attribute, its identifier, its key in
`python -m velmar info --json` (the key `eapi --json info` uses), its label, its unit and how a
raw value decodes. What the board lacks reads as None.
"""

from __future__ import annotations

import ctypes
from typing import Callable, Dict, Generic, List, NamedTuple, Optional, TypeVar, Union, overload

from velmar import eapi
from velmar._library import Library, uint32
from velmar.status import check

# The library's mark of a value that no source has filled in.
NO_VALUE = 0xFFFFFFFF

# The text of a string may grow between asking for its length and reading it.
_STRING_ATTEMPTS = 3


class Version(NamedTuple):
    """A version value: major in bits 31-24, minor in 23-16, revision in 15-0."""

    major: int
    minor: int
    revision: int

    @classmethod
    def from_raw(cls, raw: int) -> "Version":
        return cls(eapi.EAPI_VER_GET_VER(raw), eapi.EAPI_VER_GET_REV(raw),
                   eapi.EAPI_VER_GET_BUILD(raw))

    def __str__(self) -> str:
        return f"{self.major}.{self.minor}.{self.revision}"


def decode_pnp_id(raw: int) -> str:
    """The three letters of a compressed PnP id, whose two bytes are stored swapped."""
    word = eapi.EAPI_PNPID_SWAP16(raw & 0xFFFF)
    return "".join(chr(ord("A") - 1 + ((word >> shift) & 0x1F)) for shift in (10, 5, 0))


def decode_celsius(raw: int) -> float:
    """Tenths of a Kelvin to degrees Celsius."""
    return (raw - eapi.EAPI_KELVINS_OFFSET) / 10


def decode_volts(raw: int) -> float:
    """Millivolts to volts."""
    return raw / 1000


def decode_seconds(raw: int) -> int:
    """The running-time meter counts minutes."""
    return raw * 60


def decode_count(raw: int) -> int:
    return raw



class _String:
    """One board string of the table below: reading the attribute reads the board."""

    def __init__(self, id: int, key: str, label: str) -> None:
        self.id = id
        self.key = key
        self.label = label
        self.name = key

    def __set_name__(self, owner: type, name: str) -> None:
        self.name = name

    @overload
    def __get__(self, strings: None, owner: type) -> _String:
        ...

    @overload
    def __get__(self, strings: BoardStrings, owner: type) -> Optional[str]:
        ...

    def __get__(self, strings: Optional[BoardStrings],
                owner: type) -> Union[_String, Optional[str]]:
        return self if strings is None else strings.read(self.id)


class BoardStrings:
    """The board's strings, each None when the board does not have it."""

    manufacturer = _String(eapi.EAPI_ID_BOARD_MANUFACTURER_STR, "manufacturer", "Manufacturer")
    board_name = _String(eapi.EAPI_ID_BOARD_NAME_STR, "boardName", "Board name")
    board_revision = _String(eapi.EAPI_ID_BOARD_REVISION_STR, "boardRevision", "Board revision")
    serial_number = _String(eapi.EAPI_ID_BOARD_SERIAL_STR, "serialNumber", "Serial number")
    bios_revision = _String(eapi.EAPI_ID_BOARD_BIOS_REVISION_STR, "biosRevision", "BIOS revision")
    hardware_revision = _String(eapi.EAPI_ID_BOARD_HW_REVISION_STR, "hardwareRevision",
                                "Hardware revision")
    platform_type = _String(eapi.EAPI_ID_BOARD_PLATFORM_TYPE_STR, "platformType", "Platform type")

    def __init__(self, library: Library) -> None:
        self._library = library

    @classmethod
    def items(cls) -> List[_String]:
        """The strings in the order above."""
        return [item for item in vars(cls).values() if isinstance(item, _String)]

    def read(self, id: int) -> Optional[str]:
        """One board string by its identifier; None when the board does not have it."""
        uint32("string id", id)
        length = ctypes.c_uint32(0)
        # Asked with no room, the library answers MORE_DATA and the length it needs, NUL
        # included.
        status = self._library.status("EApiBoardGetStringA", id, None, ctypes.byref(length))
        for _ in range(_STRING_ATTEMPTS):
            if status != eapi.EAPI_STATUS_MORE_DATA:
                break
            buffer = ctypes.create_string_buffer(length.value)
            status = self._library.status("EApiBoardGetStringA", id, buffer,
                                          ctypes.byref(length))
            if status == eapi.EAPI_STATUS_SUCCESS:
                return buffer.value.decode("utf-8", errors="replace")
        if status == eapi.EAPI_STATUS_UNSUPPORTED:
            return None
        check("EApiBoardGetStringA", status)
        # A success to a buffer of no room: the text is empty.
        return ""

    def as_dict(self) -> Dict[str, Optional[str]]:
        """Every string by its attribute's name."""
        return {item.name: self.read(item.id) for item in self.items()}

    def __repr__(self) -> str:
        return f"BoardStrings({self.as_dict()!r})"


T = TypeVar("T")


class _Value(Generic[T]):
    """One board value of the table below: reading the attribute reads the board and decodes
    the number into the item's unit."""

    def __init__(self, id: int, key: str, label: str, unit: str,
                 decode: Callable[[int], T]) -> None:
        self.id = id
        self.key = key
        self.label = label
        self.unit = unit
        self.decode = decode
        self.name = key

    def __set_name__(self, owner: type, name: str) -> None:
        self.name = name

    def decode_raw(self, raw: Optional[int]) -> Optional[T]:
        return None if raw is None or raw == NO_VALUE else self.decode(raw)

    @overload
    def __get__(self, values: None, owner: type) -> _Value[T]:
        ...

    @overload
    def __get__(self, values: BoardValues, owner: type) -> Optional[T]:
        ...

    def __get__(self, values: Optional[BoardValues],
                owner: type) -> Union[_Value[T], Optional[T]]:
        return self if values is None else self.decode_raw(values.raw(self.id))


class BoardValues:
    """The board's values in their units, each None when the board does not have it:
    temperatures in °C, voltages in V, fan speeds in rpm, the running time in seconds,
    versions as (major, minor, revision), the PnP id as three letters."""

    spec_version = _Value(eapi.EAPI_ID_GET_EAPI_SPEC_VERSION, "specVersion", "EAPI specification",
                          "", Version.from_raw)
    boot_counter = _Value(eapi.EAPI_ID_BOARD_BOOT_COUNTER_VAL, "bootCounter", "Boot counter", "",
                          decode_count)
    running_time = _Value(eapi.EAPI_ID_BOARD_RUNNING_TIME_METER_VAL, "runningTime",
                          "Running time", "s", decode_seconds)
    pnp_id = _Value(eapi.EAPI_ID_BOARD_PNPID_VAL, "pnpId", "PnP id", "", decode_pnp_id)
    platform_revision = _Value(eapi.EAPI_ID_BOARD_PLATFORM_REV_VAL, "platformRevision",
                               "Platform revision", "", Version.from_raw)
    driver_version = _Value(eapi.EAPI_ID_BOARD_DRIVER_VERSION_VAL, "driverVersion",
                            "Driver version", "", Version.from_raw)
    library_version = _Value(eapi.EAPI_ID_BOARD_LIB_VERSION_VAL, "libraryVersion",
                             "Library version", "", Version.from_raw)
    cpu_temperature = _Value(eapi.EAPI_ID_HWMON_CPU_TEMP, "cpuTemperature", "CPU temperature",
                             "°C", decode_celsius)
    chipset_temperature = _Value(eapi.EAPI_ID_HWMON_CHIPSET_TEMP, "chipsetTemperature",
                                 "Chipset temperature", "°C", decode_celsius)
    system_temperature = _Value(eapi.EAPI_ID_HWMON_SYSTEM_TEMP, "systemTemperature",
                                "System temperature", "°C", decode_celsius)
    core_voltage = _Value(eapi.EAPI_ID_HWMON_VOLTAGE_VCORE, "coreVoltage", "Core voltage", "V",
                          decode_volts)
    voltage_2v5 = _Value(eapi.EAPI_ID_HWMON_VOLTAGE_2V5, "voltage2V5", "2.5 V rail", "V",
                         decode_volts)
    voltage_3v3 = _Value(eapi.EAPI_ID_HWMON_VOLTAGE_3V3, "voltage3V3", "3.3 V rail", "V",
                         decode_volts)
    battery_voltage = _Value(eapi.EAPI_ID_HWMON_VOLTAGE_VBAT, "batteryVoltage", "Battery voltage",
                             "V", decode_volts)
    voltage_5v = _Value(eapi.EAPI_ID_HWMON_VOLTAGE_5V, "voltage5V", "5 V rail", "V", decode_volts)
    voltage_5v_standby = _Value(eapi.EAPI_ID_HWMON_VOLTAGE_5VSB, "voltage5VStandby",
                                "5 V standby rail", "V", decode_volts)
    voltage_12v = _Value(eapi.EAPI_ID_HWMON_VOLTAGE_12V, "voltage12V", "12 V rail", "V",
                         decode_volts)
    cpu_fan = _Value(eapi.EAPI_ID_HWMON_FAN_CPU, "cpuFan", "CPU fan", "rpm", decode_count)
    system_fan = _Value(eapi.EAPI_ID_HWMON_FAN_SYSTEM, "systemFan", "System fan", "rpm",
                        decode_count)

    def __init__(self, library: Library) -> None:
        self._library = library

    @classmethod
    def items(cls) -> List[_Value[object]]:
        """The values in the order above."""
        return [item for item in vars(cls).values() if isinstance(item, _Value)]

    def raw(self, id: int) -> Optional[int]:
        """The number the library gives for a value; None when the board does not have it.
        NO_VALUE (0xFFFFFFFF) is the library's mark of a value no source has filled in."""
        value = ctypes.c_uint32(0)
        status = self._library.status("EApiBoardGetValue", uint32("value id", id),
                                      ctypes.byref(value))
        if status == eapi.EAPI_STATUS_UNSUPPORTED:
            return None
        check("EApiBoardGetValue", status)
        return value.value

    def as_dict(self) -> Dict[str, object]:
        """Every value by its attribute's name, decoded."""
        return {item.name: item.decode_raw(self.raw(item.id)) for item in self.items()}

    def __repr__(self) -> str:
        return f"BoardValues({self.as_dict()!r})"
