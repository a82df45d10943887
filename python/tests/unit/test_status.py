"""The status table and the exception classes."""

from __future__ import annotations

import pickle
from typing import Type

import pytest

import velmar
from velmar import eapi
from velmar.status import ERROR_CLASSES, check


def test_the_table_names_every_status_once() -> None:
    constants = {name: value for name, value in vars(eapi).items()
                 if name.startswith("EAPI_STATUS_")}
    assert {status.name: status.number for status in velmar.STATUSES} == constants
    assert len({status.number for status in velmar.STATUSES}) == len(velmar.STATUSES)


def test_each_failed_status_has_its_class() -> None:
    failed = {status.number for status in velmar.STATUSES} - {eapi.EAPI_STATUS_SUCCESS}
    assert set(ERROR_CLASSES) == failed
    for number, cls in ERROR_CLASSES.items():
        assert issubclass(cls, velmar.EApiError)
        assert getattr(velmar, cls.__name__) is cls


@pytest.mark.parametrize("number, cls, name", [
    (0xFFFFFBFF, velmar.NotFound, "EAPI_STATUS_NOT_FOUND"),
    (0xFFFFFCFF, velmar.Unsupported, "EAPI_STATUS_UNSUPPORTED"),
    (0xFFFFFFFF, velmar.NotInitialized, "EAPI_STATUS_NOT_INITIALIZED"),
    (0xFFFFF0FF, velmar.Error, "EAPI_STATUS_ERROR"),
    (0xFFFFF9FF, velmar.MoreData, "EAPI_STATUS_MORE_DATA"),
])
def test_check_raises_the_class_of_the_status(number: int, cls: Type[velmar.EApiError],
                                              name: str) -> None:
    with pytest.raises(cls) as raised:
        check("EApiI2CProbeDevice", number)
    error = raised.value
    assert isinstance(error, velmar.EApiError)
    assert (error.function, error.status, error.name) == ("EApiI2CProbeDevice", number, name)
    assert str(error).startswith(f"EApiI2CProbeDevice failed: {name} (0x{number:08X}): ")
    assert len(str(error)) > len(f"EApiI2CProbeDevice failed: {name} (0x{number:08X}): ")


def test_an_unknown_status_raises_the_base_class() -> None:
    with pytest.raises(velmar.EApiError) as raised:
        check("EApiWDogStop", 0x12345678)
    assert type(raised.value) is velmar.EApiError
    assert raised.value.name == "unknown"
    assert "unknown status (0x12345678)" in str(raised.value)


def test_an_error_survives_pickling() -> None:
    error = pickle.loads(pickle.dumps(velmar.NotFound("EApiI2CProbeDevice", 0xFFFFFBFF)))
    assert type(error) is velmar.NotFound
    assert (error.function, error.status, error.name) == \
        ("EApiI2CProbeDevice", 0xFFFFFBFF, "EAPI_STATUS_NOT_FOUND")
    assert str(error).startswith("EApiI2CProbeDevice failed: EAPI_STATUS_NOT_FOUND")


def test_success_raises_nothing() -> None:
    check("EApiLibInitialize", eapi.EAPI_STATUS_SUCCESS)
