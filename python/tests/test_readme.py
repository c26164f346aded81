"""The Python examples of README.md and docs/guide/ run as printed, and print what they show.

Each ```python block runs in a fresh interpreter, as example.py in a temporary folder that holds
a copy of docs/. Where the block is followed by "It prints" (a sentence may go on after it) or by
blank lines alone and then a plain ``` block, its standard output and standard error together
are that text; the script's folder is left out of the paths of its warnings.
"""

import os
import re
import shutil
import subprocess
import sys

import pytest

import rectfit
from conftest import SOURCE

BLOCK = re.compile(r"```python\n(.*?)```\n(?:\s*It prints[^\n]*(?:\n[^\n`]+)*\n\s*|\s*)"
                   r"(?:```\n(.*?)```)?", re.S)
NUMBER = r"-?\d+\.\d+(?:e-?\d+)?"
# Modules an example may need beyond NumPy, and the Debian package that has each.
OPTIONAL = ("shapely", "matplotlib", "cv2", "skimage", "distributed", "pandas", "geopandas")


def documents():
    return [SOURCE / "README.md", *sorted((SOURCE / "docs" / "guide").glob("*.md"))]


def examples():
    found = []
    for path in documents():
        text = path.read_text(encoding="utf-8")
        for match in BLOCK.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            found.append(pytest.param(match.group(1), match.group(2),
                                      id=f"{path.relative_to(SOURCE)}:{line}"))
    return found


def test_the_docs_have_python_examples():
    assert len(examples()) >= 3


@pytest.mark.parametrize("example, printed", examples())
def test_example_runs_as_printed(tmp_path, example, printed):
    for module in OPTIONAL:
        if re.search(rf"^\s*(import|from) {module}\b", example, re.M):
            pytest.importorskip(module)
    shutil.copytree(SOURCE / "docs", tmp_path / "docs")
    (tmp_path / "example.py").write_text(example)
    # As the docs run it: the module from the build tree, here the one under test.
    env = dict(os.environ, MPLBACKEND="Agg", PYTHONUNBUFFERED="1",
               DASK_TEMPORARY_DIRECTORY=str(tmp_path),
               PYTHONPATH=os.path.dirname(os.path.dirname(rectfit.__file__)))
    done = subprocess.run([sys.executable, "example.py"], cwd=tmp_path, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, env=env, check=False)
    assert done.returncode == 0, done.stdout
    for picture in re.findall(r"savefig\(\"([^\"]+)\"", example):
        assert (tmp_path / picture).stat().st_size > 0
    if printed is None:
        return
    got = done.stdout.replace(f"{tmp_path}{os.sep}", "")
    # Figures from NumPy's cos and sin may differ in their last bits between machines; the text
    # and the figures must agree.
    assert re.sub(NUMBER, "#", got) == re.sub(NUMBER, "#", printed)
    assert [float(v) for v in re.findall(NUMBER, got)] == pytest.approx(
        [float(v) for v in re.findall(NUMBER, printed)], rel=1e-9)
