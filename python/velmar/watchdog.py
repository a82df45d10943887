"""The board's watchdog. Times are in milliseconds, as the library takes them."""

from __future__ import annotations

import ctypes
from typing import NamedTuple

from velmar._library import Library, uint32


class WatchdogCaps(NamedTuple):
    max_delay_ms: int
    max_event_timeout_ms: int
    max_reset_timeout_ms: int


class Watchdog:
    """Started, the watchdog resets the board unless triggered within the reset timeout; it
    keeps running after the program ends. Only the process that started it can trigger it."""

    def __init__(self, library: Library) -> None:
        self._library = library

    @property
    def caps(self) -> WatchdogCaps:
        delay, event, reset = ctypes.c_uint32(), ctypes.c_uint32(), ctypes.c_uint32()
        self._library.call("EApiWDogGetCap", ctypes.byref(delay), ctypes.byref(event),
                           ctypes.byref(reset))
        return WatchdogCaps(delay.value, event.value, reset.value)

    def start(self, reset_timeout_ms: int, *, delay_ms: int = 0, event_timeout_ms: int = 0) -> None:
        self._library.call("EApiWDogStart", uint32("delay_ms", delay_ms),
                           uint32("event_timeout_ms", event_timeout_ms),
                           uint32("reset_timeout_ms", reset_timeout_ms))

    def trigger(self) -> None:
        self._library.call("EApiWDogTrigger")

    def stop(self) -> None:
        self._library.call("EApiWDogStop")
