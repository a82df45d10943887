"""A board's I2C bus. Addresses are 7-bit (0x00-0x7F) or, with ten_bit=True, 10-bit
(0x000-0x3FF); a transfer may begin with a standard command (one byte, `command`) or an
extended command (two bytes, `extended_command`). Both are encoded as EApi.h encodes them."""

from __future__ import annotations

import ctypes
from typing import List, Optional

from velmar import eapi
from velmar._library import Library, uint32
from velmar.status import NotFound

SEVEN_BIT_LAST = 0x7F
TEN_BIT_LAST = 0x3FF
# A scan leaves out the addresses I2C reserves (general call, start byte, 10-bit prefixes).
SCAN_FIRST = 0x08
SCAN_LAST = 0x77


def encode_address(address: int, ten_bit: bool = False) -> int:
    """The address as the transfer functions take it."""
    if ten_bit:
        return eapi.EAPI_I2C_ENC_10BIT_ADDR(uint32("10-bit address", address, TEN_BIT_LAST))
    return eapi.EAPI_I2C_ENC_7BIT_ADDR(uint32("7-bit address", address, SEVEN_BIT_LAST))


def encode_command(command: Optional[int] = None, extended_command: Optional[int] = None) -> int:
    """The command as the transfer functions take it: none, one byte or two bytes."""
    if command is not None and extended_command is not None:
        raise ValueError("a transfer takes a command or an extended command, not both")
    if command is not None:
        return eapi.EAPI_I2C_ENC_STD_CMD(uint32("command", command, 0xFF))
    if extended_command is not None:
        return eapi.EAPI_I2C_ENC_EXT_CMD(uint32("extended command", extended_command, 0xFFFF))
    return eapi.EAPI_I2C_NO_CMD


class I2cBus:
    def __init__(self, library: Library, id: int = eapi.EAPI_ID_I2C_EXTERNAL) -> None:
        self._library = library
        self.id = uint32("bus id", id)

    @property
    def max_block_length(self) -> int:
        """The most bytes (data and command bytes) one transfer carries."""
        length = ctypes.c_uint32()
        self._library.call("EApiI2CGetBusCap", self.id, ctypes.byref(length))
        return length.value

    def probe(self, address: int, *, ten_bit: bool = False) -> None:
        """Returns when a device answers at the address; raises NotFound when none does."""
        self._library.call("EApiI2CProbeDevice", self.id, encode_address(address, ten_bit))

    def read(self, address: int, length: int, *, command: Optional[int] = None,
             extended_command: Optional[int] = None, ten_bit: bool = False) -> bytes:
        """Writes the command (if any), then reads `length` bytes."""
        encoded = encode_address(address, ten_bit)
        cmd = encode_command(command, extended_command)
        buffer = ctypes.create_string_buffer(uint32("length", length))
        self._library.call("EApiI2CReadTransfer", self.id, encoded, cmd, buffer, length, length)
        return buffer.raw

    def write(self, address: int, data: bytes, *, command: Optional[int] = None,
              extended_command: Optional[int] = None, ten_bit: bool = False) -> None:
        """Writes the command (if any), then the data."""
        encoded = encode_address(address, ten_bit)
        cmd = encode_command(command, extended_command)
        data = bytes(data)
        buffer = ctypes.create_string_buffer(data, len(data))
        self._library.call("EApiI2CWriteTransfer", self.id, encoded, cmd, buffer,
                           uint32("length", len(data)))

    def write_read(self, address: int, data: bytes, read_length: int) -> bytes:
        """One raw transfer to a 7-bit address: writes `data`, then reads `read_length` bytes."""
        encoded = encode_address(address)
        data = bytes(data)
        write_buffer = ctypes.create_string_buffer(data, len(data))
        read_buffer = ctypes.create_string_buffer(uint32("read length", read_length))
        # The counts of the raw transfer count the address byte too; 0 reads nothing.
        write_count = uint32("length", len(data) + 1)
        read_count = read_length + 1 if read_length else 0
        self._library.call("EApiI2CWriteReadRaw", self.id, encoded, write_buffer, write_count,
                           read_buffer, read_length, uint32("read length", read_count))
        return read_buffer.raw

    def scan(self, first: int = SCAN_FIRST, last: int = SCAN_LAST) -> List[int]:
        """The 7-bit addresses from `first` to `last` where a device answers."""
        uint32("first address", first, SEVEN_BIT_LAST)
        uint32("last address", last, SEVEN_BIT_LAST)
        found = []
        for address in range(first, last + 1):
            try:
                self.probe(address)
            except NotFound:
                continue
            found.append(address)
        return found

    def __repr__(self) -> str:
        return f"I2cBus({self.id})"
