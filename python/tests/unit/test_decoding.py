"""Raw values to their units, and the I2C address and command encoders."""

from __future__ import annotations

import pytest

import velmar
from velmar import eapi
from velmar.info import decode_celsius, decode_pnp_id, decode_seconds, decode_volts


def test_units() -> None:
    assert decode_celsius(3181) == 45.0
    assert decode_celsius(2731) == 0.0
    assert decode_celsius(2721) == -1.0
    assert decode_celsius(eapi.EAPI_ENCODE_CELCIUS(100)) == 100.0
    assert decode_volts(12900) == 12.9
    assert decode_seconds(3064) == 3064 * 60


@pytest.mark.parametrize("raw, letters", [(0x2C44, "QAL"), (0xA741, "PMG"), (0xB068, "ZEP")])
def test_pnp_ids(raw: int, letters: str) -> None:
    assert decode_pnp_id(raw) == letters
    assert eapi.EAPI_CREATE_PNPID(*letters) == raw


def test_versions() -> None:
    assert velmar.Version.from_raw(0x01000000) == (1, 0, 0)
    assert str(velmar.Version.from_raw(0x00070003)) == "0.7.3"
    assert velmar.Version.from_raw(eapi.EAPI_VER_CREATE(2, 5, 0x1234)) == (2, 5, 0x1234)


@pytest.mark.parametrize("address, ten_bit, encoded", [
    (0x68, False, 0xD0),
    (0x50, False, 0xA0),
    (0x7F, False, 0xFE),
    (0x150, True, 0xF250),
    (0x3FF, True, 0xF6FF),
])
def test_addresses(address: int, ten_bit: bool, encoded: int) -> None:
    assert velmar.encode_address(address, ten_bit) == encoded
    assert eapi.EAPI_I2C_IS_10BIT_ADDR(encoded) == ten_bit


@pytest.mark.parametrize("command, extended, encoded", [
    (None, None, 0x40000000),
    (0x05, None, 0x00000005),
    (None, 0x1234, 0x80001234),
])
def test_commands(command: int, extended: int, encoded: int) -> None:
    assert velmar.encode_command(command, extended) == encoded


@pytest.mark.parametrize("call", [
    lambda: velmar.encode_address(0x80),
    lambda: velmar.encode_address(-1),
    lambda: velmar.encode_address(0x400, ten_bit=True),
    lambda: velmar.encode_command(0x100),
    lambda: velmar.encode_command(None, 0x10000),
    lambda: velmar.encode_command(1, 1),
])
def test_what_does_not_fit_is_refused(call: object) -> None:
    with pytest.raises(ValueError):
        call()  # type: ignore[operator]
