"""The install rule puts the package where the system's Python looks for it under the prefix."""

import os
import subprocess
import sys

import pytest

BUILD = os.environ.get("RECTFIT_BUILD")
PACKAGE_FILES = {"__init__.py", "__init__.pyi", "py.typed", "_values.py", "_shapes.py",
                 "_many.py"}
RUN = "import rectfit; print(rectfit.__file__, rectfit.fit_ellipse(5, 3, 10000, 0.25, 0.1).moves)"


def install(prefix, env, stage=""):
    """The package folder that the python folder's own install script puts under `prefix`
    (staged below `stage`, as DESTDIR does), as cmake --install runs it but without the manifest
    it would leave in the build folder."""
    subprocess.run(["cmake", f"-DCMAKE_INSTALL_PREFIX={prefix}",
                    "-P", os.path.join(BUILD, "python", "cmake_install.cmake")],
                   check=True, capture_output=True, env=dict(env, DESTDIR=str(stage)))
    folders = [folder for folder, _, names in os.walk(f"{stage}{prefix}") if "py.typed" in names]
    assert len(folders) == 1
    names = set(os.listdir(folders[0]))
    assert PACKAGE_FILES <= names
    assert any(name.startswith("_rectfit.") and name.endswith(".so") for name in names)
    return folders[0]


def interpreter_path(env):
    return subprocess.run([sys.executable, "-c", "import sys; print('\\n'.join(sys.path))"],
                          env=env, capture_output=True, text=True, check=True).stdout.split()


def without_build_tree(env):
    return {k: v for k, v in env.items() if k != "PYTHONPATH"}


@pytest.mark.skipif(BUILD is None, reason="needs the build folder (RECTFIT_BUILD)")
@pytest.mark.parametrize("prefix, folder", [("/usr", "/usr/lib/python3/dist-packages"),
                                            ("/usr/local", "/usr/local/lib/python3.{}/dist-packages")])
def test_a_system_prefix_gets_dist_packages(tmp_path, prefix, folder):
    stage = tmp_path / "stage"
    env = without_build_tree(os.environ)
    installed = install(prefix, env, stage)
    package_folder = os.path.dirname(installed)[len(str(stage)):]
    assert package_folder == folder.format(sys.version_info.minor)
    assert package_folder in interpreter_path(env)
    imported = subprocess.run([sys.executable, "-c", RUN], capture_output=True, text=True,
                              env=dict(env, PYTHONPATH=os.path.dirname(installed)), cwd=tmp_path,
                              check=False)
    assert imported.stdout == f"{installed}/__init__.py 8\n", imported.stderr


@pytest.mark.skipif(BUILD is None, reason="needs the build folder (RECTFIT_BUILD)")
def test_the_users_prefix_gets_site_packages_and_imports_as_it_stands(tmp_path):
    # make install PREFIX=$HOME/.local, for a user whose home is tmp_path.
    env = dict(without_build_tree(os.environ), HOME=str(tmp_path))
    env.pop("PYTHONUSERBASE", None)
    installed = install(tmp_path / ".local", env)
    assert installed == str(tmp_path / ".local" / "lib" / f"python3.{sys.version_info.minor}"
                            / "site-packages" / "rectfit")
    # Nothing but the user's own site-packages tells the interpreter where it is.
    imported = subprocess.run([sys.executable, "-c", RUN], capture_output=True, text=True,
                              env=env, cwd=tmp_path, check=False)
    assert imported.stdout == f"{installed}/__init__.py 8\n", imported.stderr
