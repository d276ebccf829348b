"""The estimators from Python: psse.run's estimator options, psse.estimate against psse.run
and the psse estimate command, and psse.campaign comparing estimators, on runs or readings."""

import math
import subprocess
import sys

import numpy as np
import pytest

import psse
from conftest import BASIN, assert_trace_matches_csv, read_csv_columns

FEW = 300  # particles: the filter's every step runs, in a fraction of a second


def same_bits(a, b):
    """Equal arrays to the bit, NaN where NaN (the same NaN: both come from one constant)."""
    if a.dtype.kind in "US" or b.dtype.kind in "US":
        return a.dtype.kind == b.dtype.kind and np.array_equal(a, b)
    return a.dtype == b.dtype and np.array_equal(a.view(np.uint64), b.view(np.uint64))


# The options of each run, given alike to the estimate of its readings (but max_steps).
ESTIMATE_CASES = {
    "set estimator": {"max_steps": 200},
    # With 5 of 50 readings tolerated the estimate empties: the run, and the estimate, end there.
    "estimate emptied": {"seed": 2, "max_steps": 400, "overrides": {"q": 5}},
    # Held and relocalised, ranges widened: rows without a box that keep an estimate.
    "recovering": {"seed": 2, "max_steps": 400, "overrides": {"q": 5},
                   "recovery": "hold-relocalise", "range_tolerance": 0.05},
    # The filter's streams seeded alike, so its columns are the run's too.
    "both estimators": {"seed": 3, "max_steps": 200, "estimator": "set,particles",
                        "particles": FEW, "particle_settings": {"noise_v": 0.004}, "threads": 2},
}

SOURCES = {
    "trace": lambda run: run.trace,
    "data frame": lambda run: run.frame(),
    "lists": lambda run: {name: column.tolist() for name, column in run.trace.items()},
}


@pytest.mark.parametrize("source", SOURCES)
@pytest.mark.parametrize("case", ESTIMATE_CASES)
def test_the_estimate_of_a_runs_readings_is_the_runs_estimate(case, source):
    if source == "data frame":
        pytest.importorskip("pandas")
    options = ESTIMATE_CASES[case]
    run = psse.run(BASIN, **options)
    estimating = {name: value for name, value in options.items() if name != "max_steps"}

    [again] = psse.estimate(BASIN, SOURCES[source](run), **estimating)

    assert list(again.trace) == [name for name in run.trace if name != "waypoint"]
    for name, column in again.trace.items():
        assert same_bits(column, run.trace[name]), name
    assert (again.estimating_steps, again.steps_holding_truth, again.boxes, again.recoveries) \
        == (run.estimating_steps, run.steps_holding_truth, run.boxes, run.recoveries)
    assert again.empty_at_k == (run.steps if run.ended == "empty" else None)
    assert again.rows == again.steps == run.steps
    assert (again.estimator, again.particles) == (run.estimator, run.particles)
    if case == "estimate emptied":
        assert again.trace["status"][-1] == "empty"


def test_the_estimate_of_a_trace_file_is_the_commands(tmp_path, run_binary):
    """Two recorded runs, each its own result, as `psse estimate` traces and prints them."""
    trace, again = tmp_path / "run.csv", tmp_path / "again.csv"
    run_binary("run", "--dir", BASIN, "--out", tmp_path / "out", "--no-draw", "--starts", 2,
               "--max-steps", 120, "--seed", 5, "--estimator", "set,particles", "--particles",
               FEW, "--trace", trace)
    printed = run_binary("estimate", "--dir", BASIN, "--readings", trace, "--seed", 5,
                         "--estimator", "set,particles", "--particles", FEW, "--trace", again)

    results = psse.estimate(BASIN, trace, seed=5, estimator=("set", "particles"),
                            particles=FEW)

    assert [r.run for r in results] == [1, 2]
    for r in results:
        assert_trace_matches_csv(r.trace, again, run=r.run)
    assert "".join(r.summary for r in results) == printed
    # The readings held the truth: each containment is its trace's.
    for r in results:
        estimating = np.sum(r.trace["status"] != "filling")
        assert r.containment == np.nansum(r.trace["contains"]) / estimating
        assert r.particle_containment == np.sum(r.trace["pf_contains"]) / r.steps


