"""psse.run, psse.campaign and psse.read_configuration against the psse command,
and their errors."""

import csv
import math
import re
import sys

import numpy as np
import pytest

import psse
from conftest import BASIN, assert_trace_matches_csv

def parse_summary(stdout):
    """What `psse run` prints of its run, as numbers."""
    head = re.search(r"Run 1: (\d+) steps, t = (\S+) s; (.*)\.\n", stdout)
    reached = re.search(r"waypoints reached: (\d+) \(of (\d+), (\d+)/(\d+) entries done\)", stdout)
    # Without the set estimator there is no paving to speak of.
    truth = re.search(r"paving's box: (\d+) of (\d+) estimating steps", stdout) or [0, 0, 0]
    boxes = re.search(r"boxes examined by the pavings: (\d+)", stdout) or [0, 0]
    return {
        "steps": int(head[1]), "t": float(head[2]), "reason": head[3],
        "waypoints_reached": int(reached[1]), "waypoints": int(reached[2]),
        "entries_done": int(reached[3]), "entries": int(reached[4]),
        "steps_holding_truth": int(truth[1]), "estimating_steps": int(truth[2]),
        "boxes": int(boxes[1]),
    }


# The module with its overrides against the command on a folder whose
# observer.txt holds the same values: overriding is editing the file.
RUN_CASES = {
    "bundled": ({}, {}, []),
    # On three threads, against the command on one: the numbers do not depend on it.
    "short, q and p4 replaced": (
        {"seed": 3, "max_steps": 120, "p_inlier": 0.6, "overrides": {"q": 30, "p4": 9.5},
         "threads": 3},
        {"observer.txt": {6: "30", 13: "9.5"}},
        ["--seed", 3, "--max-steps", 120, "--p-inlier", 0.6]),
    # With 5 of 50 readings tolerated and about half of them wrong, the
    # estimate cannot last: the empty rows and their blank boxes come in.
    # On the threads "auto" gives, against the command on one.
    "estimate lost": (
        {"seed": 2, "max_steps": 400, "overrides": {"q": 5}, "threads": "auto"},
        {"observer.txt": {6: "5"}},
        ["--seed", 2, "--max-steps", 400]),
    # The same run held and relocalised, ranges widened, on a basin moved from its map.
    "recovering on a wrong map": (
        {"seed": 2, "max_steps": 400, "overrides": {"q": 5}, "recovery": "hold-relocalise",
         "range_tolerance": 0.05, "map_error": 0.03},
        {"observer.txt": {6: "5"}},
        ["--seed", 2, "--max-steps", 400, "--recovery", "hold-relocalise", "--range-tolerance",
         0.05, "--map-error", 0.03]),
    # The particle filter beside the set estimate, with a setting of its own.
    "both estimators": (
        {"seed": 4, "max_steps": 150, "estimator": "set,particles", "particles": 300,
         "particle_settings": {"noise_xy": 0.003, "range_floor": 0.02}},
        {},
        ["--seed", 4, "--max-steps", 150, "--estimator", "set,particles", "--particles", 300,
         "--particle-set", "noise_xy=0.003", "--particle-set", "range_floor=0.02"]),
    # The filter alone steers: the set estimator's columns are not there.
    "particles alone": (
        {"max_steps": 150, "estimator": ["particles"], "particles": 300},
        {},
        ["--max-steps", 150, "--estimator", "particles", "--particles", 300]),
}


@pytest.mark.parametrize("case", RUN_CASES, ids=list(RUN_CASES))
def test_run_gives_the_commands_trace_log_and_summary(case, tmp_path, basin_copy, run_binary):
    module_arguments, edits, command_arguments = RUN_CASES[case]
    folder = basin_copy(edits)
    out = tmp_path / "out"
    stdout = run_binary("run", "--dir", folder, "--out", out, "--no-draw", "--trace",
                        tmp_path / "trace.csv", *command_arguments)

    result = psse.run(BASIN, **module_arguments)

    assert_trace_matches_csv(result.trace, tmp_path / "trace.csv")
    assert result.log.encode("latin-1") == (out / "info.txt").read_bytes()
    summary = parse_summary(stdout)
    for name, value in summary.items():
        got = float(f"{result.t:g}") if name == "t" else getattr(result, name)
        assert got == value, name
    if case == "estimate lost":
        assert result.ended == "empty" and result.trace["status"][-1] == "empty"
    # The run says what it was asked.
    asked = {"recovery": "none", "range_tolerance": 0, "map_error": 0, "estimator": "set",
             "particles": 0, **module_arguments}
    if isinstance(asked["estimator"], list):
        asked["estimator"] = ",".join(asked["estimator"])
    for name in ("recovery", "range_tolerance", "map_error", "estimator", "particles"):
        assert getattr(result, name) == asked[name], name
    assert ("status" in result.trace) == ("set" in asked["estimator"])
    assert ("pf_x" in result.trace) == ("particles" in asked["estimator"])


