"""The psse package built through the project's own CMake.

    pip install --no-build-isolation .
    /usr/bin/python3 -m build --wheel --no-isolation --outdir build/package .

The extension, its .py copies and the psse command are built in build/pip
(kept between builds, so a second install only rebuilds what changed) for
the interpreter running this script; the command goes to the environment's
bin/. Everything setuptools writes stays under build/ too.
"""

import os
import re
import shutil
import sys
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.errors import SetupError

HERE = os.path.dirname(os.path.abspath(__file__))
CMAKE_BUILD = os.path.join("build", "pip")
SETUPTOOLS_BUILD = os.path.join("build", "setuptools")

_PROJECT = re.compile(r"^[ \t]*project[ \t]*\(", re.IGNORECASE | re.MULTILINE)
_PSSE_VERSION = re.compile(r"\s*psse\s+VERSION\s+(\d+(?:\.\d+){0,3})(?=[\s)])")


def project_version(path):
    """The x.y.z of the `project(psse VERSION x.y.z ...)` line of the CMakeLists.txt at path."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    found = _PROJECT.search(text)
    if found is None:
        raise SetupError(f"{path}: no project(psse VERSION x.y.z ...) line")
    version = _PSSE_VERSION.match(text, found.end())
    if version is None:
        line = text.count("\n", 0, found.start()) + 1
        raise SetupError(f"{path}:{line}: expected project(psse VERSION x.y.z ...)")
    return version.group(1)


def build_jobs():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


class CMakeBuild(build_ext):
    """Builds _psse, its .py copies and psse with CMake and takes the extension from there."""

    def build_extension(self, ext):
        cmake = shutil.which("cmake")
        if cmake is None:
            raise SetupError("cmake: not found; install it (scripts/setup.sh lists what the build needs)")
        build_dir = os.path.join(HERE, CMAKE_BUILD)
        configure = [cmake, "-S", HERE, "-B", build_dir,
                     "-DCMAKE_BUILD_TYPE=Release",
                     "-DPSSE_BUILD_TESTS=OFF",
                     "-DPSSE_BUILD_BENCHMARKS=OFF",
                     "-DPSSE_BUILD_EXAMPLES=OFF",
                     "-DPSSE_BUILD_FUZZERS=OFF",
                     "-DPSSE_BUILD_PYTHON=ON",
                     f"-DPython_EXECUTABLE={sys.executable}"]
        # A build folder keeps the generator it was made with.
        if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")) and shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        self.spawn(configure)
        build = [cmake, "--build", build_dir, "--target", "psse_python", "psse"]
        if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
            build += ["--parallel", str(build_jobs())]
        self.spawn(build)

        name = ext.name.rpartition(".")[2] + sysconfig.get_config_var("EXT_SUFFIX")
        built = os.path.join(build_dir, "python", "psse", name)
        if not os.path.isfile(built):
            raise SetupError(f"{built}: not made by the CMake build")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        self.copy_file(built, target)


if __name__ == "__main__":
    os.makedirs(os.path.join(HERE, SETUPTOOLS_BUILD), exist_ok=True)
    try:
        version = project_version(os.path.join(HERE, "CMakeLists.txt"))
    except (OSError, SetupError) as e:
        sys.exit(f"error: {e}")
    setup(
        version=version,
        packages=["psse", "psse.figures"],
        package_dir={"": "python"},
        ext_modules=[Extension("psse._psse", sources=[])],
        cmdclass={"build_ext": CMakeBuild},
        # The command itself, to the environment's bin/; a binary, which the
        # scripts step would try to read as text.
        data_files=[("bin", [os.path.join(CMAKE_BUILD, "src", "psse")])],
        options={
            "build": {"build_base": SETUPTOOLS_BUILD},
            "egg_info": {"egg_base": SETUPTOOLS_BUILD},
        },
    )