@pytest.fixture(scope="module")
def short_run():
    return psse.run(BASIN, max_steps=80)


def without(trace, *names):
    return {name: column for name, column in trace.items() if name not in names}


def test_readings_without_flags_or_truth_estimate_alike(short_run):
    """The flag and the truth are never read by the estimator: without them the trace lacks
    their columns or their values, and the estimate is the same."""
    without_flags = psse.estimate(BASIN, without(short_run.trace, "flag"))[0].trace
    assert "flag" not in without_flags and "outliers" not in without_flags
    without_truth = psse.estimate(BASIN, without(short_run.trace, "x", "y", "v"))[0]
    assert not without_truth.has_truth and math.isnan(without_truth.containment)
    assert np.isnan(without_truth.trace["contains"]).all()
    assert np.isnan(without_truth.trace["x"]).all()
    for trace in (without_flags, without_truth.trace):
        for name in ("status", "pav_x_lo", "est_v_hi", "boxes", "bk"):
            assert same_bits(trace[name], short_run.trace[name]), name


def test_whole_floats_read_as_whole_numbers_and_minus_zero_stays(short_run):
    """A column with blanks comes as floats from pandas: its flags and run numbers are still
    whole; and -0.0, a double of its own, reaches the estimator as it is."""
    columns = dict(short_run.trace, flag=short_run.trace["flag"].astype(float),
                   run=short_run.trace["run"].astype(float))
    columns["alpha"] = short_run.trace["alpha"].copy()
    columns["alpha"][0] = -0.0
    [again] = psse.estimate(BASIN, columns)
    assert same_bits(again.trace["outliers"], short_run.trace["outliers"])
    assert math.copysign(1, again.trace["alpha"][0]) == -1


def test_columns_need_no_pandas(short_run, monkeypatch):
    monkeypatch.setitem(sys.modules, "pandas", None)
    columns = {name: list(column) for name, column in short_run.trace.items()}
    [again] = psse.estimate(BASIN, columns)
    assert same_bits(again.trace["est_x_lo"], short_run.trace["est_x_lo"])


def replaced(name, row, value):
    def edit(trace):
        trace = dict(trace)
        trace[name] = trace[name].astype(float)
        trace[name][row] = value
        return trace
    return edit


# Row i of the columns is line i + 2 of their text: the header is line 1.
BAD_READINGS = {
    "a column missing": (lambda trace: without(trace, "alpha"), 1, 'missing column "alpha"'),
    "the truth in part": (lambda trace: without(trace, "v"), 1, 'missing column "v"'),
    "NaN range": (replaced("d", 5, math.nan), 7, r'column 9 \(d\): expected a number, found "nan"'),
    "infinite control": (replaced("u1", 3, math.inf), 5, r"column 12 \(u1\)"),
    "a flag of 2": (replaced("flag", 0, 2), 2, r"column 11 \(flag\)"),
    "time skipping": (replaced("t", 7, 0.085), 9, "t = 0.085 does not follow 0.07 by dt"),
}


@pytest.mark.parametrize("case", BAD_READINGS)
def test_bad_columns_are_a_config_error_at_their_row(case, short_run):
    edit, line, message = BAD_READINGS[case]
    with pytest.raises(psse.ConfigError, match=f"^readings:{line}: .*{message}") as caught:
        psse.estimate(BASIN, edit(short_run.trace))
    assert (caught.value.file, caught.value.line) == ("readings", line)