def test_bundled_run_has_the_documented_rows():
    # docs/trace.md: 1168 rows, 49 filling, 1119 ok, every paving holding the truth.
    result = psse.run(BASIN)
    status = result.trace["status"]
    assert len(status) == 1168
    assert (status == "filling").sum() == 49 and (status == "ok").sum() == 1119
    assert result.steps_holding_truth == result.estimating_steps == 1119
    assert result.ended == "finished" and result.waypoints_reached == result.waypoints == 4


def test_frame_is_the_trace_as_a_data_frame(monkeypatch):
    pandas = pytest.importorskip("pandas")
    result = psse.run(BASIN, max_steps=60)
    frame = result.frame()
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.columns) == list(result.trace)
    assert list(frame.status) == list(result.trace["status"])
    monkeypatch.setitem(sys.modules, "pandas", None)
    with pytest.raises(ImportError, match="pandas"):
        result.frame()


def test_read_configuration_gives_the_files_values(basin_copy):
    folder = basin_copy({"controller.txt": {10: "u 0.1 0.1 1  a timed entry, not a waypoint"}})
    c = psse.read_configuration(folder)
    assert c["walls"] == [(0, 0, 10, 0), (10, 0, 10, 10), (10, 10, 0, 10), (0, 10, 0, 0)]
    assert c["circles"] == [(6.5, 6.5, 0.8)]
    assert c["waypoints"] == [(5, 3), (8, 6), (2, 5.5)]
    assert {k: c[k] for k in ("m", "q", "budget_startup", "budget_tracking", "p2", "p3", "p4")} \
        == {"m": 50, "q": 35, "budget_startup": 60, "budget_tracking": 3, "p2": 1, "p3": 7.5,
            "p4": 10}
    # The map as the ranges read it: from (2, 2) the right wall is 8 m away.
    assert psse.ray_range_to_map(2, 2, 0, c) == pytest.approx(8)


# observer.txt line 5 is m's value line.
@pytest.mark.parametrize("call", [psse.run, psse.read_configuration,
                                  lambda f: psse.campaign(f, [1], max_steps=10)],
                         ids=["run", "read_configuration", "campaign"])
def test_a_broken_file_is_a_config_error_with_file_and_line(call, basin_copy):
    folder = basin_copy({"observer.txt": {5: "5O      m with a letter O"}})
    with pytest.raises(psse.ConfigError) as caught:
        call(folder)
    assert isinstance(caught.value, ValueError)
    assert str(caught.value).startswith(f"{folder / 'observer.txt'}:5: ")
    assert (caught.value.file, caught.value.line) == (str(folder / "observer.txt"), 5)


def test_a_missing_folder_is_file_not_found(tmp_path):
    missing = tmp_path / "nowhere"
    for call in (psse.run, psse.read_configuration, lambda f: psse.campaign(f, [1])):
        with pytest.raises(FileNotFoundError) as caught:
            call(missing)
        assert caught.value.filename == str(missing)


def test_a_folder_without_its_files_names_the_missing_one(tmp_path):
    with pytest.raises(psse.ConfigError, match="observer.txt"):
        psse.run(tmp_path)


@pytest.mark.parametrize("arguments, error", [
    ({"seed": "1"}, TypeError),
    ({"seed": -1}, ValueError),
    ({"max_steps": 0}, ValueError),
    ({"max_steps": 2.5}, TypeError),
    ({"p_inlier": 1.5}, ValueError),
    ({"overrides": [("q", 3)]}, TypeError),
    ({"overrides": {"omega": 3}}, ValueError),
    ({"overrides": {"m": 2.5}}, ValueError),
    ({"overrides": {"q": "3"}}, TypeError),
    ({"recovery": None}, TypeError),
    ({"range_tolerance": "0.1"}, TypeError),
    ({"map_error": 20}, ValueError),
    ({"threads": "all"}, ValueError),
    ({"threads": 2.0}, TypeError),
])
def test_bad_run_arguments(arguments, error):
    with pytest.raises(error):
        psse.run(BASIN, **arguments)


