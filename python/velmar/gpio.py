"""The board's GPIO pins, one by one or as a bank of up to 32 (bit n = pin n of the bank)."""

from __future__ import annotations

import ctypes
import enum
from typing import List, NamedTuple

from velmar import eapi
from velmar._library import Library, uint32


# Bank identifiers carry the number of the bank's first pin divided by 32.
_LAST_BANK = 0xFFFFFFFF >> 5


class Direction(enum.IntEnum):
    OUTPUT = eapi.EAPI_GPIO_OUTPUT
    INPUT = eapi.EAPI_GPIO_INPUT

    def __str__(self) -> str:
        return self.name.lower()


class GpioCaps(NamedTuple):
    """Bit masks of the pins that can be inputs and of those that can be outputs."""

    inputs: int
    outputs: int


class _Pins:
    """What a pin and a bank share: an identifier, its capabilities and the four
    mask-selected reads and writes."""

    def __init__(self, library: Library, id: int) -> None:
        self._library = library
        self.id = id

    @property
    def caps(self) -> GpioCaps:
        inputs, outputs = ctypes.c_uint32(), ctypes.c_uint32()
        self._library.call("EApiGPIOGetDirectionCaps", self.id, ctypes.byref(inputs),
                           ctypes.byref(outputs))
        return GpioCaps(inputs.value, outputs.value)

    def _get(self, function: str, mask: int) -> int:
        value = ctypes.c_uint32()
        self._library.call(function, self.id, uint32("mask", mask), ctypes.byref(value))
        return value.value

    def _set(self, function: str, mask: int, value: int) -> None:
        self._library.call(function, self.id, uint32("mask", mask), uint32("value", value))


class Pin(_Pins):
    def __init__(self, library: Library, number: int) -> None:
        super().__init__(library, eapi.EAPI_GPIO_GPIO_ID(uint32("pin", number)))
        self.number = number

    @property
    def level(self) -> bool:
        """True when high."""
        return self._get("EApiGPIOGetLevel", eapi.EAPI_GPIO_GPIO_BITMASK) != eapi.EAPI_GPIO_LOW

    @level.setter
    def level(self, high: bool) -> None:
        self._set("EApiGPIOSetLevel", eapi.EAPI_GPIO_GPIO_BITMASK,
                  eapi.EAPI_GPIO_HIGH if high else eapi.EAPI_GPIO_LOW)

    @property
    def direction(self) -> Direction:
        return Direction(self._get("EApiGPIOGetDirection", eapi.EAPI_GPIO_GPIO_BITMASK) & 1)

    @direction.setter
    def direction(self, direction: Direction) -> None:
        self._set("EApiGPIOSetDirection", eapi.EAPI_GPIO_GPIO_BITMASK, Direction(direction))

    def __repr__(self) -> str:
        return f"Pin({self.number})"


class Bank(_Pins):
    """Bank n holds pins 32n to 32n + 31; masks and values have bit k for pin 32n + k."""

    def __init__(self, library: Library, number: int) -> None:
        super().__init__(library, eapi.EAPI_GPIO_BANK_ID(uint32("bank", number, _LAST_BANK) * 32))
        self.number = number

    def levels(self, mask: int) -> int:
        """The levels of the pins of `mask`, bit set when high."""
        return self._get("EApiGPIOGetLevel", mask)

    def set_levels(self, mask: int, levels: int) -> None:
        self._set("EApiGPIOSetLevel", mask, levels)

    def directions(self, mask: int) -> int:
        """The directions of the pins of `mask`, bit set for an input."""
        return self._get("EApiGPIOGetDirection", mask)

    def set_directions(self, mask: int, inputs: int) -> None:
        self._set("EApiGPIOSetDirection", mask, inputs)

    def __repr__(self) -> str:
        return f"Bank({self.number})"


class Gpio:
    def __init__(self, library: Library) -> None:
        self._library = library

    def pin(self, number: int) -> Pin:
        return Pin(self._library, number)

    def __getitem__(self, number: int) -> Pin:
        return self.pin(number)

    def bank(self, number: int = 0) -> Bank:
        return Bank(self._library, number)

    @property
    def pins(self) -> List[Pin]:
        """The pins of the first bank that can be an input or an output."""
        caps = self.bank(0).caps
        present = caps.inputs | caps.outputs
        return [self.pin(bit) for bit in range(32) if present >> bit & 1]
