"""The external I2C bus: the devices of the board's description answer, an address without a
device raises NotFound, and transfers carry 7-bit addresses and commands as encoded."""

from __future__ import annotations

from typing import Any, Dict

import pytest

import velmar
from velmar_testing import SimBoard, eapi

EEPROM_SCRATCH = 0xC0  # a word of the EEPROM its description leaves empty


@pytest.fixture
def ec_board(sim_board: SimBoard, board: velmar.Board) -> velmar.Board:
    if not sim_board.has_ec:
        pytest.skip("the I2C master is the EC's")
    return board


def eeprom(sim_board: SimBoard) -> Dict[str, Any]:
    return next(device for device in sim_board.i2c_devices if device["type"] == "eeprom")


def test_scan_finds_the_devices_of_the_board(sim_board: SimBoard, ec_board: velmar.Board) -> None:
    expected = sorted(int(device["address"], 16) for device in sim_board.i2c_devices)
    # Each probe takes a poll of the EC: the range around the devices is enough.
    first, last = expected[0] - 2, expected[-1] + 2
    assert ec_board.i2c.scan(first, last) == expected
    assert eapi("i2c", "scan", "--first", str(first), "--last", str(last))["devices"] == expected
    assert ec_board.i2c.max_block_length == sim_board.description["ec"]["i2c"]["maxBlockLength"]


def test_probe_of_an_absent_address_raises_not_found(sim_board: SimBoard,
                                                     ec_board: velmar.Board) -> None:
    present = int(eeprom(sim_board)["address"], 16)
    ec_board.i2c.probe(present)
    with pytest.raises(velmar.NotFound) as absent:
        ec_board.i2c.probe(present + 1)
    assert absent.value.function == "EApiI2CProbeDevice"
    assert absent.value.status == velmar.eapi.EAPI_STATUS_NOT_FOUND == 0xFFFFFBFF
    assert absent.value.name == "EAPI_STATUS_NOT_FOUND"
    assert isinstance(absent.value, velmar.EApiError)


def test_read_with_a_command_reads_from_that_word(sim_board: SimBoard,
                                                  ec_board: velmar.Board) -> None:
    device = eeprom(sim_board)
    address = int(device["address"], 16)
    contents = bytes.fromhex(device["contents"].replace(" ", ""))
    assert ec_board.i2c.read(address, 16, command=0x00) == contents[:16]
    assert ec_board.i2c.read(address, 4, command=16) == contents[16:20]
    # The raw transfer: the command byte written, then the bytes read.
    assert ec_board.i2c.write_read(address, b"\x00", 8) == contents[:8]


def test_write_then_read_back(sim_board: SimBoard, ec_board: velmar.Board) -> None:
    address = int(eeprom(sim_board)["address"], 16)
    ec_board.i2c.write(address, b"\x5a\xa5\x01", command=EEPROM_SCRATCH)
    assert ec_board.i2c.read(address, 3, command=EEPROM_SCRATCH) == b"\x5a\xa5\x01"
    theirs = eapi("i2c", "read", hex(address), "3", "--cmd", hex(EEPROM_SCRATCH))
    assert theirs["data"].replace(" ", "").lower() == "5aa501"


def test_ten_bit_addresses_are_refused_by_the_ec(ec_board: velmar.Board) -> None:
    with pytest.raises(velmar.Unsupported):
        ec_board.i2c.probe(0x150, ten_bit=True)
    with pytest.raises(velmar.Unsupported):
        ec_board.i2c.read(0x150, 2, command=1, ten_bit=True)


def test_transfers_longer_than_the_bus_takes_are_refused(ec_board: velmar.Board) -> None:
    longest = ec_board.i2c.max_block_length
    with pytest.raises(velmar.InvalidBlockLength):
        ec_board.i2c.read(0x50, longest + 1)
    with pytest.raises(velmar.InvalidBlockLength):
        ec_board.i2c.write(0x50, bytes(longest + 1))


def test_other_buses_are_unsupported(board: velmar.Board) -> None:
    with pytest.raises(velmar.Unsupported):
        board.i2c_bus(velmar.eapi.EAPI_ID_I2C_LVDS_1).probe(0x50)


@pytest.mark.parametrize("call", [
    lambda bus: bus.probe(0x80),
    lambda bus: bus.probe(0x400, ten_bit=True),
    lambda bus: bus.read(0x50, 1, command=0x100),
    lambda bus: bus.read(0x50, 1, extended_command=0x10000),
    lambda bus: bus.read(0x50, 1, command=1, extended_command=1),
    lambda bus: bus.scan(0x70, 0x80),
])
def test_bad_arguments_are_refused_before_the_bus_is_used(board: velmar.Board, call: Any) -> None:
    with pytest.raises(ValueError):
        call(board.i2c)


def test_a_board_without_an_ec_has_no_bus_to_probe(sim_board: SimBoard,
                                                   board: velmar.Board) -> None:
    if sim_board.has_ec:
        pytest.skip("the board has an EC")
    with pytest.raises(velmar.Error):
        board.i2c.probe(0x50)
