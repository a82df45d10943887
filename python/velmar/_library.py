"""Loading libvelmar.so.1 and calling its 25 EApi functions through ctypes."""

from __future__ import annotations

import ctypes
import os
import threading
from typing import Any, Callable, Dict, Optional, Sequence, Tuple, Type

from velmar.status import check

# The library as the dynamic linker finds it: by its soname, through LD_LIBRARY_PATH, the
# linker's cache and its default folders. VELMAR_LIBRARY names another file.
LIBRARY_SONAME = "libvelmar.so.1"
LIBRARY_VARIABLE = "VELMAR_LIBRARY"

_u32 = ctypes.c_uint32
_pu32 = ctypes.POINTER(ctypes.c_uint32)
_buffer = ctypes.c_void_p

# Every exported function returns a 32-bit status and takes these arguments.
_PROTOTYPES: Tuple[Tuple[str, Sequence[Type[Any]]], ...] = (
    ("EApiLibInitialize", ()),
    ("EApiLibUnInitialize", ()),
    ("EApiBoardGetStringA", (_u32, ctypes.c_char_p, _pu32)),
    ("EApiBoardGetValue", (_u32, _pu32)),
    ("EApiVgaGetBacklightEnable", (_u32, _pu32)),
    ("EApiVgaSetBacklightEnable", (_u32, _u32)),
    ("EApiVgaGetBacklightBrightness", (_u32, _pu32)),
    ("EApiVgaSetBacklightBrightness", (_u32, _u32)),
    ("EApiStorageCap", (_u32, _pu32, _pu32)),
    ("EApiStorageAreaRead", (_u32, _u32, _buffer, _u32, _u32)),
    ("EApiStorageAreaWrite", (_u32, _u32, _buffer, _u32)),
    ("EApiI2CGetBusCap", (_u32, _pu32)),
    ("EApiI2CWriteReadRaw", (_u32, ctypes.c_uint8, _buffer, _u32, _buffer, _u32, _u32)),
    ("EApiI2CReadTransfer", (_u32, _u32, _u32, _buffer, _u32, _u32)),
    ("EApiI2CWriteTransfer", (_u32, _u32, _u32, _buffer, _u32)),
    ("EApiI2CProbeDevice", (_u32, _u32)),
    ("EApiWDogGetCap", (_pu32, _pu32, _pu32)),
    ("EApiWDogTrigger", ()),
    ("EApiWDogStart", (_u32, _u32, _u32)),
    ("EApiWDogStop", ()),
    ("EApiGPIOGetLevel", (_u32, _u32, _pu32)),
    ("EApiGPIOSetLevel", (_u32, _u32, _u32)),
    ("EApiGPIOGetDirection", (_u32, _u32, _pu32)),
    ("EApiGPIOSetDirection", (_u32, _u32, _u32)),
    ("EApiGPIOGetDirectionCaps", (_u32, _pu32, _pu32)),
)


class LibraryError(OSError):
    """libvelmar.so.1 could not be loaded, or is not the Velmar library."""


def uint32(what: str, value: int, highest: int = 0xFFFFFFFF) -> int:
    """An unsigned argument of at most 32 bits, refused when out of range rather than cut to
    fit."""
    if not isinstance(value, int) or not 0 <= value <= highest:
        raise ValueError(f"{what} must be an integer from 0 to 0x{highest:X}, not {value!r}")
    return value


class Library:
    """The loaded library: each EApi function by name, returning its status."""

    def __init__(self, path: str) -> None:
        self.path = path
        try:
            dll = ctypes.CDLL(path)
        except OSError as error:
            raise LibraryError(
                f"cannot load the Velmar library {path}: {error}; install it (package velmar) "
                f"or set {LIBRARY_VARIABLE} to the path of libvelmar.so.1") from error
        self._functions: Dict[str, Callable[..., int]] = {}
        for name, arguments in _PROTOTYPES:
            try:
                function = getattr(dll, name)
            except AttributeError as error:
                raise LibraryError(f"{path} is not the Velmar library: it lacks {name}") from error
            function.argtypes = list(arguments)
            function.restype = ctypes.c_uint32
            self._functions[name] = function

    def function(self, name: str) -> Callable[..., int]:
        """The bare ctypes function."""
        return self._functions[name]

    def status(self, name: str, *arguments: Any) -> int:
        """Calls an EApi function and returns its status as it is."""
        return self._functions[name](*arguments)

    def call(self, name: str, *arguments: Any) -> None:
        """Calls an EApi function and raises the exception of its status unless it succeeded."""
        check(name, self._functions[name](*arguments))


# The library's state is the process's: one load serves every Board of the process.
_loaded: Optional[Library] = None
_loading = threading.Lock()


def load() -> Library:
    global _loaded
    with _loading:
        if _loaded is None:
            _loaded = Library(os.environ.get(LIBRARY_VARIABLE) or LIBRARY_SONAME)
        return _loaded
