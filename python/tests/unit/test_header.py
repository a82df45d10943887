"""velmar.eapi against the public header: every number it defines, and what its other macros
give, as the C compiler computes them."""

from __future__ import annotations

import re
from pathlib import Path
from typing import Dict, Set, Union

import velmar.eapi as eapi
from velmar_testing import run, setting

# "#define NAME 0xFFFFFBFFu", "#define EAPI_VER 1": the numbers of the header.
NUMBER = re.compile(r"^#define\s+(EAPI_\w+)\s+(0x[0-9A-Fa-f]+|\d+)u?\s*$", re.MULTILINE)


def header_numbers() -> Dict[str, int]:
    text = Path(setting("VELMAR_TEST_HEADER")).read_text()
    return {name: int(value, 0) for name, value in NUMBER.findall(text)}


def header_names() -> Set[str]:
    text = Path(setting("VELMAR_TEST_HEADER")).read_text()
    return set(re.findall(r"^#define\s+(EAPI_\w+)", text, re.MULTILINE))


def test_every_number_of_the_header_has_its_value() -> None:
    numbers = header_numbers()
    assert "EAPI_STATUS_NOT_FOUND" in numbers and "EAPI_ID_HWMON_FAN_SYSTEM" in numbers
    for name, value in numbers.items():
        assert getattr(eapi, name) == value, name


def argument(token: str) -> Union[int, str]:
    return token if token.isalpha() else int(token)


def test_the_other_macros_give_what_the_c_compiler_gives() -> None:
    printed = run([setting("VELMAR_TEST_HEADER_MACROS")])
    assert printed.returncode == 0, printed.stderr
    checked: Set[str] = set()
    for line in printed.stdout.splitlines():
        name, *arguments, result = line.split()
        ours = getattr(eapi, name)
        if callable(ours):
            assert int(ours(*map(argument, arguments))) == int(result), line
        else:
            assert not arguments and ours == int(result), line
        checked.add(name)
    # Every macro of the header is a number or checked here, and the module has each one.
    macros = header_names() - {"EAPI_H", "EAPI_CALLTYPE"}
    assert macros == set(header_numbers()) | checked
    assert {name for name in vars(eapi) if name.startswith("EAPI_")} == macros
