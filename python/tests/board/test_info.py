"""Board strings and values: the same as the eapi tool reads, in the package's units."""

from __future__ import annotations

import json
import sys
from pathlib import Path
from typing import Any, Dict, Optional

import velmar
from velmar.info import BoardStrings, BoardValues
from velmar_testing import SimBoard, eapi, env_with, run, run_python, setting

# The running-time meter counts on while the two programs read it.
RUNNING_TIME_KEY = "runningTime"
MINUTES_PER_READ = 1


def same_raw(key: str, ours: int, theirs: int) -> bool:
    if key == RUNNING_TIME_KEY:
        return 0 <= ours - theirs <= MINUTES_PER_READ
    return ours == theirs


def same_reading(key: str, ours: object, theirs: Dict[str, Any]) -> bool:
    """Our decoded value against the tool's reading: seconds against minutes for the running
    time, versions against their text, the rest as they are."""
    if key == RUNNING_TIME_KEY:
        assert theirs["unit"] == "min"
        return isinstance(ours, int) and 0 <= ours - theirs["value"] * 60 <= MINUTES_PER_READ * 60
    if isinstance(ours, velmar.Version):
        return bool(str(ours) == theirs["value"])
    return bool(ours == theirs["value"]) and type(ours) is type(theirs["value"])


def test_strings_equal_what_eapi_reads(board: velmar.Board) -> None:
    theirs = eapi("info")["strings"]
    for item in BoardStrings.items():
        assert board.strings.read(item.id) == theirs[item.key], item.key
        assert getattr(board.strings, item.name) == theirs[item.key], item.name
    assert board.strings.board_name is not None


def test_values_equal_what_eapi_reads(board: velmar.Board) -> None:
    theirs = eapi("info")["values"]
    ours = board.values.as_dict()
    assert len(ours) == len(theirs) == len(BoardValues.items())
    for item in BoardValues.items():
        raw = board.values.raw(item.id)
        if theirs[item.key] is None:
            assert ours[item.name] is None, item.key
            continue
        assert raw is not None and same_raw(item.key, raw, theirs[item.key]["raw"]), item.key
        assert same_reading(item.key, ours[item.name], theirs[item.key]), item.key


def test_values_have_their_types(sim_board: SimBoard, board: velmar.Board) -> None:
    assert board.values.spec_version == velmar.Version(1, 0, 0)
    assert board.values.library_version == velmar.Version(0, 7, 3)
    assert board.values.pnp_id == "QAL"
    cpu = board.values.cpu_temperature
    assert isinstance(cpu, float) and -50 < cpu < 150
    assert isinstance(board.values.voltage_12v, float)
    assert isinstance(board.values.cpu_fan, int)
    # A value no source fills in reads as None, as one the board does not serve.
    assert board.values.chipset_temperature is None
    assert board.values.raw(0x7FFFFFFF) is None
    if sim_board.has_ec:
        assert board.values.boot_counter == sim_board.description["ec"]["bootCounter"]
        assert board.values.running_time is not None and board.values.running_time % 60 == 0
    else:
        assert board.values.boot_counter is None
        assert board.values.running_time is None


def test_info_command_prints_what_eapi_prints(board: velmar.Board) -> None:
    theirs = eapi("info")
    printed = run([sys.executable, "-m", "velmar", "info", "--json"])
    assert printed.returncode == 0, printed.stderr
    ours = json.loads(printed.stdout)
    assert ours["strings"] == theirs["strings"]
    assert ours["values"].keys() == theirs["values"].keys()
    for key, their_value in theirs["values"].items():
        our_value: Optional[Dict[str, Any]] = ours["values"][key]
        if their_value is None:
            assert our_value is None, key
            continue
        assert our_value is not None and same_raw(key, our_value["raw"], their_value["raw"]), key
        expected_unit = "s" if key == RUNNING_TIME_KEY else their_value.get("unit")
        assert our_value.get("unit") == expected_unit, key
        if key != RUNNING_TIME_KEY:
            assert our_value["value"] == their_value["value"], key


def test_info_command_text_has_the_labels_of_eapi(board: velmar.Board) -> None:
    ours = run([sys.executable, "-m", "velmar", "info"])
    theirs = run([setting("VELMAR_TEST_EAPI"), "info"])
    assert ours.returncode == 0 and theirs.returncode == 0
    assert [line[:20] for line in ours.stdout.splitlines()] == \
        [line[:20] for line in theirs.stdout.splitlines()]
    assert "CPU temperature      45.0 °C" in ours.stdout


def test_info_command_without_a_board_says_so(tmp_path: Path) -> None:
    result = run_python("import sys, velmar.__main__ as m; sys.exit(m.main(['info']))",
                        env=env_with(EAPI_ROOT=str(tmp_path)))
    assert result.returncode == 3
    assert "velmar: EApiLibInitialize failed: EAPI_STATUS_" in result.stderr
    assert result.stdout == ""
