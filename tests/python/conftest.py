"""Shared by the module's tests: the psse binary to compare with, the bundled
scenario and copies of it to change."""

import os
import pathlib
import shutil
import subprocess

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
