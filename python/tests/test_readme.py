"""The README's Python examples run as printed, and the first prints what the README shows."""

import os
import re
import subprocess
import sys

import pytest

import rectfit
from conftest import SOURCE


def python_section():
    text = (SOURCE / "README.md").read_text()
    return text[text.index("\n## Python\n"):].split("\n## ", 2)[1]


def test_readme_example_runs_as_printed(tmp_path):
    section = python_section()
    example = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    printed = re.search(r"It prints\n\n```\n(.*?)```", section, re.S).group(1)
    (tmp_path / "example.py").write_text(example)
    # As the README runs it: the module from the build tree, here the one under test.
    env = dict(os.environ, MPLBACKEND="Agg",
               PYTHONPATH=os.path.dirname(os.path.dirname(rectfit.__file__)))
    done = subprocess.run([sys.executable, "example.py"], cwd=tmp_path, capture_output=True,
                          text=True, env=env, check=False)
    assert done.returncode == 0, done.stderr
    # The star's corners come from NumPy's cos and sin, whose last bits may differ between
    # machines; the text and the figures must agree.
    number = r"-?\d+\.\d+(?:e-?\d+)?"
    assert re.sub(number, "#", done.stdout) == re.sub(number, "#", printed)
    assert [float(v) for v in re.findall(number, done.stdout)] == pytest.approx(
        [float(v) for v in re.findall(number, printed)], rel=1e-9)
    assert (tmp_path / "python-records.png").stat().st_size > 0


def test_the_other_readme_examples_run(tmp_path):
    pytest.importorskip("cv2")
    pytest.importorskip("skimage")
    pytest.importorskip("distributed")
    examples = re.findall(r"```python\n(.*?)```", python_section(), re.S)[1:]
    assert examples
    env = dict(os.environ, MPLBACKEND="Agg", DASK_TEMPORARY_DIRECTORY=str(tmp_path),
               PYTHONPATH=os.path.dirname(os.path.dirname(rectfit.__file__)))
    for i, example in enumerate(examples):
        (tmp_path / f"example{i}.py").write_text(example)
        done = subprocess.run([sys.executable, f"example{i}.py"], cwd=tmp_path,
                              capture_output=True, text=True, env=env, check=False)
        assert done.returncode == 0, done.stderr
        assert done.stdout
