"""The install rule puts the module where the system's Python looks for it."""

import os
import subprocess
import sys

import pytest

BUILD = os.environ.get("RECTFIT_BUILD")


@pytest.mark.skipif(BUILD is None, reason="needs the build folder (RECTFIT_BUILD)")
@pytest.mark.parametrize("prefix", ["/usr", "/usr/local"])
def test_installed_module_is_on_the_systems_path(tmp_path, prefix):
    stage = tmp_path / "stage"
    # The module folder's own install script, as cmake --install runs it, but without the
    # manifest that cmake --install would leave in the build folder.
    subprocess.run(["cmake", f"-DCMAKE_INSTALL_PREFIX={stage}{prefix}",
                    "-P", os.path.join(BUILD, "python", "cmake_install.cmake")],
                   check=True, capture_output=True)
    installed = [os.path.join(folder, name) for folder, _, names in os.walk(stage)
                 for name in names if name.startswith("rectfit.")]
    assert len(installed) == 1
    folder = os.path.dirname(installed[0])[len(str(stage)):]
    # The interpreter's own path, without the build tree's PYTHONPATH.
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    path = subprocess.run([sys.executable, "-c", "import sys; print('\\n'.join(sys.path))"],
                          env=env, capture_output=True, text=True, check=True).stdout.split()
    assert folder in path
    run = "import rectfit; print(rectfit.fit_ellipse(5, 3, 10000, 0.25, 0.1).moves)"
    imported = subprocess.run([sys.executable, "-c", run], capture_output=True, text=True,
                              env=dict(env, PYTHONPATH=os.path.dirname(installed[0])))
    assert imported.stdout == "8\n", imported.stderr
