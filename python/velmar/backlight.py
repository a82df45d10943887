"""The flat panel's backlight: on or off, and its brightness from 0 (dimmest) to 255."""

from __future__ import annotations

import ctypes

from velmar import eapi
from velmar._library import Library, uint32


class Backlight:
    def __init__(self, library: Library, id: int = eapi.EAPI_ID_BACKLIGHT_1) -> None:
        self._library = library
        self.id = uint32("backlight id", id)

    @property
    def enabled(self) -> bool:
        enable = ctypes.c_uint32()
        self._library.call("EApiVgaGetBacklightEnable", self.id, ctypes.byref(enable))
        return enable.value == eapi.EAPI_BACKLIGHT_SET_ON

    @property
    def brightness(self) -> int:
        bright = ctypes.c_uint32()
        self._library.call("EApiVgaGetBacklightBrightness", self.id, ctypes.byref(bright))
        return bright.value

    @brightness.setter
    def brightness(self, value: int) -> None:
        self._library.call("EApiVgaSetBacklightBrightness", self.id,
                           uint32("brightness", value, eapi.EAPI_BACKLIGHT_SET_BRIGHTEST))

    def on(self, brightness: int = eapi.EAPI_BACKLIGHT_SET_BRIGHTEST) -> None:
        """Switches a dark panel on. The level before a switch-off is known only to the
        process that switched off: a panel that stays dark gets `brightness`. A lit panel is
        left as it is (the library refuses to switch it on again)."""
        if self.enabled:
            return
        self._library.call("EApiVgaSetBacklightEnable", self.id, eapi.EAPI_BACKLIGHT_SET_ON)
        if not self.enabled:
            self.brightness = brightness

    def off(self) -> None:
        """Switches a lit panel off. A dark panel is left as it is: switching off again would
        replace the level to go back to by 0."""
        if self.enabled:
            self._library.call("EApiVgaSetBacklightEnable", self.id, eapi.EAPI_BACKLIGHT_SET_OFF)
