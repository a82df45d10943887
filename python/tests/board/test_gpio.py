"""GPIO pins and the bank: directions and capabilities as the eapi tool reads them, levels
through the board's wiring (an output looped to an input, an input tied high)."""

from __future__ import annotations

from typing import Iterator

import pytest

import velmar
from velmar_testing import SimBoard, eapi


@pytest.fixture
def outputs_low(sim_board: SimBoard, board: velmar.Board) -> Iterator[velmar.Board]:
    """The looped outputs start low and are left low."""
    for output in sim_board.wiring.loops:
        board.gpio[output].level = False
    yield board
    for output in sim_board.wiring.loops:
        board.gpio[output].level = False


def test_pins_and_directions_equal_what_eapi_reads(board: velmar.Board) -> None:
    theirs = eapi("gpio", "dir", "bank")
    caps = board.gpio.bank().caps
    assert caps.inputs | caps.outputs == theirs["mask"]
    assert [pin.number for pin in board.gpio.pins] == \
        [bit for bit in range(32) if theirs["mask"] >> bit & 1]
    assert board.gpio.bank().directions(theirs["mask"]) == theirs["direction"]
    for pin in board.gpio.pins:
        expected = velmar.Direction.INPUT if theirs["direction"] >> pin.number & 1 \
            else velmar.Direction.OUTPUT
        assert pin.direction == expected, pin


def test_a_looped_output_drives_its_input(sim_board: SimBoard, outputs_low: velmar.Board) -> None:
    gpio = outputs_low.gpio
    for output, looped in sim_board.wiring.loops.items():
        assert gpio[output].direction == velmar.Direction.OUTPUT
        assert gpio[looped].direction == velmar.Direction.INPUT
        assert gpio[looped].level is False
        gpio[output].level = True
        assert gpio[output].level is True
        assert gpio[looped].level is True
        # Another program sees the same pins.
        assert eapi("gpio", "get", str(looped))["level"] == 1
        gpio[output].level = False
        assert gpio[looped].level is False


def test_the_bank_sets_and_reads_several_pins(sim_board: SimBoard,
                                              outputs_low: velmar.Board) -> None:
    bank = outputs_low.gpio.bank()
    outputs = sum(1 << pin for pin in sim_board.wiring.loops)
    inputs = sum(1 << pin for pin in sim_board.wiring.loops.values())
    bank.set_levels(outputs, outputs)
    assert bank.levels(inputs) == inputs
    bank.set_levels(outputs, 0)
    assert bank.levels(inputs) == 0


def test_a_pin_tied_high_reads_high(sim_board: SimBoard, board: velmar.Board) -> None:
    for pin in sim_board.wiring.tied_high:
        assert board.gpio[pin].level is True


def test_refusals_carry_their_status(sim_board: SimBoard, board: velmar.Board) -> None:
    an_input = next(iter(sim_board.wiring.loops.values()))
    with pytest.raises(velmar.InvalidParameter) as refused:
        board.gpio[an_input].level = True
    assert refused.value.function == "EApiGPIOSetLevel"
    with pytest.raises(velmar.Unsupported):
        board.gpio[8].level
    with pytest.raises(velmar.InvalidBitmask):
        board.gpio.bank().levels(0x100)
    with pytest.raises(velmar.Unsupported):
        board.gpio.bank(1).levels(1)
    with pytest.raises(velmar.InvalidParameter):
        board.gpio.bank().levels(0)
    with pytest.raises(ValueError):
        board.gpio.pin(-1)
    with pytest.raises(ValueError):
        board.gpio.bank(1 << 27)


def test_a_pin_that_can_be_both_turns_around(board: velmar.Board) -> None:
    both = [pin for pin in board.gpio.pins if pin.caps.inputs and pin.caps.outputs]
    if not both:
        pytest.skip("no pin of this board can be both an input and an output")
    pin = both[0]
    before = pin.direction
    turned = velmar.Direction.INPUT if before == velmar.Direction.OUTPUT \
        else velmar.Direction.OUTPUT
    pin.direction = turned
    try:
        assert pin.direction == turned
        assert eapi("gpio", "dir", str(pin.number))["direction"] == int(turned)
    finally:
        pin.direction = before
    assert pin.direction == before
