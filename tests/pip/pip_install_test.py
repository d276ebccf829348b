"""psse installed with pip and packed as a wheel, from the source tree, and
used from outside it.

    pip_install_test.py install SOURCE TREE_PSSE   pip install . into a fresh venv
    pip_install_test.py wheel SOURCE               python -m build --wheel
    pip_install_test.py version SOURCE             setup.py's reading of the version

Run with the interpreter the package is for (Debian's /usr/bin/python3).
Exits 77 when the tools a case needs (venv, pip, build, setuptools) are missing.
"""

import importlib.util
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

SKIPPED = 77


def skip_without(*modules):
    missing = [m for m in modules if importlib.util.find_spec(m) is None]
    if missing:
        print(f"skipped: {sys.executable} has no module {', '.join(missing)} "
              "(scripts/setup.sh installs python3-venv, python3-build, python3-wheel)")
        sys.exit(SKIPPED)


def run(args, **kwargs):
    print("+", " ".join(args), flush=True)
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kwargs)
    if done.returncode != 0:
        sys.exit(f"{args[0]} failed ({done.returncode}):\n{done.stdout}")
    return done.stdout


def cmake_version(source):
    with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(psse VERSION ([0-9.]+)", f.read()).group(1)


def build_environment():
    env = dict(os.environ, PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_INPUT="1")
    # The machine is shared with the other tests running beside this one.
    env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "4")
    env.pop("PYTHONPATH", None)
    return env


def run_paths(binary):
    """The RPATH and RUNPATH folders of an ELF file; None without readelf."""
    readelf = shutil.which("readelf")
    if readelf is None:
        return None
    dynamic = run([readelf, "-d", binary])
    return [p for found in re.findall(r"\((?:RPATH|RUNPATH)\).*\[(.*)\]", dynamic) for p in found.split(":")]


def check_no_path_into(binary, trees):
    paths = run_paths(binary)
    if paths is None:
        print("readelf not found: the run paths are not checked")
        return
    for p in paths:
        for tree in trees:
            assert not os.path.realpath(p).startswith(tree), f"{binary}: run path {p} into {tree}"


def check_install(source, tree_psse):
    skip_without("venv", "ensurepip")
    tmp = os.path.realpath(tempfile.mkdtemp(prefix="psse-pip-"))
    try:
        venv = os.path.join(tmp, "venv")
        run([sys.executable, "-m", "venv", "--system-site-packages", venv])
        env = build_environment()
        run([os.path.join(venv, "bin", "pip"), "install", "--no-build-isolation", "--no-index", "--no-deps",
             "--no-cache-dir", source], env=env, cwd=tmp)

        # From /, so that nothing of the source tree is on the module path.
        basin = os.path.join(source, "examples", "basin")
        code = ("import json, psse\n"
                f"r = psse.run({basin!r}, max_steps=300)\n"
                "print(json.dumps({'file': psse.__file__, 'extension': psse._psse.__file__,"
                " 'steps': r.steps, 'reason': r.reason, 'log': r.log}))\n")
        result = json.loads(run([os.path.join(venv, "bin", "python"), "-c", code], env=env, cwd="/")
                            .strip().splitlines()[-1])
        for name in ("file", "extension"):
            path = os.path.realpath(result[name])
            assert path.startswith(venv + os.sep), f"psse imported from {path}, not from {venv}"

        # The same run by the tree's own build: the same info.txt.
        tree_out = os.path.join(tmp, "tree")
        run([tree_psse, "run", "--dir", basin, "--out", tree_out, "--no-draw", "--max-steps", "300"], cwd="/")
        with open(os.path.join(tree_out, "info.txt"), "rb") as f:
            tree_log = f.read()
        assert 0 < result["steps"] <= 300, f"{result['steps']} steps in a run of at most 300"
        assert result["reason"], "a run that gives no reason for its end"
        assert result["log"].encode("latin-1") == tree_log, "psse.run's log differs from the tree build's info.txt"

        installed = os.path.join(venv, "bin", "psse")
        assert os.access(installed, os.X_OK), f"{installed}: not installed or not executable"
        for binary in (installed, result["extension"]):
            check_no_path_into(binary, [source, tmp])
        out = os.path.join(tmp, "out")
        tree_full = os.path.join(tmp, "tree-full")
        run([installed, "run", "--dir", basin, "--out", out, "--no-draw"], env=env, cwd="/")
        run([tree_psse, "run", "--dir", basin, "--out", tree_full, "--no-draw"], cwd="/")
        with open(os.path.join(out, "info.txt"), "rb") as a, open(os.path.join(tree_full, "info.txt"), "rb") as b:
            assert a.read() == b.read(), f"{out}/info.txt differs from the tree build's {tree_full}/info.txt"
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("pip install: the package and the command work from the venv")


