"""A simulated board for the whole test run: the board the run names (VELMAR_TEST_BOARD, with
its profile folder VELMAR_TEST_PROFILES) installed into a fresh system root, and one Board of
the velmar package open on it. The programs the tests start run on that root too."""

from __future__ import annotations

import os
from pathlib import Path
from typing import Iterator

import pytest

import velmar
from velmar_testing import SimBoard, install_board, setting


@pytest.fixture(scope="session")
def sim_board(tmp_path_factory: pytest.TempPathFactory) -> SimBoard:
    root = tmp_path_factory.mktemp("root")
    installed = install_board(Path(setting("VELMAR_TEST_BOARD")),
                              os.environ.get("VELMAR_TEST_PROFILES"), root)
    os.environ[velmar.ROOT_VARIABLE] = str(root)
    return installed


@pytest.fixture(scope="session")
def board(sim_board: SimBoard) -> Iterator[velmar.Board]:
    with velmar.Board(sim_board.root) as opened:
        yield opened
