"""The package's types and help: the stub agrees with the runtime, the Python guide's examples
pass mypy --strict, every public name has a signature and a numpydoc docstring whose examples run."""

import doctest
import inspect
import os
import re
import subprocess
import sys

import pytest

import rectfit
from conftest import SOURCE

PACKAGE_PARENT = os.path.dirname(os.path.dirname(rectfit.__file__))


def python(tmp_path, *arguments):
    env = dict(os.environ, PYTHONPATH=PACKAGE_PARENT, MYPYPATH=PACKAGE_PARENT)
    return subprocess.run([sys.executable, *arguments], capture_output=True, text=True,
                          cwd=tmp_path, env=env, check=False)


def test_the_stub_agrees_with_the_package(tmp_path):
    pytest.importorskip("mypy")
    done = python(tmp_path, "-m", "mypy.stubtest", "rectfit")
    assert done.returncode == 0, done.stdout + done.stderr


def guide_examples():
    text = (SOURCE / "docs" / "guide" / "python.md").read_text()
    return re.findall(r"```python\n(.*?)```", text, re.S)


def test_the_guide_examples_pass_mypy_strict(tmp_path):
    pytest.importorskip("mypy")
    examples = guide_examples()
    assert len(examples) >= 3
    names = []
    for i, example in enumerate(examples):
        (tmp_path / f"example{i}.py").write_text(example)
        names.append(f"example{i}.py")
    done = python(tmp_path, "-m", "mypy", "--strict", "--no-incremental",
                  "--config-file", str(SOURCE / "pyproject.toml"), *names)
    assert done.returncode == 0, done.stdout + done.stderr


def public_names():
    """Every public function and class of the package, and the public methods of its classes."""
    for name in rectfit.__all__:
        value = getattr(rectfit, name)
        if callable(value):
            yield name, value
        if inspect.isclass(value):
            for member, attribute in vars(value).items():
                if not member.startswith("_") and (callable(attribute)
                                                   or isinstance(attribute, classmethod)):
                    yield f"{name}.{member}", getattr(value, member)


@pytest.mark.parametrize("name, value", list(public_names()), ids=[n for n, _ in public_names()])
def test_every_public_name_has_a_signature_and_numpydoc_help(name, value):
    if not inspect.isclass(value):
        inspect.signature(value)
    doc = inspect.getdoc(value)
    assert doc and "Examples\n--------\n>>> " in doc, name
    if inspect.isfunction(value) and value.__module__ == "rectfit":
        for section in ("Parameters", "Returns", "Raises"):
            assert f"{section}\n{'-' * len(section)}\n" in doc, (name, section)


def test_the_docstrings_examples_run(monkeypatch, tmp_path):
    matplotlib = pytest.importorskip("matplotlib")
    pytest.importorskip("pandas")
    pytest.importorskip("shapely")
    matplotlib.use("Agg")
    monkeypatch.chdir(tmp_path)
    finder, runner = doctest.DocTestFinder(), doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    # Each public name on its own (the classes' methods are defined in private modules), and the
    # properties with the classes.
    found = [("rectfit", rectfit)] + list(public_names())
    tests = {t.docstring: t for name, value in found
             for t in finder.find(value, name, module=False, globs={"rectfit": rectfit})
             if t.examples}
    assert len(tests) > 25
    for test in tests.values():
        runner.run(test)
    assert runner.failures == 0
