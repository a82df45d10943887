"""The watchdog on the board's clock, which is wall-clock time: a watchdog that nobody
triggers resets the board, which raises the boot counter; one that is triggered or stopped
does not."""

from __future__ import annotations

import time

import pytest

import velmar
from velmar_testing import eapi, run_python

RESET_MS = 1000
# Long enough for a reset after RESET_MS on a busy machine, and short enough for a test.
WAIT_SECONDS = 10.0


def boot_counter(board: velmar.Board) -> int:
    count = board.values.boot_counter
    if count is None:
        pytest.skip("the board has no boot counter")
    return count


def counter_after(board: velmar.Board, seconds: float, before: int) -> int:
    """The boot counter once it has risen above `before`, or after `seconds`."""
    deadline = time.monotonic() + seconds
    count = boot_counter(board)
    while count == before and time.monotonic() < deadline:
        time.sleep(0.1)
        count = boot_counter(board)
    return count


def test_caps_equal_what_eapi_reads(board: velmar.Board) -> None:
    theirs = eapi("wdt", "caps")
    assert board.watchdog.caps == velmar.WatchdogCaps(
        theirs["maxDelay"], theirs["maxEventTimeout"], theirs["maxResetTimeout"])


def test_an_untriggered_watchdog_resets_the_board(board: velmar.Board) -> None:
    before = boot_counter(board)
    # Started by a program that ends at once: the watchdog outlives it.
    started = run_python(f"""
import velmar
with velmar.Board() as board:
    board.watchdog.start({RESET_MS})
""")
    assert started.returncode == 0, started.stderr
    assert counter_after(board, WAIT_SECONDS, before) == before + 1
    # The reset ends the watchdog: the board does not reset again.
    time.sleep(2 * RESET_MS / 1000)
    assert boot_counter(board) == before + 1


def test_a_triggered_then_stopped_watchdog_leaves_the_board_running(board: velmar.Board) -> None:
    before = board.values.boot_counter
    board.watchdog.start(2 * RESET_MS)
    try:
        with pytest.raises(velmar.Running):
            board.watchdog.start(2 * RESET_MS)
        for _ in range(12):
            time.sleep(RESET_MS / 4000)
            board.watchdog.trigger()
    finally:
        board.watchdog.stop()
    time.sleep(2.5 * RESET_MS / 1000)
    assert board.values.boot_counter == before


def test_a_start_above_the_caps_is_refused(board: velmar.Board) -> None:
    longest = board.watchdog.caps.max_reset_timeout_ms
    with pytest.raises(velmar.InvalidParameter):
        board.watchdog.start(longest + 1)
    with pytest.raises(ValueError):
        board.watchdog.start(-1)
