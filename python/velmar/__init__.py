"""Velmar from Python: the board's strings, values, watchdog, GPIO, storage, I2C and backlight
through libvelmar.so.1.

    import velmar

    with velmar.Board() as board:
        print(board.strings.board_name, board.values.cpu_temperature)

Every EApi function that fails raises the exception of its status, a subclass of
velmar.EApiError (velmar.NotFound, velmar.Unsupported, ...).
"""

from velmar import eapi
from velmar._library import LIBRARY_SONAME, LIBRARY_VARIABLE, LibraryError
from velmar.backlight import Backlight
from velmar.board import DEFAULT_ROOT, ROOT_VARIABLE, Board
from velmar.gpio import Bank, Direction, Gpio, GpioCaps, Pin
from velmar.i2c import I2cBus, encode_address, encode_command
from velmar.info import NO_VALUE, BoardStrings, BoardValues, Version
from velmar.status import (STATUSES, AllocError, BusyCollision, DriverTimeout, EApiError, Error,
                           Initialized, InvalidBitmask, InvalidBlockAlignment, InvalidBlockLength,
                           InvalidDirection, InvalidParameter, MoreData, NotFound, NotInitialized,
                           ReadError, Running, Status, Timeout, Unsupported, WriteError)
from velmar.storage import Storage, StorageArea
from velmar.watchdog import Watchdog, WatchdogCaps

__version__ = "1.0.0"

__all__ = [
    "eapi", "LIBRARY_SONAME", "LIBRARY_VARIABLE", "LibraryError", "Backlight", "DEFAULT_ROOT",
    "ROOT_VARIABLE", "Board", "Bank", "Direction", "Gpio", "GpioCaps", "Pin", "I2cBus",
    "encode_address", "encode_command", "NO_VALUE", "BoardStrings", "BoardValues", "Version",
    "STATUSES", "Status", "EApiError", "NotInitialized", "Initialized", "AllocError",
    "DriverTimeout", "InvalidParameter", "InvalidBlockAlignment", "InvalidBlockLength",
    "InvalidDirection", "InvalidBitmask", "Running", "Unsupported", "NotFound", "Timeout",
    "BusyCollision", "ReadError", "WriteError", "MoreData", "Error", "Storage", "StorageArea",
    "Watchdog", "WatchdogCaps"
]
