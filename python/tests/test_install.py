"""The install rule puts the package where the system's Python looks for it under the prefix."""

import os
import pathlib
import shutil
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


# make install and make uninstall as a user runs them, on the build as it stands (-o build: the
# build is not made again), each into a prefix below the test's own folder, with a record there.
SOURCE = os.environ.get("RECTFIT_SOURCE")
needs_build = pytest.mark.skipif(BUILD is None or SOURCE is None,
                                 reason="needs the build folder and the checkout")
FOREIGN = b"#!/bin/sh\necho not rectfit\n"


def make(target, tmp_path, prefix, destdir=None, check=True):
    command = ["make", "-s", "--no-print-directory", "-C", SOURCE, "-o", "build", target,
               f"BUILD={BUILD}", f"INSTALL_RECORD={tmp_path / 'record'}", f"PREFIX={prefix}"]
    if destdir is not None:
        command.append(f"DESTDIR={destdir}")
    done = subprocess.run(command, capture_output=True, text=True, check=False,
                          env=without_build_tree(os.environ))
    if check:
        assert done.returncode == 0, done.stderr
    return done


def tree(folder):
    """Every path below `folder`, relative, with a / after each real folder."""
    paths = set()
    for parent, folders, files in os.walk(folder):
        for name in folders:
            path = os.path.join(parent, name)
            paths.add(os.path.relpath(path, folder) + ("" if os.path.islink(path) else "/"))
        paths.update(os.path.relpath(os.path.join(parent, name), folder) for name in files)
    return paths


def package_folder(root):
    found = [parent for parent, _, names in os.walk(root) if "py.typed" in names]
    assert len(found) == 1
    return found[0]


@needs_build
@pytest.mark.parametrize("prefix, destdir", [
    ("d/my prefix", None),
    ("usr", "stage & co"),
    ("rect fit", "a b"),
])
def test_a_prefix_or_stage_with_spaces_and_signs_stays_one_path(tmp_path, prefix, destdir):
    # The prefix lies in the test's folder even as the stage's prefix, so that a stage that is
    # lost on the way cannot send the install anywhere else.
    prefix = tmp_path / prefix
    stage = None if destdir is None else tmp_path / destdir
    root = prefix if stage is None else pathlib.Path(f"{stage}{prefix}")
    made = make("install", tmp_path, prefix, stage)
    assert (root / "bin" / "rectfit-cli").is_file(), made.stdout + made.stderr
    assert os.path.isfile(os.path.join(package_folder(root), "__init__.py"))
    make("uninstall", tmp_path, prefix)
    assert tree(tmp_path) == set()


def with_folders(paths):
    """The paths and the folders they lie in, each folder with a / after it."""
    folders = {"/".join(path.split("/")[:n]) + "/" for path in paths
               for n in range(1, len(path.rstrip("/").split("/")))}
    return set(paths) | folders


def replace_package_by_a_link(root, tmp_path):
    """A checkout's copy of the package linked in place of the installed folder: the checkout's
    files stay, and so does the link, which the install did not make."""
    installed = package_folder(root)
    checkout = tmp_path / "checkout" / "rectfit"
    shutil.copytree(installed, checkout)
    shutil.rmtree(installed)
    os.symlink(checkout, installed)
    outside = {f"checkout/rectfit/{name}" for name in os.listdir(checkout)}
    return outside, {os.path.relpath(installed, tmp_path)}


def change_the_program(root, tmp_path):
    with open(root / "bin" / "rectfit-cli", "ab") as program:
        program.write(b"\n")
    return set(), {"usr/bin/rectfit-cli"}


def replace_a_file_by_a_link(root, tmp_path):
    (tmp_path / "elsewhere").write_bytes(FOREIGN)
    copyright_file = root / "share" / "doc" / "rectfit" / "copyright"
    copyright_file.unlink()
    os.symlink(tmp_path / "elsewhere", copyright_file)
    return {"elsewhere"}, {"usr/share/doc/rectfit/copyright"}


@needs_build
@pytest.mark.parametrize("change", [replace_package_by_a_link, change_the_program,
                                    replace_a_file_by_a_link])
def test_uninstall_removes_only_what_the_install_wrote(tmp_path, change):
    root = tmp_path / "usr"
    make("install", tmp_path, root)
    outside, kept = change(root, tmp_path)
    contents = {path: (tmp_path / path).read_bytes() for path in outside}
    removed = make("uninstall", tmp_path, root)
    assert tree(tmp_path) == with_folders(outside | kept), removed.stdout
    assert {path: (tmp_path / path).read_bytes() for path in outside} == contents
    for path in kept:
        assert f"left {tmp_path / path}" in removed.stdout


@needs_build
def test_folders_made_below_a_linked_share_doc_go_and_the_link_stays(tmp_path):
    root = tmp_path / "usr"
    (root / "share").mkdir(parents=True)
    (tmp_path / "docs").mkdir()
    (tmp_path / "docs" / "other").write_bytes(FOREIGN)
    os.symlink(tmp_path / "docs", root / "share" / "doc")
    make("install", tmp_path, root)
    assert (tmp_path / "docs" / "rectfit" / "copyright").is_file()
    make("uninstall", tmp_path, root)
    assert tree(tmp_path) == {"usr/", "usr/share/", "usr/share/doc", "docs/", "docs/other"}


@needs_build
def test_a_foreign_file_in_the_way_stops_the_install_and_stays(tmp_path):
    root = tmp_path / "usr"
    (root / "bin").mkdir(parents=True)
    program = root / "bin" / "rectfit-cli"
    program.write_bytes(FOREIGN)
    refused = make("install", tmp_path, root, check=False)
    assert refused.returncode != 0
    assert (f"make install: {program} is already there and is not from an earlier install of "
            "rectfit; remove it or choose another PREFIX") in refused.stderr
    assert tree(tmp_path) == {"usr/", "usr/bin/", "usr/bin/rectfit-cli"}
    assert program.read_bytes() == FOREIGN
    make("uninstall", tmp_path, root)
    assert program.read_bytes() == FOREIGN


@needs_build
def test_an_earlier_install_of_ours_is_installed_over_and_removed_once(tmp_path):
    root = tmp_path / "usr"
    make("install", tmp_path, root)
    first = tree(tmp_path)
    make("install", tmp_path, root)
    assert tree(tmp_path) == first
    make("uninstall", tmp_path, root)
    assert tree(tmp_path) == set()


@needs_build
def test_an_install_over_a_checkout_linked_in_since_is_refused(tmp_path):
    # The checkout holds the very bytes installed, yet it is not where the install wrote them.
    root = tmp_path / "usr"
    make("install", tmp_path, root)
    outside, (linked,) = replace_package_by_a_link(root, tmp_path)
    contents = {path: (tmp_path / path).read_bytes() for path in outside}
    before = tree(tmp_path)
    refused = make("install", tmp_path, root, check=False)
    assert refused.returncode != 0
    assert (f"make install: {tmp_path / linked}/" in refused.stderr
            and "is already there and is not from an earlier install of rectfit" in refused.stderr)
    assert tree(tmp_path) == before
    assert {path: (tmp_path / path).read_bytes() for path in outside} == contents
