"""The cost of one board value read from Python, beside the same read from C.

    python3 python/bench/value_read.py [--program build/bin/velmar-value-read] [--seconds 1]

Runs on the board of $EAPI_ROOT with the library of $VELMAR_LIBRARY (or as the linker finds
it). Reads the EAPI specification version, which the library answers itself, and the CPU
temperature, one EC register read through the driver: from C (velmar-value-read), through
the bare ctypes function, through BoardValues.raw() and through the decoded attribute. Prints
a Markdown table of nanoseconds per read, wall-clock and processor time, each the least of
five runs.
"""

from __future__ import annotations

import argparse
import ctypes
import subprocess
import sys
import time
from pathlib import Path
from typing import Callable, Dict, List, Tuple

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

import velmar  # noqa: E402
from velmar import eapi  # noqa: E402
from velmar._library import load  # noqa: E402

RUNS = 5
ROWS = ("C: EApiBoardGetValue", "ctypes: the bare function", "velmar: BoardValues.raw()",
        "velmar: the decoded attribute")
VALUES = {"specVersion": eapi.EAPI_ID_GET_EAPI_SPEC_VERSION,
          "cpuTemperature": eapi.EAPI_ID_HWMON_CPU_TEMP}
ATTRIBUTES = {"specVersion": "spec_version", "cpuTemperature": "cpu_temperature"}

Cost = Tuple[float, float]  # nanoseconds per read: wall-clock, processor


def cost(read: Callable[[], object], seconds: float) -> Cost:
    """The least of RUNS runs that share `seconds`."""
    calls = 1
    while True:  # as many calls as a run takes
        start = time.perf_counter()
        for _ in range(calls):
            read()
        if time.perf_counter() - start >= seconds / RUNS / 10:
            calls = max(1, int(calls * 10))
            break
        calls *= 2
    wall, cpu = float("inf"), float("inf")
    for _ in range(RUNS):
        wall_start, cpu_start = time.perf_counter(), time.process_time()
        for _ in range(calls):
            read()
        wall = min(wall, time.perf_counter() - wall_start)
        cpu = min(cpu, time.process_time() - cpu_start)
    return wall / calls * 1e9, cpu / calls * 1e9


def from_c(program: Path, seconds: float) -> Dict[str, Cost]:
    result = subprocess.run([str(program), str(seconds)], capture_output=True, text=True,
                            timeout=60 + 10 * seconds, check=True)
    costs: Dict[str, Cost] = {}
    for line in result.stdout.splitlines():
        name, wall, cpu = line.split()
        costs[name] = (float(wall), float(cpu))
    return costs


def from_python(seconds: float) -> Dict[str, List[Cost]]:
    function = load().function("EApiBoardGetValue")
    value = ctypes.c_uint32()
    pointer = ctypes.byref(value)
    costs: Dict[str, List[Cost]] = {}
    with velmar.Board() as board:
        for name, id in VALUES.items():
            attribute = ATTRIBUTES[name]
            costs[name] = [
                cost(lambda: function(id, pointer), seconds),
                cost(lambda: board.values.raw(id), seconds),
                cost(lambda: getattr(board.values, attribute), seconds),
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
    print("| Read | " + " | ".join(f"{name}: wall / CPU (ns)" for name in VALUES) + " |")
    print("|---|" + "---:|" * len(VALUES))
    for row, label in enumerate(ROWS):
        cells = [c[name] if row == 0 else python[name][row - 1] for name in VALUES]
        print(f"| {label} | " + " | ".join(f"{wall:,.0f} / {cpu:,.0f}" for wall, cpu in cells)
              + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
