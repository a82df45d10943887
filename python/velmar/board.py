"""The board: the library initialised for the life of a `with` block."""

from __future__ import annotations

import os
import threading
from types import TracebackType
from typing import Optional, Type, Union

from velmar import eapi
from velmar._library import load
from velmar.backlight import Backlight
from velmar.gpio import Gpio
from velmar.i2c import I2cBus
from velmar.info import BoardStrings, BoardValues
from velmar.status import EApiError
from velmar.storage import Storage
from velmar.watchdog import Watchdog

# The system root with the board's registry and drivers.
ROOT_VARIABLE = "EAPI_ROOT"
DEFAULT_ROOT = "/var/lib/eapi"

# The library reads the root from the environment once, when a process first initialises it,
# and keeps it for the life of the process.
_process_root: Optional[str] = None
_root_lock = threading.Lock()


def _root_of(setting: Optional[str]) -> str:
    folder = setting or DEFAULT_ROOT
    return folder.rstrip("/") or "/"


def _choose_root(root: Optional[str]) -> None:
    """Hands the root to the library through the environment, before the library reads it;
    refuses a root other than the one the library of this process already runs on."""
    global _process_root
    with _root_lock:
        if _process_root is None:
            if root is not None:
                os.environ[ROOT_VARIABLE] = root
            _process_root = _root_of(os.environ.get(ROOT_VARIABLE))
            return
        wanted = _root_of(root if root is not None else os.environ.get(ROOT_VARIABLE))
        if wanted != _process_root:
            raise RuntimeError(
                f"the library of this process runs on the system root {_process_root}; a "
                f"process has one root, so {wanted} needs a process of its own")


class Board:
    """The board of a system root (`root`, else $EAPI_ROOT, else /var/lib/eapi).

        with velmar.Board() as board:
            print(board.values.cpu_temperature)

    Entering initialises the library, leaving un-initialises it, which commits what was
    written to the storage areas. One Board of a process is open at a time.
    """

    def __init__(self, root: Union[str, "os.PathLike[str]", None] = None) -> None:
        self._root = os.fspath(root) if root is not None else None
        self._library = load()
        self._open = False
        self.strings = BoardStrings(self._library)
        self.values = BoardValues(self._library)
        self.watchdog = Watchdog(self._library)
        self.gpio = Gpio(self._library)
        self.storage = Storage(self._library)
        self.i2c = I2cBus(self._library, eapi.EAPI_ID_I2C_EXTERNAL)
        self.backlight = Backlight(self._library, eapi.EAPI_ID_BACKLIGHT_1)

    def i2c_bus(self, id: int) -> I2cBus:
        return I2cBus(self._library, id)

    def open(self) -> Board:
        if not self._open:
            _choose_root(self._root)
            self._library.call("EApiLibInitialize")
            self._open = True
        return self

    def close(self) -> None:
        if self._open:
            self._open = False
            self._library.call("EApiLibUnInitialize")

    @property
    def is_open(self) -> bool:
        return self._open

    def __enter__(self) -> Board:
        return self.open()

    def __exit__(self, kind: Optional[Type[BaseException]], error: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        if error is None:
            self.close()
            return
        # The error of the block goes on; a failed close is told beside it, not instead.
        try:
            self.close()
        except EApiError as closing:
            if hasattr(error, "add_note"):
                error.add_note(f"and closing the board: {closing}")
