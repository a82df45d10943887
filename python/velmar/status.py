"""EApi status codes: their names and meanings, and one exception class per failed status."""

from __future__ import annotations

from typing import ClassVar, Dict, NamedTuple, Optional, Tuple, Type

from velmar import eapi


class Status(NamedTuple):
    number: int
    name: str
    meaning: str


# Every status the library returns, with the words a message uses for it.
STATUSES: Tuple[Status, ...] = (
    Status(eapi.EAPI_STATUS_NOT_INITIALIZED, "EAPI_STATUS_NOT_INITIALIZED",
           "the library is not initialised"),
    Status(eapi.EAPI_STATUS_INITIALIZED, "EAPI_STATUS_INITIALIZED",
           "the library is already initialised"),
    Status(eapi.EAPI_STATUS_ALLOC_ERROR, "EAPI_STATUS_ALLOC_ERROR", "out of memory"),
    Status(eapi.EAPI_STATUS_DRIVER_TIMEOUT, "EAPI_STATUS_DRIVER_TIMEOUT",
           "the driver did not answer in time"),
    Status(eapi.EAPI_STATUS_INVALID_PARAMETER, "EAPI_STATUS_INVALID_PARAMETER",
           "an argument was refused"),
    Status(eapi.EAPI_STATUS_INVALID_BLOCK_ALIGNMENT, "EAPI_STATUS_INVALID_BLOCK_ALIGNMENT",
           "offset or length is not a multiple of the block length"),
    Status(eapi.EAPI_STATUS_INVALID_BLOCK_LENGTH, "EAPI_STATUS_INVALID_BLOCK_LENGTH",
           "beyond the end of the area, or longer than the bus takes"),
    Status(eapi.EAPI_STATUS_INVALID_DIRECTION, "EAPI_STATUS_INVALID_DIRECTION",
           "a pin cannot take that direction"),
    Status(eapi.EAPI_STATUS_INVALID_BITMASK, "EAPI_STATUS_INVALID_BITMASK",
           "the bit mask selects pins that do not exist"),
    Status(eapi.EAPI_STATUS_RUNNING, "EAPI_STATUS_RUNNING", "the watchdog is already running"),
    Status(eapi.EAPI_STATUS_UNSUPPORTED, "EAPI_STATUS_UNSUPPORTED", "not supported on this board"),
    Status(eapi.EAPI_STATUS_NOT_FOUND, "EAPI_STATUS_NOT_FOUND", "no device answered"),
    Status(eapi.EAPI_STATUS_TIMEOUT, "EAPI_STATUS_TIMEOUT", "the transfer did not finish in time"),
    Status(eapi.EAPI_STATUS_BUSY_COLLISION, "EAPI_STATUS_BUSY_COLLISION", "the bus is busy"),
    Status(eapi.EAPI_STATUS_READ_ERROR, "EAPI_STATUS_READ_ERROR", "read error"),
    Status(eapi.EAPI_STATUS_WRITE_ERROR, "EAPI_STATUS_WRITE_ERROR", "write error"),
    Status(eapi.EAPI_STATUS_MORE_DATA, "EAPI_STATUS_MORE_DATA",
           "there was more data than room for it"),
    Status(eapi.EAPI_STATUS_ERROR, "EAPI_STATUS_ERROR", "the hardware access failed"),
    Status(eapi.EAPI_STATUS_SUCCESS, "EAPI_STATUS_SUCCESS", "success"),
)


def find_status(number: int) -> Optional[Status]:
    for status in STATUSES:
        if status.number == number:
            return status
    return None


def describe(number: int) -> str:
    """'EAPI_STATUS_NOT_FOUND (0xFFFFFBFF): no device answered'"""
    status = find_status(number)
    if status is None:
        return f"unknown status (0x{number:08X})"
    return f"{status.name} (0x{number:08X}): {status.meaning}"


class EApiError(Exception):
    """An EApi function returned a status other than success.

    `function` is the function's name, `status` the number it returned, `name` the status's
    name. Each failed status has a class of its own below; this class itself stands for a
    number the table does not know.
    """

    status_number: ClassVar[Optional[int]] = None

    def __init__(self, function: str, status: int) -> None:
        super().__init__(function, status)  # as made again when unpickled
        self.function = function
        self.status = status
        known = find_status(status)
        self.name = known.name if known is not None else "unknown"

    def __str__(self) -> str:
        return f"{self.function} failed: {describe(self.status)}"


class NotInitialized(EApiError):
    status_number = eapi.EAPI_STATUS_NOT_INITIALIZED


class Initialized(EApiError):
    status_number = eapi.EAPI_STATUS_INITIALIZED


class AllocError(EApiError):
    status_number = eapi.EAPI_STATUS_ALLOC_ERROR


class DriverTimeout(EApiError):
    status_number = eapi.EAPI_STATUS_DRIVER_TIMEOUT


class InvalidParameter(EApiError):
    status_number = eapi.EAPI_STATUS_INVALID_PARAMETER


class InvalidBlockAlignment(EApiError):
    status_number = eapi.EAPI_STATUS_INVALID_BLOCK_ALIGNMENT


class InvalidBlockLength(EApiError):
    status_number = eapi.EAPI_STATUS_INVALID_BLOCK_LENGTH


class InvalidDirection(EApiError):
    status_number = eapi.EAPI_STATUS_INVALID_DIRECTION


class InvalidBitmask(EApiError):
    status_number = eapi.EAPI_STATUS_INVALID_BITMASK


class Running(EApiError):
    status_number = eapi.EAPI_STATUS_RUNNING


class Unsupported(EApiError):
    status_number = eapi.EAPI_STATUS_UNSUPPORTED


class NotFound(EApiError):
    status_number = eapi.EAPI_STATUS_NOT_FOUND


class Timeout(EApiError):
    status_number = eapi.EAPI_STATUS_TIMEOUT


class BusyCollision(EApiError):
    status_number = eapi.EAPI_STATUS_BUSY_COLLISION


class ReadError(EApiError):
    status_number = eapi.EAPI_STATUS_READ_ERROR


class WriteError(EApiError):
    status_number = eapi.EAPI_STATUS_WRITE_ERROR


class MoreData(EApiError):
    status_number = eapi.EAPI_STATUS_MORE_DATA


class Error(EApiError):
    """EAPI_STATUS_ERROR: the library found no device, or a hardware access failed."""

    status_number = eapi.EAPI_STATUS_ERROR


ERROR_CLASSES: Dict[int, Type[EApiError]] = {
    cls.status_number: cls for cls in EApiError.__subclasses__() if cls.status_number is not None
}


def check(function: str, status: int) -> None:
    """Raises the exception of a failed status; returns on success."""
    if status != eapi.EAPI_STATUS_SUCCESS:
        raise ERROR_CLASSES.get(status, EApiError)(function, status)
