"""Finding and loading the library, and arguments refused before it is called."""

from __future__ import annotations

import sys
from pathlib import Path

import pytest

import velmar
from velmar_testing import env_with, run, run_python, setting

INFO = "import velmar\nprint(velmar.Board().values.__class__.__name__)"


def test_found_by_its_soname_as_the_linker_would() -> None:
    library = Path(setting("VELMAR_LIBRARY"))
    env = env_with(LD_LIBRARY_PATH=str(library.parent))
    env.pop("VELMAR_LIBRARY")
    result = run_python("import velmar._library as l; print(l.load().path)", env)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "libvelmar.so.1"


def test_a_missing_library_is_named() -> None:
    env = env_with(VELMAR_LIBRARY="/nonexistent/libvelmar.so.1", LD_LIBRARY_PATH="")
    result = run_python(INFO, env)
    assert result.returncode != 0
    assert "velmar._library.LibraryError: cannot load the Velmar library " \
        "/nonexistent/libvelmar.so.1" in result.stderr
    assert "VELMAR_LIBRARY" in result.stderr
    command = run([sys.executable, "-m", "velmar", "info"], env)
    assert command.returncode == 3
    assert command.stderr.startswith("velmar: cannot load the Velmar library")


def test_another_library_is_refused() -> None:
    result = run_python(INFO, env_with(VELMAR_LIBRARY="libc.so.6"))
    assert "libc.so.6 is not the Velmar library: it lacks EApiLibInitialize" in result.stderr


def test_calls_before_open_are_not_initialised() -> None:
    result = run_python("""
import velmar
board = velmar.Board()
for call in (lambda: board.storage.standard.read(0, 1), board.watchdog.trigger):
    try:
        call()
    except velmar.NotInitialized as error:
        print(error.function)
""")
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["EApiStorageAreaRead", "EApiWDogTrigger"]


@pytest.mark.parametrize("call", [
    lambda board: board.storage.standard.read(-1, 1),
    lambda board: board.storage.standard.read(0, 1 << 32),
    lambda board: board.storage.area(1 << 32),
    lambda board: board.values.raw(-5),
    lambda board: board.strings.read(1 << 40),
    lambda board: board.watchdog.start(1 << 32),
    lambda board: board.gpio.bank().set_levels(0x1_0000_0001, 1),
    lambda board: setattr(board.backlight, "brightness", 256),
])
def test_arguments_that_do_not_fit_32_bits_are_refused(call: object) -> None:
    with pytest.raises(ValueError):
        call(velmar.Board())  # type: ignore[operator]


def test_the_board_waits_for_its_root(tmp_path: Path) -> None:
    """Nothing is read from or written to the root before the board opens."""
    velmar.Board(tmp_path)
    assert list(tmp_path.iterdir()) == []