# The command line's messages (tests/app/messages_test.cpp), spelled with
# the Python names; a message starts with the argument's name.
STEPS = "must be a whole number from 1 to 1000000000"
M_RANGE = "m must be a whole number from 0 to 10000 (20000 given)"
SHARD = r'expected I/N with 1 <= I <= N, such as 2/4, found "\(1,\)"'


@pytest.mark.parametrize("arguments, message", [
    ({"max_steps": 0}, "max_steps: " + STEPS),
    ({"max_steps": 2**31}, "max_steps: " + STEPS),
    ({"max_steps": 2**100}, "max_steps: " + STEPS),
    ({"p_inlier": 2}, "p_inlier: must be a number from 0 to 1"),
    ({"overrides": {"m": 20000}}, r"overrides: " + re.escape(M_RANGE)),
    ({"overrides": {"m": -1}}, r"overrides: m must be a whole number from 0 to 10000"),
    ({"threads": 10**6}, "threads: must be a whole number from 1 to "),
    ({"seed": -1}, "seed: must be a whole number from 0 to 4294967295"),
    ({"recovery": "hold"}, "recovery: must be one of none, hold-relocalise, escalate"),
    ({"range_tolerance": 10.5}, "range_tolerance: must be a number of metres from 0 to 10"),
    ({"map_error": -0.01}, "map_error: must be a number of metres from 0 to 10"),
])
def test_run_says_what_is_allowed_as_the_command_does(arguments, message):
    with pytest.raises(ValueError, match="^" + message):
        psse.run(BASIN, **arguments)


@pytest.mark.parametrize("arguments, message", [
    ({"max_steps": 0}, "max_steps: " + STEPS),
    ({"p_inlier": [2]}, "p_inlier: must be a number from 0 to 1"),
    ({"settings": {"m": [20000]}}, "settings: " + re.escape(M_RANGE)),
    ({"jobs": 2**40}, "jobs: must be a whole number from 0 to "),
    ({"shard": (1,)}, "shard: " + SHARD),
    ({"shard": (3, 2)}, "shard: expected I/N"),
    ({"seeds": [2**32]}, "seeds: expected seeds from 0 to 4294967295"),
    ({"recovery": ["none", "none"]}, "recovery: none is given twice"),
    ({"recovery": "Escalate"}, "recovery: must be one of none, hold-relocalise, escalate"),
    ({"range_tolerance": []}, "range_tolerance: at least one value is needed"),
    ({"map_error": [0, 11]}, "map_error: must be a number of metres from 0 to 10"),
    ({"map_error": (0.03, 0.03)}, "map_error: 0.03 is given twice"),
])
def test_campaign_says_what_is_allowed_as_the_command_does(arguments, message, tmp_path):
    arguments = {"seeds": [1], "max_steps": 10, "out": tmp_path / "c", **arguments}
    with pytest.raises(ValueError, match="^" + message):
        psse.campaign(BASIN, **arguments)
    assert not (tmp_path / "c").exists()


@pytest.fixture
def open_basin(basin_copy):
    """The bundled scenario with only the bottom wall: beams that meet nothing."""
    folder = basin_copy()
    (folder / "auv.txt").write_text("12\n1\n7.5\n10\n0\n0 0 10 0\n")
    return folder


def test_an_open_basin_is_warned_by_run_and_campaign(open_basin, tmp_path):
    message = f"{open_basin / 'auv.txt'}: warning: a sonar beam met no wall: the basin is not closed"
    with pytest.warns(psse.ConfigWarning) as warned:
        r = psse.run(open_basin, max_steps=200)
    assert [str(w.message) for w in warned] == [message]
    assert r.warnings == [message]
    with pytest.warns(psse.ConfigWarning) as warned:
        rows = psse.campaign(open_basin, [1, 2], max_steps=200, out=tmp_path / "c")
    assert [str(w.message) for w in warned] == [message]
    if hasattr(rows, "attrs"):
        assert rows.attrs["warnings"] == [message]


CAMPAIGN = {"seeds": [1, 2], "settings": {"q": [30, 35]}, "max_steps": 150, "jobs": 2}


def test_campaign_writes_what_the_command_writes(tmp_path, run_binary):
    pandas = pytest.importorskip("pandas")
    run_binary("campaign", "--dir", BASIN, "--seeds", "1-2", "--set", "q=30,35",
               "--max-steps", 150, "--jobs", 2, "--out", tmp_path / "command")
    rows = psse.campaign(str(BASIN), out=tmp_path / "module", **CAMPAIGN)
    for name in ("runs.csv", "summary.csv"):
        assert (tmp_path / "module" / name).read_bytes() == (tmp_path / "command" / name).read_bytes()
    expected = pandas.read_csv(tmp_path / "command" / "summary.csv")
    pandas.testing.assert_frame_equal(rows, expected)


