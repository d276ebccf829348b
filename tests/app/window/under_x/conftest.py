"""Fixtures of the window's tests under X: a display of its own for each
test (Xvfb with openbox, stopped by PID at the end whatever happened), psse
opened on it, `psse run` to compare with, and scenario folders."""

import os
import pathlib
import re
import shutil
import subprocess

import pytest

from xdesk import TOOLS, Display, Window

SOURCE = pathlib.Path(__file__).resolve().parents[4]
BASIN = SOURCE / "examples" / "basin"


@pytest.fixture(scope="session")
def psse_binary():
    path = pathlib.Path(os.environ.get("PSSE_BINARY", SOURCE / "build/release/src/psse"))
    if not path.is_file():
        pytest.skip(f"{path}: no psse binary (set PSSE_BINARY)")
    return path


@pytest.fixture(scope="session")
def x_tools():
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        pytest.skip(f"not installed: {', '.join(missing)} (scripts/test.sh installs them)")


@pytest.fixture
def display(x_tools, tmp_path):
    shown = Display(tmp_path)
    yield shown
    shown.stop()


@pytest.fixture
def open_window(display, psse_binary, tmp_path):
    """Opens psse's window on a folder; out is an empty folder of its own.
    Every process is killed at the end."""
    opened = []

    def open_on(config, wait=True):
        out = tmp_path / f"out{len(opened)}"
        out.mkdir()
        window = Window(display, psse_binary, config, out, tmp_path / f"psse{len(opened)}.log")
        opened.append(window)
        if wait:
            window.wait_main()
        return window

    yield open_on
    for window in opened:
        window.stop()


@pytest.fixture
def run_headless(psse_binary, tmp_path):
    """`psse run` on a folder into a new folder of its own; that folder."""
    count = 0

    def run(config):
        nonlocal count
        count += 1
        out = tmp_path / f"headless{count}"
        done = subprocess.run([str(psse_binary), "run", "--dir", str(config), "--out", str(out)],
                              capture_output=True, text=True, timeout=600,
                              env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
        assert done.returncode == 0, done.stderr
        return out

    return run


# Scenario folders.


def replace_value(file, label, value):
    """Sets the number of the value line whose text after it starts with label."""
    lines = file.read_text().splitlines()
    pattern = re.compile(r"^\s*\S+(\s+" + re.escape(label) + r")")
    matches = [i for i, line in enumerate(lines) if pattern.match(line)]
    assert len(matches) == 1, f"{file}: {len(matches)} lines labelled {label!r}"
    lines[matches[0]] = pattern.sub(lambda m: f"{value}{m.group(1)}", lines[matches[0]])
    file.write_text("\n".join(lines) + "\n")


def repeat_waypoints(folder, times):
    """The bundled controller's list, gone through `times` times over."""
    lines = (BASIN / "controller.txt").read_text().splitlines()
    values = [line for line in lines if line.strip() and not line.startswith("%")]
    count = int(values[0].split()[0])
    entries = values[1:1 + count]
    assert len(entries) == count
    (folder / "controller.txt").write_text(
        f"{count * times}       number of entries\n" + "\n".join(entries * times) + "\n")


@pytest.fixture
def basin(tmp_path):
    """A copy of the bundled scenario: a run of about a second."""
    folder = tmp_path / "basin"
    shutil.copytree(BASIN, folder)
    return folder


@pytest.fixture
def few_seconds(basin):
    """The bundled waypoints four times: a run of a few seconds."""
    repeat_waypoints(basin, 4)
    return basin


@pytest.fixture
def long_run(basin):
    """A run of a minute or more: waypoints enough for the whole step limit,
    and an observer that keeps four times as many readings."""
    repeat_waypoints(basin, 30)
    replace_value(basin / "observer.txt", "m:", 240)
    replace_value(basin / "observer.txt", "q:", 168)
    return basin


def pytest_sessionfinish(session, exitstatus):
    """With PSSE_ALL_SKIPPED_STATUS set, a session that ran nothing but
    skips ends with that status, so that CTest reports the suite as not run
    rather than passed."""
    status = os.environ.get("PSSE_ALL_SKIPPED_STATUS")
    stats = session.config.pluginmanager.get_plugin("terminalreporter").stats
    if status and exitstatus == 0 and stats.get("skipped") and not stats.get("passed"):
        session.exitstatus = int(status)
