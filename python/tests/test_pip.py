"""pip builds and installs the package from a fresh clone with what Debian ships and nothing
downloaded: a virtual environment that sees the system's packages (NumPy among them)."""

import os
import shutil
import subprocess
import sys
import zipfile

import pytest

from conftest import SOURCE, cli_path

pytestmark = [
    pytest.mark.skipif(os.environ.get("RECTFIT_SANITIZE") == "1",
                       reason="a packaging test, with nothing of the sanitizers' to find"),
    pytest.mark.skipif(shutil.which("git") is None or not (SOURCE / ".git").exists(),
                       reason="needs git and the checkout"),
]


def run(arguments, **options):
    # Neither the build tree's module nor a sanitizer's runtime is to reach the build.
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_PRELOAD")}
    done = subprocess.run(arguments, capture_output=True, text=True, env=env, check=False,
                          **options)
    assert done.returncode == 0, done.stdout[-3000:] + done.stderr[-3000:]
    return done


def test_pip_builds_and_installs_from_a_fresh_clone(tmp_path):
    clone = tmp_path / "rectfit"
    # The committed tree, as a user's clone has it.
    run(["git", "clone", "--quiet", str(SOURCE), str(clone)])
    venv = tmp_path / "venv"
    run(["/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable,
         "-m", "venv", "--system-site-packages", str(venv)])
    pip = [str(venv / "bin" / "python"), "-m", "pip", "--no-input", "--disable-pip-version-check"]
    # NumPy, the one dependency, is the system's; pip wheel would fetch it to pack it beside,
    # so it is told to pack this package alone.
    run([*pip, "wheel", "--no-build-isolation", "--no-deps", "-w", str(tmp_path / "wheels"), "."],
        cwd=clone)
    version = run([cli_path(), "--version"]).stdout.split()[-1]
    (wheel,) = (tmp_path / "wheels").iterdir()
    assert wheel.name.startswith(f"rectfit-{version}-cp3")
    with zipfile.ZipFile(wheel) as packed:
        names = set(packed.namelist())
        metadata = packed.read(f"rectfit-{version}.dist-info/METADATA").decode()
    assert {"rectfit/__init__.py", "rectfit/__init__.pyi", "rectfit/py.typed"} <= names
    assert any(n.startswith("rectfit/_rectfit.") and n.endswith(".so") for n in names)
    assert "Requires-Dist: numpy\n" in metadata
    run([*pip, "install", "--no-build-isolation", "."], cwd=clone)
    # The clone's tree is as it was: the build stays in its own folder.
    assert run(["git", "status", "--porcelain", "--ignored"], cwd=clone).stdout.split() == [
        "!!", "build-pip/"]
    imported = run([str(venv / "bin" / "python"), "-c",
                    "import rectfit; print(rectfit.__file__, rectfit.__version__, "
                    "rectfit.fit_ellipse().moves)"], cwd=tmp_path).stdout.split()
    assert imported[0].startswith(str(venv)) and imported[1:] == [version, "8"]
