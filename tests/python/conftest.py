"""Shared by the module's tests: the psse binary to compare with, the bundled
scenario and copies of it to change, and a trace compared with its CSV."""

import csv
import math
import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

SOURCE = pathlib.Path(__file__).resolve().parents[2]
BASIN = SOURCE / "examples" / "basin"


@pytest.fixture(scope="session")
def psse_binary():
    path = pathlib.Path(os.environ.get("PSSE_BINARY", SOURCE / "build/release/src/psse"))
    if not path.is_file():
        pytest.skip(f"{path}: no psse binary (set PSSE_BINARY)")
    return path


@pytest.fixture
def run_binary(psse_binary):
    """Runs the psse command; its standard output, failing on a non-zero status."""
    def run(*arguments):
        done = subprocess.run([str(psse_binary), *map(str, arguments)], capture_output=True,
                              text=True)
        assert done.returncode == 0, done.stderr
        return done.stdout
    return run


@pytest.fixture
def basin_copy(tmp_path):
    """A copy of the bundled scenario with some value lines replaced:
    {"observer.txt": {line: text}}."""
    def copy(edits=None):
        folder = tmp_path / "basin"
        shutil.copytree(BASIN, folder)
        for file, lines in (edits or {}).items():
            text = (folder / file).read_text().splitlines()
            for line, replacement in lines.items():
                text[line - 1] = replacement
            (folder / file).write_text("\n".join(text) + "\n")
        return folder
    return copy


TEXT_COLUMNS = ("phase", "status", "recovery", "pf_event")
WHOLE_COLUMNS = ("run", "k", "flag", "outliers", "boxes", "waypoint", "q_used")


def read_csv_columns(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], {name: column for name, column in zip(rows[0], zip(*rows[1:]))}


def assert_trace_matches_csv(trace, path, run=None):
    """Every column, every row (of that run only, if given): text equal, numbers equal as
    doubles, an empty field NaN."""
    header, columns = read_csv_columns(path)
    if run is not None:
        kept = [i for i, r in enumerate(columns["run"]) if r == str(run)]
        columns = {name: [column[i] for i in kept] for name, column in columns.items()}
    assert list(trace) == header
    for name in header:
        values, texts = trace[name], columns[name]
        assert len(values) == len(texts), name
        if name in TEXT_COLUMNS:
            assert list(values) == list(texts), name
            continue
        if name in WHOLE_COLUMNS:
            assert values.dtype == np.int64, name
        expected = np.array([float(t) if t != "" else math.nan for t in texts])
        np.testing.assert_array_equal(values, expected, err_msg=name)