def test_campaign_over_recovery_axes_writes_what_the_command_writes(tmp_path, run_binary):
    run_binary("campaign", "--dir", BASIN, "--seeds", "1-2", "--recovery", "none,escalate",
               "--map-error", "0,0.03", "--max-steps", 60, "--out", tmp_path / "command")
    rows = psse.campaign(BASIN, [1, 2], recovery=["none", "escalate"], map_error=(0, 0.03),
                         max_steps=60, out=tmp_path / "module")
    for name in ("campaign.txt", "runs.csv", "summary.csv"):
        assert (tmp_path / "module" / name).read_bytes() == (tmp_path / "command" / name).read_bytes()
    recovery = rows["recovery"] if hasattr(rows, "attrs") else [r["recovery"] for r in rows]
    assert list(recovery) == ["none", "none", "escalate", "escalate"]

    # A run's defaults given as axes are the campaign without them.
    psse.campaign(BASIN, [1], max_steps=60, out=tmp_path / "plain")
    psse.campaign(BASIN, [1], recovery="none", range_tolerance=0, map_error=(0,), max_steps=60,
                  out=tmp_path / "defaults")
    for name in ("campaign.txt", "runs.csv", "summary.csv"):
        assert (tmp_path / "plain" / name).read_bytes() == (tmp_path / "defaults" / name).read_bytes()


def test_campaign_without_pandas_gives_dicts_of_numbers(monkeypatch, tmp_path):
    monkeypatch.setitem(sys.modules, "pandas", None)
    rows = psse.campaign([BASIN], "1-2", settings={"q": 35}, max_steps=60, out=tmp_path / "c")
    with open(tmp_path / "c" / "summary.csv", newline="") as f:
        written = list(csv.DictReader(f))
    assert [r["q"] for r in rows] == [35]
    assert rows[0]["runs"] == 2 and isinstance(rows[0]["runs"], int)
    for name, text in written[0].items():
        got = rows[0][name]
        if text == "":
            assert math.isnan(got), name
        else:
            assert str(got) == text if name == "folder" else got == float(text), name


def test_campaign_seeds_as_text_or_list_are_the_same_grid(tmp_path):
    by_text = psse.campaign(BASIN, "1-2", max_steps=60, out=tmp_path / "a")
    by_list = psse.campaign(BASIN, [1, 2], max_steps=60, out=tmp_path / "b")
    assert (tmp_path / "a" / "runs.csv").read_bytes() == (tmp_path / "b" / "runs.csv").read_bytes()
    assert len(by_text) == len(by_list) == 1


@pytest.mark.parametrize("arguments, error", [
    ({"seeds": "5-1"}, ValueError),
    ({"seeds": [1, 1]}, ValueError),
    ({"seeds": ["a"]}, TypeError),
    ({"settings": {"omega": [1]}}, ValueError),
    ({"settings": {"m": [2.5]}}, ValueError),
    ({"settings": [("q", [1])]}, TypeError),
    ({"p_inlier": [1.5]}, ValueError),
    ({"shard": "3/2"}, ValueError),
    ({"jobs": -1}, ValueError),
])
def test_bad_campaign_arguments(arguments, error):
    arguments = {"seeds": [1], "max_steps": 10, **arguments}
    with pytest.raises(error):
        psse.campaign(BASIN, **arguments)


def test_a_folder_holding_another_campaign_is_refused(tmp_path):
    psse.campaign(BASIN, [1], max_steps=10, out=tmp_path / "c")
    with pytest.raises(ValueError, match="campaign"):
        psse.campaign(BASIN, [2], max_steps=10, out=tmp_path / "c")


def test_a_file_that_cannot_be_written_says_why_and_names_it():
    out = "/proc/psse-nowhere/campaign"
    with pytest.raises(OSError) as caught:
        psse.campaign(BASIN, [1], out=out)
    assert caught.value.filename == out
    assert str(caught.value).startswith(out + ": cannot create")


def test_version_is_the_commands(run_binary):
    first_line = run_binary("--version").splitlines()[0]
    assert first_line.startswith("psse ")
    assert psse.__version__ == first_line[len("psse "):]
    assert re.fullmatch(r"\d+\.\d+\.\d+", psse.__version__)
