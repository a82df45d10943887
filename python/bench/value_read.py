"""The cost of one board value read from Python, beside the same read from C.

    python3 python/bench/value_read.py [--program build/bin/velmar-value-read] [--seconds 1]

Runs on the board of $EAPI_ROOT with the library of $VELMAR_LIBRARY (or as the linker finds
it). Reads the EAPI specification version, which the library answers itself, and the CPU
temperature, one EC register read through the driver: from C (velmar-value-read), through
the bare ctypes function, through BoardValues.raw() and through the decoded attribute. Prints
a Markdown table of nanoseconds per read.
"""

from __future__ import annotations

import argparse
import ctypes
import subprocess
import sys
import timeit
from pathlib import Path
from typing import Callable, Dict, List

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

import velmar  # noqa: E402
from velmar import eapi  # noqa: E402
from velmar._library import load  # noqa: E402

ROWS = ("C: EApiBoardGetValue", "ctypes: the bare function", "velmar: BoardValues.raw()",
        "velmar: the decoded attribute")
VALUES = {"specVersion": eapi.EAPI_ID_GET_EAPI_SPEC_VERSION,
          "cpuTemperature": eapi.EAPI_ID_HWMON_CPU_TEMP}
ATTRIBUTES = {"specVersion": "spec_version", "cpuTemperature": "cpu_temperature"}


def nanoseconds(read: Callable[[], object], seconds: float) -> float:
    """The fastest of five runs, each about a fifth of `seconds` long."""
    timer = timeit.Timer(read)
    calls, spent = timer.autorange()
    calls = max(1, int(calls * seconds / 5 / max(spent, 1e-9)))
    return min(timer.repeat(repeat=5, number=calls)) / calls * 1e9


def from_c(program: Path, seconds: float) -> Dict[str, float]:
    result = subprocess.run([str(program), str(seconds)], capture_output=True, text=True,
                            timeout=60 + 10 * seconds, check=True)
    return {name: float(ns) for name, ns in (line.split() for line in result.stdout.splitlines())}


def from_python(seconds: float) -> Dict[str, List[float]]:
    function = load().function("EApiBoardGetValue")
    value = ctypes.c_uint32()
    pointer = ctypes.byref(value)
    costs: Dict[str, List[float]] = {}
    with velmar.Board() as board:
        for name, id in VALUES.items():
            attribute = ATTRIBUTES[name]
            costs[name] = [
                nanoseconds(lambda: function(id, pointer), seconds),
                nanoseconds(lambda: board.values.raw(id), seconds),
                nanoseconds(lambda: getattr(board.values, attribute), seconds),
            ]
    return costs


def main() -> int:
    root = Path(__file__).resolve().parents[2]
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", type=Path, default=root / "build/bin/velmar-value-read",
                        help="the C measurement (default: build/bin/velmar-value-read)")
    parser.add_argument("--seconds", type=float, default=1.0, help="time per measurement")
    options = parser.parse_args()
    c = from_c(options.program, options.seconds)
    python = from_python(options.seconds)
    print("| Read | " + " | ".join(f"{name} (ns)" for name in VALUES) + " |")
    print("|---|" + "---:|" * len(VALUES))
    for row, label in enumerate(ROWS):
        cells = [c[name] if row == 0 else python[name][row - 1] for name in VALUES]
        print(f"| {label} | " + " | ".join(f"{cell:,.0f}" for cell in cells) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