def check_wheel(source):
    skip_without("build", "wheel", "setuptools")
    tmp = tempfile.mkdtemp(prefix="psse-wheel-")
    try:
        run([sys.executable, "-m", "build", "--wheel", "--no-isolation", "--outdir", tmp, source],
            env=build_environment(), cwd=tmp)
        wheels = [n for n in os.listdir(tmp) if n.endswith(".whl")]
        assert len(wheels) == 1, f"{tmp}: wheels {wheels}, not one"
        version = cmake_version(source)
        python = f"cp{sys.version_info.major}{sys.version_info.minor}"
        platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
        expected = f"psse-{version}-{python}-{python}-{platform}.whl"
        assert wheels[0] == expected, f"wheel {wheels[0]}, not {expected}"

        with zipfile.ZipFile(os.path.join(tmp, wheels[0])) as wheel:
            entries = {i.filename: i for i in wheel.infolist()}
            package = os.path.join(source, "python")
            wanted = [os.path.relpath(os.path.join(d, f), package).replace(os.sep, "/")
                      for d, dirs, files in os.walk(os.path.join(package, "psse"))
                      for f in files if f.endswith(".py")]
            assert "psse/figures/__main__.py" in wanted, f"{package}: the figures' sources not found"
            wanted.append("psse/_psse" + sysconfig.get_config_var("EXT_SUFFIX"))
            command = f"psse-{version}.data/data/bin/psse"
            wanted.append(command)
            missing = [w for w in wanted if w not in entries]
            assert not missing, f"{wheels[0]}: lacks {', '.join(missing)}"
            mode = entries[command].external_attr >> 16
            assert mode & stat.S_IXUSR, f"{wheels[0]}: {command} is not executable (mode {mode:o})"
            assert wheel.read(command)[:4] == b"\x7fELF", f"{wheels[0]}: {command} is no program"
            stray = [n for n in entries if "__pycache__" in n or n.endswith(".pyc")]
            assert not stray, f"{wheels[0]}: holds {', '.join(stray)}"
            metadata = wheel.read(f"psse-{version}.dist-info/METADATA").decode()
            assert "Requires-Dist: numpy" in metadata, "the wheel does not ask for numpy"
            assert "Root-Is-Purelib: false" in wheel.read(f"psse-{version}.dist-info/WHEEL").decode()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"wheel: {expected} holds the package, the extension and the command")


def check_version(source):
    skip_without("setuptools")
    found = importlib.util.spec_from_file_location("psse_setup", os.path.join(source, "setup.py"))
    setup = importlib.util.module_from_spec(found)
    found.loader.exec_module(setup)
    cases = [
        ("cmake_minimum_required(VERSION 3.25)\nproject(psse VERSION 0.4.0 LANGUAGES CXX)\n", "0.4.0"),
        ("cmake_minimum_required(VERSION 3.25)\nproject(\n  psse\n  VERSION 1.20.3\n  LANGUAGES CXX)\n", "1.20.3"),
        ("# project(psse VERSION 9.9.9)\n  PROJECT(psse VERSION 2.0)\n", "2.0"),
        ("cmake_minimum_required(VERSION 3.25)\nproject(psse LANGUAGES CXX)\n", ":2: expected project(psse VERSION"),
        ("project(psse VERSION 0.4.0rc1)\n", ":1: expected project(psse VERSION"),
        ("project(other VERSION 1.0.0)\n", ":1: expected project(psse VERSION"),
        ("cmake_minimum_required(VERSION 3.25)\n", ": no project(psse VERSION"),
    ]
    faults = []
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "CMakeLists.txt")
        for text, expected in cases:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            try:
                got = setup.project_version(path)
            except setup.SetupError as e:
                got = str(e)
                if expected.startswith(":") and got.startswith(path + expected):
                    continue
            if got != expected:
                faults.append(f"{text!r}: {got!r}, not {expected!r}")
    assert not faults, "\n".join(faults)
    print(f"version: {len(cases)} CMakeLists.txt read as expected")


if __name__ == "__main__":
    case, source = sys.argv[1], os.path.realpath(sys.argv[2])
    if case == "install":
        check_install(source, os.path.realpath(sys.argv[3]))
    elif case == "wheel":
        check_wheel(source)
    elif case == "version":
        check_version(source)
    else:
        sys.exit(f"{case}: not one of install, wheel, version")
