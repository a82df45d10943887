"""The storage areas: what one program writes, the next reads back; bad offsets and lengths are
refused before anything is written."""

from __future__ import annotations

import os

import pytest

import velmar
from velmar_testing import SimBoard, run_python

WRITER = """
import sys, velmar
with velmar.Board() as board:
    board.storage.standard.write(32, bytes.fromhex(sys.argv[1]))
    board.storage.vendor.write(0, bytes.fromhex(sys.argv[2]))
"""
READER = """
import velmar
with velmar.Board() as board:
    print(board.storage.standard.read(32, 16).hex(), board.storage.vendor.read(0, 16).hex())
"""


def run_with_arguments(code: str, *arguments: str) -> str:
    result = run_python(f"import sys; sys.argv[1:] = {list(arguments)!r}\n{code}")
    assert result.returncode == 0, result.stderr
    return result.stdout


def test_caps_and_areas(board: velmar.Board) -> None:
    assert [area.id for area in board.storage.areas] == [velmar.eapi.EAPI_ID_STORAGE_STD,
                                                         velmar.eapi.EAPI_ID_STORAGE_ZEP]
    assert (board.storage.standard.size, board.storage.standard.block_length) == (128, 1)
    assert board.storage.vendor.size == 128
    with pytest.raises(velmar.Unsupported) as refused:
        board.storage.area(1).size
    assert refused.value.function == "EApiStorageCap"


def test_what_one_process_writes_the_next_reads(sim_board: SimBoard,
                                               board: velmar.Board) -> None:
    if not sim_board.has_ec:
        pytest.skip("the storage areas are the EC's")
    standard, vendor = os.urandom(16), os.urandom(16)
    run_with_arguments(WRITER, standard.hex(), vendor.hex())
    assert run_with_arguments(READER).split() == [standard.hex(), vendor.hex()]
    # This process reads the board, not what it held before.
    assert board.storage.standard.read(32, 16) == standard
    assert board.storage.standard.read()[32:48] == standard


def test_storage_without_an_ec_is_an_error(sim_board: SimBoard) -> None:
    if sim_board.has_ec:
        pytest.skip("a board with an EC keeps what is written")
    result = run_python("""
import velmar
with velmar.Board() as board:
    for call in (lambda: board.storage.standard.write(0, b"lost"),
                 lambda: board.storage.standard.read(0, 4)):
        try:
            call()
        except velmar.EApiError as error:
            print(error.function, error.name)
""")
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["EApiStorageAreaWrite", "EAPI_STATUS_WRITE_ERROR",
                                     "EApiStorageAreaRead", "EAPI_STATUS_READ_ERROR"]


@pytest.mark.parametrize("offset, length, error", [
    (120, 16, velmar.InvalidBlockLength),  # beyond the end
    (128, 1, velmar.InvalidBlockLength),
    (0xFFFFFFFF, 2, velmar.InvalidBlockLength),  # no wrap-around at 32 bits
    (0, 0, velmar.InvalidParameter),
    (-1, 1, ValueError),  # refused before the library is called
    (1 << 32, 1, ValueError),  # would be offset 0 if cut to 32 bits
    (0, 1 << 32, ValueError),
])
def test_bad_reads_are_refused(board: velmar.Board, offset: int, length: int,
                               error: type) -> None:
    with pytest.raises(error):
        board.storage.standard.read(offset, length)


def test_a_read_to_the_end_from_past_the_end_is_refused(sim_board: SimBoard,
                                                       board: velmar.Board) -> None:
    if sim_board.has_ec:
        assert len(board.storage.standard.read(100)) == 28
    with pytest.raises(velmar.InvalidBlockLength):
        board.storage.standard.read(128)


def test_bad_writes_are_refused_and_change_nothing(sim_board: SimBoard,
                                                   board: velmar.Board) -> None:
    before = board.storage.standard.read() if sim_board.has_ec else None
    with pytest.raises(velmar.InvalidBlockLength):
        board.storage.standard.write(127, b"ab")
    with pytest.raises(ValueError):
        board.storage.standard.write((1 << 32) + 5, b"ab")
    with pytest.raises(velmar.InvalidParameter):
        board.storage.standard.write(0, b"")
    if before is not None:
        assert board.storage.standard.read() == before
