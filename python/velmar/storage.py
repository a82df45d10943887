"""The board's non-volatile storage areas. What a program writes is committed when the
library is un-initialised (the Board closes), and read back by the next program."""

from __future__ import annotations

import ctypes
from typing import List, Optional, Tuple

from velmar import eapi
from velmar._library import Library, uint32
from velmar.status import Unsupported


class StorageArea:
    def __init__(self, library: Library, id: int) -> None:
        self._library = library
        self.id = uint32("storage area id", id)

    def _caps(self) -> Tuple[int, int]:
        size, block = ctypes.c_uint32(), ctypes.c_uint32()
        self._library.call("EApiStorageCap", self.id, ctypes.byref(size), ctypes.byref(block))
        return size.value, block.value

    @property
    def size(self) -> int:
        """Bytes in the area."""
        return self._caps()[0]

    @property
    def block_length(self) -> int:
        """Writes cover whole blocks of this many bytes."""
        return self._caps()[1]

    def read(self, offset: int = 0, length: Optional[int] = None) -> bytes:
        """`length` bytes from `offset`; without a length, up to the end of the area."""
        uint32("offset", offset)
        if length is None:
            size = self.size
            # From past the end, one byte: the library refuses it as it refuses any such read.
            length = size - offset if offset < size else 1
        uint32("length", length)
        buffer = ctypes.create_string_buffer(length)
        self._library.call("EApiStorageAreaRead", self.id, offset, buffer, length, length)
        return buffer.raw

    def write(self, offset: int, data: bytes) -> None:
        uint32("offset", offset)
        data = bytes(data)
        uint32("length", len(data))
        buffer = ctypes.create_string_buffer(data, len(data))
        self._library.call("EApiStorageAreaWrite", self.id, offset, buffer, len(data))

    def __repr__(self) -> str:
        return f"StorageArea(0x{self.id:08X})"


class Storage:
    """The standard area (EAPI_ID_STORAGE_STD) and the vendor area (EAPI_ID_STORAGE_ZEP)."""

    AREA_IDS = (eapi.EAPI_ID_STORAGE_STD, eapi.EAPI_ID_STORAGE_ZEP)

    def __init__(self, library: Library) -> None:
        self._library = library
        self.standard = StorageArea(library, eapi.EAPI_ID_STORAGE_STD)
        self.vendor = StorageArea(library, eapi.EAPI_ID_STORAGE_ZEP)

    def area(self, id: int) -> StorageArea:
        return StorageArea(self._library, id)

    @property
    def areas(self) -> List[StorageArea]:
        """The areas the board has."""
        found = []
        for id in self.AREA_IDS:
            area = self.area(id)
            try:
                area.size
            except Unsupported:
                continue
            found.append(area)
        return found