@pytest.mark.parametrize("readings, error, message", [
    ({"t": [0.01, 0.02], "d": [1.0]}, ValueError, "readings: column 'd' has 1 values"),
    ({"t": np.zeros((2, 2))}, ValueError, "readings: column 't' is not one value per row"),
    (42, TypeError, "readings is the path of a CSV file"),
    ("nowhere.csv", FileNotFoundError, "no such readings file"),
    (BASIN, IsADirectoryError, "a folder"),
])
def test_readings_that_are_no_readings(readings, error, message):
    with pytest.raises(error, match=message):
        psse.estimate(BASIN, readings)


def call_run(**arguments):
    return psse.run(BASIN, max_steps=60, **arguments)


def call_estimate(**arguments):
    return psse.estimate(BASIN, {"t": [0.01], "d": [1.0], "alpha": [0.0], "u1": [0.0],
                                 "u2": [0.0], "theta": [0.0]}, **arguments)


# As the commands say it (--estimator, --particles, --particle-set), with the Python names.
@pytest.mark.parametrize("call", [call_run, call_estimate], ids=["run", "estimate"])
@pytest.mark.parametrize("arguments, error, message", [
    ({"estimator": "both"}, ValueError, "^estimator: must be set, particles or set,particles$"),
    ({"estimator": ["particles", "set"]}, ValueError, "^estimator: must be set, particles"),
    ({"estimator": 2}, TypeError, "^estimator: "),
    ({"particles": 0}, ValueError, "^particles: must be a whole number from 1 to 10000000"),
    ({"particles": 10**7 + 1}, ValueError, "^particles: must be a whole number from 1 to"),
    ({"particles": 2.5}, TypeError, "^particles: a whole number is needed"),
    ({"particle_settings": {"noise": 0.1}}, ValueError,
     '^particle_settings: "noise" is not a setting of the particle filter '
     r"\(noise_xy, noise_theta, noise_v, range_floor\)"),
    ({"particle_settings": {"noise_xy": -1}}, ValueError,
     r"^particle_settings: noise_xy must be a number from 0 to 1 \(-1 given\)"),
    ({"particle_settings": [("noise_xy", 0.1)]}, TypeError, "^particle_settings is a dict"),
    ({"particle_settings": {"noise_xy": "0.1"}}, TypeError, "^noise_xy: a number is needed"),
])
def test_bad_estimator_arguments(call, arguments, error, message):
    with pytest.raises(error, match=message):
        call(**arguments)


# --- campaigns ---------------------------------------------------------------------------

# What varies from one run to the next of the same campaign: the estimators' wall time.
TIMING = ("estimator_seconds", "seconds_per_step")


def columns_but_timing(path):
    header, columns = read_csv_columns(path)
    return header, {name: column for name, column in columns.items() if name not in TIMING}


def assert_same_campaign(module, command):
    assert (module / "campaign.txt").read_bytes() == (command / "campaign.txt").read_bytes()
    for name in ("runs.csv", "summary.csv", "survival.csv"):
        assert columns_but_timing(module / name) == columns_but_timing(command / name), name


def column(rows, name):
    return list(rows[name]) if hasattr(rows, "attrs") else [r[name] for r in rows]


def test_a_campaign_compares_estimators_on_the_same_runs(tmp_path, run_binary):
    run_binary("campaign", "--dir", BASIN, "--seeds", "1-2", "--estimators", "set,particles",
               "--particles", FEW, "--max-steps", 60, "--out", tmp_path / "command")
    rows = psse.campaign(BASIN, [1, 2], estimators="set,particles", particles=FEW,
                         max_steps=60, out=tmp_path / "module")
    # Also the recovery the command picks for a comparison, hold-relocalise.
    assert_same_campaign(tmp_path / "module", tmp_path / "command")
    assert column(rows, "estimator") == ["set", "particles"]
    assert column(rows, "recovery") == ["hold-relocalise"] * 2

    _, runs = read_csv_columns(tmp_path / "module" / "runs.csv")
    assert runs["estimator"] == ("set", "set", "particles", "particles")
    by_estimator = {}
    for i, estimator in enumerate(runs["estimator"]):
        by_estimator.setdefault(estimator, []).append(
            tuple(runs[name][i] for name in ("seed", "steps", "estimating_steps",
                                             "steps_holding_truth", "boxes")))
    # The same runs, steered by the set estimate, scored once for each estimator.
    assert by_estimator["set"] == by_estimator["particles"]
    assert [seed for seed, *_ in by_estimator["set"]] == ["1", "2"]


