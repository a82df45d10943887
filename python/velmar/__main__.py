"""python -m velmar info [--json]: every board string and value the board has."""

from __future__ import annotations

import argparse
import json
import sys
from typing import Dict, List, Optional, Sequence, Tuple

from velmar.board import Board
from velmar.info import NO_VALUE, BoardStrings, BoardValues
from velmar._library import LibraryError
from velmar.status import EApiError

EXIT_OK = 0
EXIT_FAILED = 1  # an EApi function failed
EXIT_NO_BOARD = 3  # the library could not be loaded or initialised

_UNSUPPORTED = "unsupported"
_NO_VALUE_TEXT = "no value"


def _duration(seconds: int) -> str:
    minutes = seconds // 60
    return f"{seconds} s ({minutes // (24 * 60)} d {minutes // 60 % 24} h {minutes % 60} min)"


# Decimals shown for a reading, by its unit; other readings show as they are.
_DECIMALS = {"°C": 1, "V": 3}


def _reading(unit: str, value: object) -> str:
    if unit == "s" and isinstance(value, int):
        return _duration(value)
    decimals = _DECIMALS.get(unit)
    if decimals is not None and isinstance(value, float):
        return f"{value:.{decimals}f} {unit}"
    return f"{value} {unit}" if unit else str(value)


def _info(board: Board, as_json: bool) -> str:
    strings: Dict[str, Optional[str]] = {}
    values: Dict[str, object] = {}
    lines: List[Tuple[str, str]] = []
    for item in BoardStrings.items():
        text = board.strings.read(item.id)
        strings[item.key] = text
        lines.append((item.label, _UNSUPPORTED if text is None else text))
    for value_item in BoardValues.items():
        raw = board.values.raw(value_item.id)
        value = value_item.decode_raw(raw)
        if value is None:
            values[value_item.key] = None
            lines.append((value_item.label, _NO_VALUE_TEXT if raw == NO_VALUE else _UNSUPPORTED))
            continue
        entry: Dict[str, object] = {"raw": raw, "value": value if isinstance(value, (int, float))
                                    else str(value)}
        if value_item.unit:
            entry["unit"] = value_item.unit
        values[value_item.key] = entry
        lines.append((value_item.label, _reading(value_item.unit, value)))
    if as_json:
        return json.dumps({"strings": strings, "values": values}, indent=2,
                          ensure_ascii=False) + "\n"
    width = max(len(label) for label, _ in lines)
    return "".join(f"{label.ljust(width)}  {text}\n" for label, text in lines)


def main(arguments: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python -m velmar", description="Reads the board through the Velmar library.",
        epilog="The system root is $EAPI_ROOT (default /var/lib/eapi); the library is "
        "libvelmar.so.1 as the dynamic linker finds it, or $VELMAR_LIBRARY.")
    commands = parser.add_subparsers(dest="command", required=True)
    info = commands.add_parser("info", help="show every board string and value")
    info.add_argument("--json", action="store_true", help="as one JSON document")
    options = parser.parse_args(arguments)

    try:
        board = Board()
    except LibraryError as error:
        print(f"velmar: {error}", file=sys.stderr)
        return EXIT_NO_BOARD
    try:
        board.open()
    except EApiError as error:
        print(f"velmar: {error}", file=sys.stderr)
        print("  no board device could be opened: is a board (or a simulated board) installed "
              "in the system root ($EAPI_ROOT, else /var/lib/eapi)?", file=sys.stderr)
        return EXIT_NO_BOARD
    try:
        with board:
            sys.stdout.write(_info(board, options.json))
    except EApiError as error:
        print(f"velmar: {error}", file=sys.stderr)
        return EXIT_FAILED
    return EXIT_OK


if __name__ == "__main__":
    sys.exit(main())
