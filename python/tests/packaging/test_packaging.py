"""The package built as its users get it: a wheel built offline from pyproject.toml, and the
Debian package python3-velmar, installed into a folder and used on a simulated board."""

from __future__ import annotations

import json
import shutil
import sys
import zipfile
from pathlib import Path

import velmar
from velmar_testing import env_with, install_board, run, run_python, setting

SOURCE = Path(velmar.__file__).resolve().parents[1]
DIST_PACKAGES = "usr/lib/python3/dist-packages"
MODULES = sorted(path.name for path in (SOURCE / "velmar").glob("*.py"))


def test_a_wheel_builds_offline(tmp_path: Path) -> None:
    # Built from a copy: the build leaves its folders beside pyproject.toml.
    tree = tmp_path / "tree"
    tree.mkdir()
    shutil.copy(SOURCE / "pyproject.toml", tree)
    shutil.copytree(SOURCE / "velmar", tree / "velmar")
    out = tmp_path / "out"
    out.mkdir()
    # Any download would go to a proxy that is not there.
    offline = env_with(http_proxy="http://127.0.0.1:9", https_proxy="http://127.0.0.1:9")
    built = run_python("from setuptools import build_meta\n"
                       f"print(build_meta.build_wheel({str(out)!r}))", offline, cwd=tree)
    assert built.returncode == 0, built.stderr
    wheel = out / built.stdout.splitlines()[-1]
    assert wheel.name == f"velmar-{velmar.__version__}-py3-none-any.whl"
    names = zipfile.ZipFile(wheel).namelist()
    for module in MODULES + ["py.typed"]:
        assert f"velmar/{module}" in names, module


def test_the_debian_package(tmp_path: Path) -> None:
    made = run([setting("VELMAR_TEST_CPACK"), "--config", setting("VELMAR_TEST_CPACK_CONFIG"),
                "-D", "CPACK_COMPONENTS_ALL=python", "-B", str(tmp_path / "packages")])
    assert made.returncode == 0, made.stdout + made.stderr
    package = tmp_path / "packages" / f"python3-velmar_{velmar.__version__}_all.deb"
    assert package.exists(), made.stdout

    fields = {name: run(["dpkg-deb", "-f", str(package), name]).stdout.strip()
              for name in ("Package", "Architecture", "Section", "Depends")}
    assert fields["Package"] == "python3-velmar"
    assert fields["Architecture"] == "all"
    assert fields["Section"] == "python"
    assert fields["Depends"].startswith("python3 (>= 3.9), ")
    assert f"(= {velmar.__version__})" in fields["Depends"]

    contents = run(["dpkg-deb", "-c", str(package)]).stdout
    files = sorted(line.split()[-1] for line in contents.splitlines() if not line.endswith("/"))
    documents = [f"./usr/share/doc/python3-velmar/{name}" for name in ("changelog.gz", "copyright")]
    assert files == sorted([f"./{DIST_PACKAGES}/velmar/{name}" for name in MODULES + ["py.typed"]] +
                           documents)

    # Unpacked, the package runs on a simulated board with the built library.
    tree = tmp_path / "tree"
    assert run(["dpkg-deb", "-x", str(package), str(tree)]).returncode == 0
    root = tmp_path / "root"
    install_board(Path(setting("VELMAR_TEST_BOARD")), None, root)
    used = run([sys.executable, "-m", "velmar", "info", "--json"],
               env_with(PYTHONPATH=str(tree / DIST_PACKAGES), EAPI_ROOT=str(root)))
    assert used.returncode == 0, used.stderr
    document = json.loads(used.stdout)
    assert document["strings"]["boardName"] == "SIM-EC-1"
    assert run_python("import velmar; print(velmar.__file__)",
                      env_with(PYTHONPATH=str(tree / DIST_PACKAGES))).stdout.startswith(str(tree))
