"""Builds the compiled module rectfit._rectfit through the project's CMake (pyproject.toml holds
the rest of the package's description)."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent

# A few compile jobs unless the caller says how many (the machine may be shared).
DEFAULT_JOBS = 4


def project_version():
    """The version of project() in CMakeLists.txt, which rectfit-cli --version prints."""
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(\s*rectfit\s+VERSION\s+([0-9][0-9.]*)", text).group(1)


class CMakeBuild(build_ext):
    """Configures the project with only what the module needs switched on, builds the module's
    target, and puts the module where setuptools packs it."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build),
                     "-DCMAKE_BUILD_TYPE=Release", "-DRECTFIT_TESTS=OFF", "-DRECTFIT_BENCH=OFF",
                     "-DRECTFIT_PYTHON=ON", f"-DPython3_EXECUTABLE={sys.executable}"]
        if shutil.which("ninja") and not (build / "CMakeCache.txt").exists():
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(DEFAULT_JOBS))
        subprocess.run(["cmake", "--build", str(build), "--target", "rectfit_python",
                        "-j", jobs], check=True)
        built = list((build / "python" / "rectfit").glob("_rectfit*.so"))
        if len(built) != 1:
            raise RuntimeError(f"the build left {len(built)} compiled modules in {build}")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=project_version(),
    ext_modules=[Extension("rectfit._rectfit", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Beside the project's own build/ folder, not inside it.
    options={"build": {"build_base": "build-pip"}, "egg_info": {"egg_base": "build-pip"}},
)
