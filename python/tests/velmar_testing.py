"""What the tests of the velmar package share: the settings the test run passes in its
environment, programs and Python code run in processes of their own, the eapi tool, and the
simulated boards the tests run on."""

from __future__ import annotations

import json
import os
import subprocess
import sys
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Dict, List, Optional

import pytest

# A program a test starts ends in this time, or fails the test.
PROCESS_SECONDS = 60


def setting(name: str) -> str:
    """A value the test run passes in the environment (see python/CMakeLists.txt)."""
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run the tests through ctest")
    return value


def run(command: List[str], env: Optional[Dict[str, str]] = None,
        timeout: float = PROCESS_SECONDS,
        cwd: Optional[Path] = None) -> subprocess.CompletedProcess[str]:
    return subprocess.run(command, env=env if env is not None else dict(os.environ), text=True,
                          capture_output=True, timeout=timeout, check=False, cwd=cwd)


def env_with(**settings: str) -> Dict[str, str]:
    """This process's environment with some settings changed."""
    return dict(os.environ, **settings)


def run_python(code: str, env: Optional[Dict[str, str]] = None,
               timeout: float = PROCESS_SECONDS,
               cwd: Optional[Path] = None) -> subprocess.CompletedProcess[str]:
    """Runs Python code in a process of its own, with this process's environment unless
    `env` is given."""
    return run([sys.executable, "-c", code], env, timeout, cwd)


def eapi(*arguments: str) -> Any:
    """What `eapi --json ARGUMENTS` prints, as a document."""
    result = run([setting("VELMAR_TEST_EAPI"), "--json", *arguments])
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


@dataclass(frozen=True)
class Wiring:
    """How a board's GPIO pins are wired outside, as its description and profile make them."""

    loops: Dict[int, int]  # an output pin -> the input pin that reads it
    tied_high: List[int] = field(default_factory=list)


WIRING = {
    "default": Wiring(loops={2: 6}, tied_high=[7]),
    "sio-f81865": Wiring(loops={0: 4, 1: 5}, tied_high=[6]),
}


@dataclass(frozen=True)
class SimBoard:
    name: str
    description: Dict[str, Any]
    root: Path

    @property
    def wiring(self) -> Wiring:
        return WIRING[self.name]

    @property
    def has_ec(self) -> bool:
        return "ec" in self.description

    @property
    def has_display(self) -> bool:
        return "display" in self.description

    @property
    def i2c_devices(self) -> List[Dict[str, Any]]:
        return list(self.description.get("ec", {}).get("i2c", {}).get("devices", []))


def install_board(description: Path, profiles: Optional[str], root: Path) -> SimBoard:
    """Installs a simulated board into a system root, as eapi-sim-install does for a user."""
    command = [setting("VELMAR_TEST_SIM_INSTALL"), str(description)]
    if profiles:
        command.append(profiles)
    env = dict(os.environ, EAPI_ROOT=str(root))
    installed = run(command, env)
    assert installed.returncode == 0, installed.stdout + installed.stderr
    return SimBoard(description.stem, json.loads(description.read_text()), root)