def test_without_pandas_the_estimators_rows_are_dicts_of_text_and_numbers(monkeypatch,
                                                                          tmp_path):
    monkeypatch.setitem(sys.modules, "pandas", None)
    rows = psse.campaign(BASIN, [1], estimators="set,particles", particles=FEW, max_steps=30,
                         out=tmp_path / "c")
    assert [(r["estimator"], r["particles"]) for r in rows] == [("set", 0), ("particles", FEW)]


@pytest.fixture(scope="module")
def recorded(psse_binary, tmp_path_factory):
    """A trace of two runs, to be estimated."""
    folder = tmp_path_factory.mktemp("recorded")
    trace = folder / "two.csv"
    subprocess.run([str(psse_binary), "run", "--dir", str(BASIN), "--out", str(folder / "out"),
                    "--no-draw", "--starts", "2", "--max-steps", "80", "--trace", str(trace)],
                   check=True, capture_output=True)
    return trace


def test_a_campaign_over_readings_is_the_commands(recorded, tmp_path, run_binary):
    run_binary("campaign", "--dir", BASIN, "--readings", recorded, "--estimators",
               "set,particles", "--particles", FEW, "--particle-set", "noise_xy=0.002,0.004",
               "--out", tmp_path / "command")
    rows = psse.campaign(BASIN, readings=recorded, estimators=["set", "particles"],
                         particles=[FEW], particle_settings={"noise_xy": [0.002, 0.004]},
                         out=tmp_path / "module")
    assert_same_campaign(tmp_path / "module", tmp_path / "command")
    assert column(rows, "estimator") == ["set", "particles", "particles"]
    assert column(rows, "noise_xy") == [0, 0.002, 0.004]
    assert column(rows, "runs") == [2, 2, 2]  # each recorded run once


@pytest.mark.parametrize("arguments, error, message", [
    ({"readings": "RECORDED", "seeds": [1]}, ValueError,
     "^seeds: is not for recorded readings, each estimated once"),
    ({"readings": "RECORDED", "map_error": [0.03]}, ValueError,
     "^map_error: is not for recorded readings"),
    ({"readings": "nowhere.csv"}, FileNotFoundError, "no such readings file"),
    ({}, ValueError, "^seeds: at least one seed is needed"),
    ({"seeds": [1], "estimators": "set,kalman"}, ValueError,
     '^estimators: expected set and particles separated by commas, found "kalman"'),
    ({"seeds": [1], "estimators": ["set", "set"]}, ValueError, "^estimators: set is given twice"),
    ({"seeds": [1], "estimators": "particles", "particles": [FEW, FEW]}, ValueError,
     f"^particles: {FEW} is given twice"),
    ({"seeds": [1], "estimators": "particles", "particles": []}, ValueError,
     "^particles: at least one value is needed"),
    ({"seeds": [1], "estimators": "particles", "particle_settings": {"noise_xy": []}},
     ValueError, "^particle_settings: noise_xy has no value"),
    ({"seeds": [1], "estimators": "particles", "particle_settings": {"noise_v": [0, 2]}},
     ValueError, "^particle_settings: noise_v must be a number from 0 to 1"),
    ({"seeds": [1], "particles": ["300"]}, TypeError, "^particles: a whole number is needed"),
])
def test_bad_campaign_estimator_arguments(arguments, error, message, recorded, tmp_path):
    if arguments.get("readings") == "RECORDED":
        arguments = {**arguments, "readings": [recorded]}
    with pytest.raises(error, match=message):
        psse.campaign(BASIN, max_steps=10, out=tmp_path / "c", **arguments)
    assert not (tmp_path / "c").exists()
