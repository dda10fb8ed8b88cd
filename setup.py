"""The build step of the Python package (pyproject.toml): the project's own
CMake build (the native preset, in a folder of its own) makes the package
folder, python/korvane in its build tree, with the compiled module, the
writer modules it opens and the Python part; that folder is what the wheel
holds. The sources, their list and the version live in CMake alone."""

import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version() -> str:
    """The project's version, from its one home: CMakeLists.txt."""
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(Korvane VERSION ([0-9.]+)", text).group(1)


class CMakePackage(build_ext):
    """Builds the package folder with CMake and copies it where the wheel
    (or an in-place build) takes it from."""

    def run(self) -> None:
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "--preset", "native", "-S", str(ROOT), "-B", str(build),
                        f"-DPython_EXECUTABLE={sys.executable}", "-DKORVANE_PYTHON_WHEEL=ON",
                        "-DKORVANE_BUILD_TESTS=OFF", "-DKORVANE_BUILD_BENCH=OFF"],
                       cwd=ROOT, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "korvane_python"], check=True)
        package = build / "python" / "korvane"
        if not any(package.glob("_korvane*")):
            sys.exit("the compiled part was not built: install python3-dev and pybind11-dev")
        target = ROOT / "python" / "korvane" if self.inplace else (
            pathlib.Path(self.build_lib) / "korvane")
        target.mkdir(parents=True, exist_ok=True)
        for source in package.iterdir():
            shutil.copy2(source, target / source.name)


setup(
    version=project_version(),
    packages=[],
    ext_modules=[Extension("korvane._korvane", sources=[])],
    cmdclass={"build_ext": CMakePackage},
    zip_safe=False,
)
