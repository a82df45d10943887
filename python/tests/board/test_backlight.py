"""The backlight: brightness and switching, as the eapi tool reads them."""

from __future__ import annotations

import pytest

import velmar
from velmar_testing import SimBoard, eapi


@pytest.fixture
def display_board(sim_board: SimBoard, board: velmar.Board) -> velmar.Board:
    if not sim_board.has_display:
        pytest.skip("the board has no display")
    return board


def test_brightness_set_here_reads_the_same_elsewhere(display_board: velmar.Board) -> None:
    backlight = display_board.backlight
    for brightness in (255, 128, 51):
        backlight.brightness = brightness
        # The display has fewer levels than 256: a level reads back at most one step lower.
        assert brightness - 3 <= backlight.brightness <= brightness
        assert eapi("backlight", "get") == {"enabled": True, "brightness": backlight.brightness}


def test_off_and_on_again(display_board: velmar.Board) -> None:
    backlight = display_board.backlight
    backlight.brightness = 200
    lit = backlight.brightness
    backlight.off()
    assert backlight.enabled is False and backlight.brightness == 0
    assert eapi("backlight", "get")["enabled"] is False
    backlight.off()  # a dark panel stays as it is, and keeps the level to go back to
    backlight.on()
    assert backlight.enabled is True and backlight.brightness == lit
    backlight.on()  # a lit panel stays as it is
    assert backlight.brightness == lit


def test_brightness_out_of_range_is_refused(board: velmar.Board) -> None:
    for wrong in (256, -1):
        with pytest.raises(ValueError):
            board.backlight.brightness = wrong


def test_a_board_without_a_display(sim_board: SimBoard, board: velmar.Board) -> None:
    if sim_board.has_display:
        pytest.skip("the board has a display")
    with pytest.raises(velmar.Unsupported) as refused:
        board.backlight.enabled
    assert refused.value.function == "EApiVgaGetBacklightEnable"
    with pytest.raises(velmar.Unsupported):
        board.backlight.brightness = 10
