"""The Board: one open at a time in a process, on the one system root of the process; every
failed call raises the exception of its status."""

from __future__ import annotations

from pathlib import Path

import pytest

import velmar
from velmar_testing import SimBoard, run_python


def test_a_second_board_of_the_process_is_refused(board: velmar.Board) -> None:
    with pytest.raises(velmar.Initialized) as refused:
        velmar.Board().open()
    assert refused.value.function == "EApiLibInitialize"
    assert board.values.spec_version is not None  # the first one is still open


def test_another_root_needs_another_process(board: velmar.Board, tmp_path: Path) -> None:
    with pytest.raises(RuntimeError, match="a process has one root"):
        velmar.Board(tmp_path).open()


def test_a_closed_board_is_not_initialised_and_opens_again(sim_board: SimBoard) -> None:
    result = run_python("""
import velmar
board = velmar.Board()
try:
    board.values.cpu_temperature
except velmar.NotInitialized as error:
    print("before:", error.function, error.name)
with board:
    print("open:", board.strings.platform_type)
board.close()  # closing a closed board does nothing
try:
    board.gpio[0].level
except velmar.NotInitialized as error:
    print("after:", error.function)
with board:
    print("again:", board.values.spec_version)
""")
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [
        "before: EApiBoardGetValue EAPI_STATUS_NOT_INITIALIZED", "open: COMExpress",
        "after: EApiGPIOGetLevel", "again: 1.0.0"]


def test_root_given_to_the_board_reaches_the_library(sim_board: SimBoard, tmp_path: Path) -> None:
    result = run_python(f"""
import os, velmar
os.environ.pop("EAPI_ROOT")
with velmar.Board({str(sim_board.root)!r}) as board:
    print(board.strings.board_name)
""")
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == sim_board.description["baseBoard"]["product"]


def test_an_error_in_the_block_still_closes_the_board(sim_board: SimBoard) -> None:
    result = run_python("""
import velmar
try:
    with velmar.Board() as board:
        raise KeyError("in the block")
except KeyError:
    pass
with velmar.Board() as board:
    print(board.strings.platform_type)
""")
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "COMExpress"
