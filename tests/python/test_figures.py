"""The figures of a run's trace and of a campaign, checked from the matplotlib objects."""

import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np
import pandas as pd
import pytest
from matplotlib.collections import Collection, PathCollection
from matplotlib.colors import to_rgba
from matplotlib.figure import Figure
from matplotlib.lines import Line2D
from matplotlib.patches import Patch, Rectangle

import psse
from psse.figures import campaign_plots, save_figures, saving, trace_plots
from psse.figures.__main__ import STOPPING_SIGNALS, Stopped, catch_stopping_signals, main
from psse.figures.campaign_folder import read_campaign
from psse.figures.campaign_plots import binned, error_lengths, mean_interval
from psse.figures.tables import FigureInputError
from psse.figures.trace_plots import MISS_COLOUR

ROOT = Path(__file__).resolve().parents[2]
BINARY = Path(os.environ.get("PSSE_BINARY", ROOT / "build/release/src/psse"))
BASIN = ROOT / "examples/basin"
STEPS = "150"  # tracking steps of the short runs

# examples/basin as its three files describe it.
BUNDLED = {
    "walls": [(0, 0, 10, 0), (10, 0, 10, 10), (10, 10, 0, 10), (0, 10, 0, 0)],
    "circles": [(6.5, 6.5, 0.8)],
    "waypoints": [(5, 3), (8, 6), (4.5, 8.5), (2, 5.5)],
    "m": 50, "q": 35, "budget_startup": 60, "budget_tracking": 3,
    "p2": 1.0, "p3": 7.5, "p4": 10.0,
}
EMPTYING_Q = 28  # few enough tolerated wrong readings that seed 1 loses the vehicle early
RUN_FIGURES = ["map", "state", "widths", "readings", "confidence"]

needs_binary = pytest.mark.skipif(not BINARY.is_file(), reason=f"no psse binary at {BINARY}")


def psse_command(*arguments):
    subprocess.run([str(BINARY), *map(str, arguments)], check=True, capture_output=True)


def basin_with_q(folder, q):
    shutil.copytree(BASIN, folder)
    observer = folder / "observer.txt"
    lines = observer.read_text().splitlines(keepends=True)
    index = next(i for i, line in enumerate(lines) if line.split()[1:2] == ["q:"])
    lines[index] = f"{q}" + lines[index][len(lines[index].split()[0]):]
    observer.write_text("".join(lines))
    return folder


def run_trace(folder, tmp, name, *options):
    trace = tmp / f"{name}.csv"
    psse_command("run", "--dir", folder, "--out", tmp / f"{name}_out", "--no-draw",
                 "--max-steps", STEPS, "--trace", trace, *options)
    return trace


@pytest.fixture(scope="session")
def work(tmp_path_factory):
    if not BINARY.is_file():
        pytest.skip(f"no psse binary at {BINARY}")
    return tmp_path_factory.mktemp("figures")


@pytest.fixture(scope="session")
def bundled_trace(work):
    return run_trace(BASIN, work, "bundled")


@pytest.fixture(scope="session")
def emptied_trace(work):
    trace = run_trace(basin_with_q(work / "emptying", EMPTYING_Q), work, "emptied")
    assert pd.read_csv(trace).status.iloc[-1] == "empty"
    return trace


@pytest.fixture(scope="session")
def two_runs_trace(work):
    return run_trace(BASIN, work, "two_starts", "--starts", "2")


@pytest.fixture(scope="session")
def particles_trace(work):
    """The set estimate and the particle filter beside it, on the same readings."""
    return run_trace(BASIN, work, "particles", "--estimator", "set,particles", "--particles",
                     "300")


def run_campaign(out, seeds):
    psse_command("campaign", "--dir", BASIN, "--seeds", seeds, "--set", f"q={EMPTYING_Q},35",
                 "--max-steps", "100", "--jobs", "4", "--out", out)
    return out


@pytest.fixture(scope="session")
def campaign(work):
    return run_campaign(work / "campaign", "1-4")


@pytest.fixture(scope="session")
def other_campaign(work):
    """The same folder and settings as campaign's, with three seeds instead of four."""
    return run_campaign(work / "other_campaign", "1-3")


# --- what every figure must show ---------------------------------------------------------

def axes_coordinates(ax, artist):
    """The artist's plotted points in the axes' coordinates: (0, 0) to (1, 1) inside the limits."""
    if isinstance(artist, Line2D):
        xy = np.asarray(artist.get_xydata(), dtype=float)
        points = artist.get_transform().transform(xy[np.isfinite(xy).all(axis=1)])
    elif isinstance(artist, Patch):
        points = artist.get_path().get_extents(artist.get_transform()).get_points()
    elif isinstance(artist, PathCollection):
        points = artist.get_offset_transform().transform(artist.get_offsets())
    else:
        extents = [p.get_extents(artist.get_transform()).get_points() for p in artist.get_paths()]
        points = np.concatenate(extents) if extents else np.empty((0, 2))
    return ax.transAxes.inverted().transform(points)


def check_figure(figure):
    """Each axes has its labels, title and legend; its data lie inside its limits and fill them."""
    assert figure.axes
    for ax in figure.axes:
        assert ax.get_xlabel() and ax.get_ylabel() and ax.get_title(), ax
        assert ax.get_legend() is not None, ax.get_title()
        data = [[], []]
        for artist in [*ax.lines, *ax.patches, *ax.collections]:
            points = axes_coordinates(ax, artist)
            assert np.isfinite(points).all(), (ax.get_title(), artist)
            assert (points >= -1e-9).all() and (points <= 1 + 1e-9).all(), (ax.get_title(), artist)
            for i in (0, 1):
                # A span or a line across the whole axes (axvspan, axhline) holds data one way only.
                across = set(points[:, 1 - i].round(12)) <= {0.0, 1.0}
                if artist.get_transform().contains_branch(ax.transData) or across:
                    data[i].append(points[:, i])
        # Limits that fit: no more than a tenth of either axis left empty on a side.
        for i in (0, 1):
            values = np.concatenate(data[i])
            assert values.min() <= 0.1 and values.max() >= 0.9, (ax.get_title(), "xy"[i])


def check_written(paths, out, names, formats=("png",)):
    expected = {str(out / f"{n}.{f}") for n in names for f in formats}
    assert set(map(str, paths)) == expected
    assert all(os.path.getsize(p) > 0 for p in paths)
    assert sorted(os.listdir(out)) == sorted(os.path.basename(p) for p in expected)


# --- a run's trace -----------------------------------------------------------------------

@pytest.mark.parametrize("which", ["bundled", "emptied", "particles"])
def test_each_run_figure_is_drawn_and_saved(which, request, tmp_path):
    trace = request.getfixturevalue(f"{which}_trace")
    configuration = dict(BUNDLED, q=EMPTYING_Q) if which == "emptied" else BUNDLED
    figures = trace_plots(trace, configuration)
    assert [name for name, _ in figures] == RUN_FIGURES
    for _, figure in figures:
        check_figure(figure)
    check_written(save_figures(figures, tmp_path), tmp_path, RUN_FIGURES)


def test_a_trace_with_held_steps_and_the_recovery_columns_is_drawn(work, tmp_path):
    """A recovery rule adds q_used and recovery, and rows whose empty paving was held keep an
    estimate without a box: read as psse writes them, not refused."""
    trace = run_trace(basin_with_q(work / "held", EMPTYING_Q), work, "held", "--recovery",
                      "hold-relocalise")
    rows = pd.read_csv(trace)
    held = rows[rows.recovery == "held"]
    assert len(held) > 0 and (held.status == "empty").all() and held.est_x_lo.notna().all()
    figures = trace_plots(trace, dict(BUNDLED, q=EMPTYING_Q))
    check_written(save_figures(figures, tmp_path), tmp_path, RUN_FIGURES)


def test_misses_and_the_empty_step_are_marked(emptied_trace, tmp_path):
    rows = pd.read_csv(emptied_trace)
    missed = rows[rows.status == "ok"].index[[0, 7, 20]]
    rows.loc[missed, "contains"] = 0
    rows.to_csv(tmp_path / "trace.csv", index=False)
    figures = dict(trace_plots(tmp_path / "trace.csv", dict(BUNDLED, q=EMPTYING_Q)))
    empty = rows[rows.status == "empty"].iloc[0]

    ax = figures["map"].axes[0]
    red = [p for p in ax.patches
           if isinstance(p, Rectangle) and p.get_edgecolor() == to_rgba(MISS_COLOUR)]
    drawn = sorted((p.get_x(), p.get_y(), p.get_x() + p.get_width(), p.get_y() + p.get_height())
                   for p in red)
    expected = sorted(zip(rows.pav_x_lo[missed], rows.pav_y_lo[missed], rows.pav_x_hi[missed],
                          rows.pav_y_hi[missed]))
    assert drawn == pytest.approx(expected)
    marks = [line for line in ax.lines if line.get_label().startswith("estimate empty")]
    assert len(marks) == 1 and marks[0].get_xydata().tolist() == [[empty.x, empty.y]]

    for name in ("state", "widths", "readings", "confidence"):
        for time_axes in figures[name].axes:
            lines = [line for line in time_axes.lines if line.get_label().startswith("estimate empty")]
            assert len(lines) == 1 and list(lines[0].get_xdata()) == [empty.t, empty.t], name


def labelled(ax, label):
    return [a for a in [*ax.lines, *ax.collections] if a.get_label() == label]


def test_the_state_figure_draws_the_particle_filters_box_beside_the_pavings(particles_trace,
                                                                             bundled_trace):
    rows = pd.read_csv(particles_trace)
    state = dict(trace_plots(particles_trace, BUNDLED))["state"]
    for ax, name in zip(state.axes, ("x", "y", "theta", "v")):
        assert len(labelled(ax, "paving box")) == 1, name
        [band] = labelled(ax, "particle filter's 95 % box")
        [mean] = labelled(ax, "particle filter's mean")
        # Headings as the trace has them: no whole turn to take off in this short run.
        np.testing.assert_array_equal(mean.get_ydata(), rows[f"pf_{name}"], err_msg=name)
        y = band.get_paths()[0].vertices[:, 1]
        assert (y.min(), y.max()) == (rows[f"pf_{name}_lo"].min(), rows[f"pf_{name}_hi"].max())
        assert len(labelled(ax, f"true {name}")) == 1
    # Without the filter's columns, nothing of it.
    plain = dict(trace_plots(bundled_trace, BUNDLED))["state"]
    assert not [a for ax in plain.axes for a in [*ax.lines, *ax.collections]
                if "particle" in a.get_label()]


def test_a_trace_of_the_particle_filter_alone_is_refused_for_what_it_lacks(work, capsys,
                                                                            tmp_path):
    trace = run_trace(BASIN, work, "particles_alone", "--estimator", "particles",
                      "--particles", "300")
    assert main(["run", str(trace), "--dir", str(BASIN), "--out", str(tmp_path / "figs")]) == 2
    assert f"{trace}:1: a trace of the particle filter alone" in capsys.readouterr().err


def test_heading_band_is_moved_by_whole_turns_to_the_truth(bundled_trace, tmp_path):
    def heading_limits(trace):
        return dict(trace_plots(trace, BUNDLED))["state"].axes[2].get_ylim()

    rows = pd.read_csv(bundled_trace)
    ok = rows.status == "ok"
    turns = np.where(np.arange(len(rows)) % 2, 2, -1) * 2 * math.pi  # mixed, as wrapping would
    for bound in ("pav_theta_lo", "pav_theta_hi"):
        rows.loc[ok, bound] += turns[ok]
    rows.to_csv(tmp_path / "turned.csv", index=False)
    assert heading_limits(tmp_path / "turned.csv") == pytest.approx(heading_limits(bundled_trace))


def test_each_run_of_a_trace_has_its_figures(two_runs_trace):
    names = [name for name, _ in trace_plots(two_runs_trace, BUNDLED)]
    assert names == [f"{n}_run{r}" for r in (1, 2) for n in RUN_FIGURES]


# --- a campaign --------------------------------------------------------------------------

def test_each_campaign_figure_is_drawn(campaign, tmp_path):
    figures = campaign_plots(campaign)
    names = ["survival", "reliability", "sweep_q", "containment"]
    assert [name for name, _ in figures] == names
    for _, figure in figures:
        check_figure(figure)
    figures = dict(figures)
    assert len(figures["survival"].axes) == 2  # one per value of q

    summary = pd.read_csv(campaign / "summary.csv").sort_values("q")
    success = figures["sweep_q"].axes[0].lines[0].get_xydata()
    assert success.tolist() == np.c_[summary.q, summary.reached_every_waypoint].tolist()
    check_written(save_figures(figures.items(), tmp_path), tmp_path, names)


def test_a_campaign_over_recovery_rules_has_a_group_per_rule(work):
    out = work / "recovery_campaign"
    psse_command("campaign", "--dir", BASIN, "--seeds", "1-2", "--recovery", "none,escalate",
                 "--map-error", "0,0.03", "--max-steps", "100", "--jobs", "4", "--out", out)
    runs, summary, survival = read_campaign(out)
    assert summary.recovery.tolist() == ["none", "none", "escalate", "escalate"]
    assert summary.map_error.tolist() == [0, 0.03, 0, 0.03]
    assert runs.recovery.tolist() == ["none"] * 4 + ["escalate"] * 4
    assert survival.groupby(["recovery", "map_error"]).ngroups == 4
    figures = dict(campaign_plots(out))
    assert len(figures["survival"].axes) == 4  # the groups differ in their rule and error alone

    # Another rule in a row than campaign.txt's grid has there is refused.
    edited = work / "recovery_edited"
    shutil.copytree(out, edited)
    lines = (edited / "runs.csv").read_text().split("\n")
    lines[5] = lines[5].replace(",escalate,", ",none,")
    (edited / "runs.csv").write_text("\n".join(lines))
    with pytest.raises(FigureInputError, match="run 5 has recovery = none, expected escalate"):
        read_campaign(edited)


PNG = b"\x89PNG\r\n\x1a\n"


@pytest.fixture(scope="session")
def estimators_campaign(work):
    """The set estimator and the filter with two counts, at two outlier rates."""
    out = work / "estimators_campaign"
    psse_command("campaign", "--dir", BASIN, "--seeds", "1-2", "--p-inlier", "0.5,0.6",
                 "--estimators", "set,particles", "--particles", "100,1000", "--max-steps",
                 "100", "--jobs", "4", "--out", out)
    return out


def lines_by_label(ax):
    return {line.get_label(): line.get_xydata().tolist() for line in ax.lines}


def test_a_campaign_comparing_estimators_draws_them_against_each_stress_axis(
        estimators_campaign, tmp_path):
    figures = campaign_plots(estimators_campaign)
    names = ["survival", "reliability", "sweep_p_inlier", "containment", "estimators_p_inlier",
             "estimators_particles"]
    assert [name for name, _ in figures] == names
    figures = dict(figures)
    check_figure(figures["estimators_p_inlier"])
    check_figure(figures["estimators_particles"])
    # The runs' own figures once per group of the steering set estimate, not per estimator.
    assert len(figures["survival"].axes) == 2

    summary = pd.read_csv(estimators_campaign / "summary.csv")
    containment, lost = figures["estimators_p_inlier"].axes
    expected = {}
    for label, rows in (("set estimator", summary[summary.estimator == "set"]),
                        *((f"particle filter, N = {n}", summary[summary.particles == n])
                          for n in (100, 1000))):
        expected[label] = np.c_[1 - rows.p_inlier, rows.contains].tolist()
    assert lines_by_label(containment) == expected
    assert containment.get_xlabel().startswith("outlier rate")

    # Against N, the set estimator has no count: a level line at its containment per p_inlier.
    containment = figures["estimators_particles"].axes[0]
    levels = {line.get_label(): line.get_ydata()[0] for line in containment.lines
              if line.get_label().startswith("set estimator")}
    set_rows = summary[summary.estimator == "set"]
    assert levels == {f"set estimator; p_inlier = {p:g}": c
                      for p, c in zip(set_rows.p_inlier, set_rows.contains)}
    for path in save_figures(figures.items(), tmp_path):
        assert Path(path).read_bytes().startswith(PNG)


@pytest.mark.parametrize("source", ["seeds", "readings"])
def test_estimators_on_the_same_runs_are_drawn_side_by_side(source, work, bundled_trace,
                                                            tmp_path):
    out = work / f"side_by_side_{source}"
    runs = ["--seeds", "1-2", "--max-steps", "100"] if source == "seeds" else \
        ["--readings", bundled_trace]
    psse_command("campaign", "--dir", BASIN, *runs, "--estimators", "set,particles",
                 "--particles", "200", "--out", out)
    figures = campaign_plots(out)
    assert [name for name, _ in figures][-1] == "estimators"
    containment, lost = dict(figures)["estimators"].axes
    summary = pd.read_csv(out / "summary.csv")
    assert [t.get_text() for t in containment.get_xticklabels()] == ["set estimator",
                                                                     "particle filter"]
    drawn = sorted(np.concatenate([line.get_xydata() for line in containment.lines]).tolist())
    assert drawn == [[0.0, summary.contains[0]], [1.0, summary.contains[1]]]
    for ax in (containment, lost):
        assert ax.get_title() and ax.get_ylabel() and ax.get_legend() is not None
    for path in save_figures(figures, tmp_path):
        assert Path(path).read_bytes().startswith(PNG)


def replaced_in_line(name, line, old, new):
    def edit(folder):
        lines = (folder / name).read_text().split("\n")
        assert old in lines[line - 1]
        lines[line - 1] = lines[line - 1].replace(old, new, 1)
        (folder / name).write_text("\n".join(lines))
    return edit


# estimators_campaign: per p_inlier, set then particles 100 and 1000, seeds 1-2: runs 1-6 are
# p_inlier 0.5, runs 3 and 4 (lines 4 and 5) the filter with 100 particles.
@pytest.mark.parametrize("edit, name, line, message", [
    (replaced_in_line("runs.csv", 4, ",particles,100,", ",particles,1000,"), "runs.csv", 4,
     "run 3 has particles = 1000, expected 100 as campaign.txt's estimators have it"),
    (replaced_in_line("runs.csv", 2, ",set,0,", ",particles,0,"), "runs.csv", 2,
     "run 1 has estimator = particles, expected set"),
    (replaced_in_line("campaign.txt", 10, "estimators set", "estimators kalman"),
     "campaign.txt", 10, "expected 'estimators' followed by set or particles:N"),
], ids=["count", "kind", "unknown estimator"])
def test_an_estimator_not_the_grids_is_refused(edit, name, line, message, estimators_campaign,
                                               tmp_path):
    folder = tmp_path / "edited"
    shutil.copytree(estimators_campaign, folder)
    edit(folder)
    with pytest.raises(FigureInputError) as refused:
        read_campaign(folder)
    assert f"{folder / name}:{line}: " in str(refused.value)
    assert message in str(refused.value)


def test_summary_lost_runs_must_be_the_runs_own(estimators_campaign, tmp_path):
    folder = tmp_path / "edited"
    shutil.copytree(estimators_campaign, folder)
    header, *rows = (folder / "summary.csv").read_text().splitlines()
    at = header.split(",").index("ended_lost")
    fields = rows[1].split(",")
    fields[at] = str(int(fields[at]) + 1)
    rows[1] = ",".join(fields)
    (folder / "summary.csv").write_text("\n".join([header, *rows]) + "\n")
    with pytest.raises(FigureInputError, match=r"summary.csv:3: ended_lost is \d+, expected \d+, "
                                               "its runs whose estimator ended lost"):
        read_campaign(folder)


def test_interval_helpers():
    mean, lo, hi = mean_interval([1.0, 2.0, 3.0, float("nan")])  # sample sd 1 over 3 runs
    assert (mean, lo, hi) == pytest.approx((2, 2 - 1.959964 / math.sqrt(3), 2 + 1.959964 / math.sqrt(3)))
    assert mean_interval([0.5]) == (0.5, 0.5, 0.5)

    x, y, lo, hi = binned([0.0, 0.1, 0.9, 1.0], [1.0, 3.0, 5.0, 7.0], [0.0] * 4, [8.0] * 4, bins=4)
    assert x.tolist() == pytest.approx([0.05, 0.95])  # the two middle bins hold nothing
    assert y.tolist() == [2.0, 6.0]

    # 0 of 6 runs: psse writes the Wilson lower bound as 2.8e-17, a hair above the rate.
    below, above = error_lengths([0.0, 0.5], [2.7755575615628914e-17, 0.25], [0.39, 0.75])
    assert below.tolist() == [0.0, 0.25] and above.tolist() == [0.39, 0.25]


# --- the command line --------------------------------------------------------------------

def write(path, text):
    path.write_text(text)
    return path


def write_bytes(path, data):
    path.write_bytes(data)
    return path


@pytest.fixture
def configured():
    """The command reads the map through the module: the bundled folder's, as written above."""
    read = psse.read_configuration(str(BASIN))
    assert {key: read[key] for key in BUNDLED} == BUNDLED


def test_run_command_writes_and_prints_each_figure(bundled_trace, tmp_path, configured, capsys):
    out = tmp_path / "figs"
    assert main(["run", str(bundled_trace), "--dir", str(BASIN), "--out", str(out),
                 "--format", "png,pdf"]) == 0
    printed = capsys.readouterr().out.split()
    check_written(printed, out, RUN_FIGURES, ("png", "pdf"))


def test_campaign_command_runs_as_a_module(campaign, tmp_path):
    out = tmp_path / "figs"
    done = subprocess.run([sys.executable, "-m", "psse.figures", "campaign", str(campaign),
                           "--out", str(out)], capture_output=True, text=True,
                          env=os.environ)
    assert done.returncode == 0, done.stderr
    check_written(done.stdout.split(),
                  out, ["survival", "reliability", "sweep_q", "containment"])


@needs_binary
def test_psse_commands_make_the_figures_through_the_module(bundled_trace, campaign, tmp_path):
    """psse figures, and psse run --figures, start this module and report its status."""
    figures = subprocess.run([str(BINARY), "figures", str(bundled_trace), "--dir", str(BASIN),
                              "--out", str(tmp_path / "of_trace")], capture_output=True, text=True)
    assert figures.returncode == 0, figures.stderr
    check_written(figures.stdout.split(), tmp_path / "of_trace", RUN_FIGURES)

    of_campaign = subprocess.run([str(BINARY), "figures", str(campaign), "--out",
                                  str(tmp_path / "of_campaign"), "--format", "svg"],
                                 capture_output=True, text=True)
    assert of_campaign.returncode == 0, of_campaign.stderr
    check_written(of_campaign.stdout.split(), tmp_path / "of_campaign",
                  ["survival", "reliability", "sweep_q", "containment"], ("svg",))

    run = subprocess.run([str(BINARY), "run", "--dir", str(BASIN), "--out", str(tmp_path / "run"),
                          "--no-draw", "--max-steps", "120", "--figures", str(tmp_path / "run_figs")],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    written = [p for p in run.stdout.split() if p.startswith(str(tmp_path / "run_figs"))]
    assert sorted(written) == sorted(str(tmp_path / "run_figs" / f"{n}.png") for n in RUN_FIGURES)
    # The trace the figures were made from stays beside them.
    assert (tmp_path / "run_figs" / "trace.csv").read_text().startswith("run,k,")

    # A failure of the figures is the command's: a trace that is not one.
    bad = write(tmp_path / "bad.csv", "a,b\n1,2\n")
    failed = subprocess.run([str(BINARY), "figures", str(bad), "--dir", str(BASIN), "--out",
                             str(tmp_path / "bad_figs")], capture_output=True, text=True)
    assert failed.returncode == 2
    assert str(bad) in failed.stderr


@pytest.mark.parametrize("case", ["no trace", "not a trace", "bad number", "bad status",
                                  "no survival", "no campaign", "bad configuration"])
def test_bad_inputs_exit_2_naming_the_file_and_write_nothing(case, bundled_trace, campaign,
                                                             tmp_path, capsys):
    out = tmp_path / "figs"
    rows = bundled_trace.read_text().splitlines(keepends=True)
    run = ["run", None, "--dir", str(BASIN), "--out", str(out)]
    if case == "no trace":
        named = tmp_path / "missing.csv"
    elif case == "not a trace":
        named = write(tmp_path / "other.csv", "a,b\n1,2\n")
    elif case == "bad number":
        named = write(tmp_path / "bad.csv", rows[0] + rows[1].replace(",2,2,-1,", ",2,two,-1,", 1))
    elif case == "bad status":
        named = write(tmp_path / "bad.csv", rows[0] + rows[1].replace("filling", "fillin"))
    elif case == "bad configuration":
        broken = tmp_path / "broken"
        shutil.copytree(BASIN, broken)
        observer = broken / "observer.txt"
        observer.write_text(observer.read_text().replace("\n50", "\nfifty", 1))
        run = ["run", str(bundled_trace), "--dir", str(broken), "--out", str(out)]
        named = observer
    else:
        folder = tmp_path / "campaign"
        if case == "no survival":
            shutil.copytree(campaign, folder)
            (folder / "survival.csv").unlink()
        named = folder / "survival.csv" if case == "no survival" else folder
        run = ["campaign", str(folder), "--out", str(out)]
    if run[1] is None:
        run[1] = str(named)
    assert main(run) == 2
    assert str(named) in capsys.readouterr().err
    assert not out.exists() or not os.listdir(out)


def test_unknown_format_is_a_usage_error(bundled_trace, tmp_path):
    with pytest.raises(SystemExit) as stop:
        main(["run", str(bundled_trace), "--dir", str(BASIN), "--out", str(tmp_path),
              "--format", "png,gif"])
    assert stop.value.code == 2


# --- a trace must be as psse writes it ---------------------------------------------------

def trace_fields(path):
    header, *rows = Path(path).read_text().splitlines()
    return header.split(","), [row.split(",") for row in rows]


def csv_text(header, rows, end="\n"):
    return "".join(",".join(fields) + end for fields in [header, *rows])


def field_case(column, row, text, message):
    """The trace with one field replaced: refused at that row's line."""
    def edit(header, rows):
        rows = [list(fields) for fields in rows]
        rows[row][header.index(column)] = text
        return csv_text(header, rows), row + 2, message
    return edit


def swapped(header, first, second):
    header = list(header)
    i, j = header.index(first), header.index(second)
    header[i], header[j] = header[j], header[i]
    return header


def empty_in_mid_run(header, rows):
    rows = [list(fields) for fields in rows]
    row = rows[60]
    row[header.index("status")] = "empty"
    for column in header[header.index("pav_x_lo"):header.index("contains") + 1]:
        row[header.index(column)] = ""
    return (csv_text(header, rows), 62, "an empty estimate in the tracking phase of run 1 that "
            "is not its last row, expected the run to end there")


def run_two_starts_at(rows):
    return next(i for i, fields in enumerate(rows) if fields[0] == "2")


HUGE = "1" + "0" * 23
# The bundled trace: one run of 150 steps, k = 1 … 150 on lines 2 … 151; m = 50, so rows 0 to 48
# are `filling`, the rest `ok`, and rows 51 on are the tracking phase.
BAD_TRACES = [
    pytest.param("bundled_trace", lambda h, r: (csv_text(h, r[::-1]), 2,
                                                f"run 1 starts at k = {len(r)}, expected k = 1"),
                 id="rows reversed"),
    pytest.param("bundled_trace", lambda h, r: (csv_text(h, r[:10] + [r[11], r[10]] + r[12:]), 12,
                                                "k = 12 follows k = 10 in run 1, expected k = 11"),
                 id="rows shuffled"),
    pytest.param("bundled_trace", lambda h, r: (csv_text(h, r[:5] + r[4:]), 7,
                                                "k = 5 follows k = 5 in run 1, expected k = 6"),
                 id="row repeated"),
    pytest.param("bundled_trace", lambda h, r: (csv_text(h, r[:5] + r[6:]), 7,
                                                "k = 7 follows k = 5 in run 1, expected k = 6"),
                 id="row lost"),
    pytest.param("bundled_trace",
                 lambda h, r: field_case("t", 19, r[20][2], f"t = {r[20][2]} at k = 20, expected "
                                         "0.2 (k steps of 0.01 s)")(h, r),
                 id="clock a step ahead"),
    pytest.param("two_runs_trace",
                 lambda h, r: (csv_text(h, [["3", *f[1:]] if f[0] == "2" else f for f in r]),
                               run_two_starts_at(r) + 2, "run 3 follows run 1, expected run 1 or 2"),
                 id="run skipped"),
    pytest.param("two_runs_trace",
                 lambda h, r: (csv_text(h, r[run_two_starts_at(r):] + r[:run_two_starts_at(r)]), 2,
                               "the first row is of run 2, expected run 1"),
                 id="runs swapped"),
    pytest.param("two_runs_trace",
                 lambda h, r: (csv_text(h, r[:run_two_starts_at(r)] + r[run_two_starts_at(r) + 1:]),
                               run_two_starts_at(r) + 2, "run 2 starts at k = 2, expected k = 1"),
                 id="run's first row lost"),
    pytest.param("bundled_trace", lambda h, r: (csv_text(swapped(h, "x", "y"), r), 1,
                                                "column 5 of the header is 'y', expected 'x'"),
                 id="header columns swapped"),
    pytest.param("bundled_trace",
                 lambda h, r: (csv_text(h[:-1], [f[:-1] for f in r]), 1,
                               "the header ends after 35 columns, expected 36 (waypoint missing)"),
                 id="last column missing"),
    pytest.param("bundled_trace",
                 lambda h, r: (csv_text([*h, "note"], [[*f, "1"] for f in r]), 1,
                               "the header has 37 columns, expected 36 ending with 'waypoint'"),
                 id="undocumented column"),
    pytest.param("bundled_trace", lambda h, r: (csv_text(h, r[:9] + [r[9][:20]] + r[10:]), 11,
                                                "20 fields, expected 36 as in the header"),
                 id="short row"),
    pytest.param("bundled_trace", lambda h, r: (csv_text(h, r[:9] + [[*r[9], "0"]] + r[10:]), 11,
                                                "37 fields, expected 36 as in the header"),
                 id="long row"),
    pytest.param("bundled_trace", lambda h, r: (csv_text(h, r[:9] + [[""]] + r[9:]), 11,
                                                "an empty line, expected 36 as in the header"),
                 id="empty line"),
    pytest.param("bundled_trace", lambda h, r: (csv_text(h, r, end="\r\n"), 1,
                                                "holds a carriage return"),
                 id="CR LF line ends"),
    pytest.param("bundled_trace", field_case("run", 0, HUGE, f"the first row is of run {HUGE}, "
                                             "expected run 1"), id="huge run"),
    pytest.param("bundled_trace", field_case("k", 3, HUGE, f"k = {HUGE} follows k = 3 in run 1, "
                                             "expected k = 4"), id="huge k"),
    pytest.param("bundled_trace", field_case("k", 3, "4.5", "column k holds '4.5', expected a "
                                             "whole number"), id="fractional k"),
    pytest.param("bundled_trace", field_case("flag", 2, "2", "column flag holds '2', expected 0 "
                                             "or 1"), id="flag 2"),
    *[pytest.param("bundled_trace", field_case(column, row, text, f"column {column} holds "
                                               f"{text!r}, expected {expected}"),
                   id=f"{column} {text}")
      for column, row, text, expected in [
          ("x", 2, "inf", "a finite number"), ("t", 2, "-inf", "a finite number"),
          ("alpha", 2, "1e999", "a finite number"), ("bk", 60, "inf", "a finite number"),
          ("pav_x_lo", 60, "inf", "a finite number"), ("est_v_hi", 2, "-inf", "a finite number"),
          ("d", 2, "-inf", "a finite number or inf"), ("u1", 70, "nan", "a number"),
          ("d", 2, "nan", "a number"), ("y", 2, "two", "a number"),
          ("phase", 2, "start", "startup or tracking"),
          ("pav_x_lo", 2, "1", "a blank field on this row"),
          ("contains", 2, "1", "a blank field on this row")]],
    *[pytest.param("bundled_trace", field_case(column, row, "", f"column {column} is blank, "
                                               "expected a value"), id=f"{column} blank")
      for column, row in [("x", 2), ("pav_x_lo", 60), ("est_x_lo", 2), ("contains", 60)]],
    pytest.param("bundled_trace", field_case("phase", 2, '"startup"', "holds a quote"),
                 id="quoted word"),
    pytest.param("particles_trace", field_case("pf_event", 3, "lost", "column pf_event holds "
                                               "'lost', expected none or resampled or "
                                               "reinitialised"), id="pf_event unknown"),
    pytest.param("particles_trace", field_case("pf_contains", 3, "2", "column pf_contains holds "
                                               "'2', expected 0 or 1"), id="pf_contains 2"),
    pytest.param("particles_trace", field_case("pf_x_hi", 70, "", "column pf_x_hi is blank, "
                                               "expected a value"), id="pf_x_hi blank"),
    pytest.param("particles_trace", field_case("pf_ess", 70, "inf", "column pf_ess holds 'inf', "
                                               "expected a finite number"), id="pf_ess inf"),
    pytest.param("bundled_trace", field_case("phase", 60, "startup", "a startup row after the "
                                             "tracking phase of run 1, expected tracking "
                                             "(start-up comes first)"),
                 id="start-up after tracking"),
    pytest.param("bundled_trace", empty_in_mid_run, id="empty before the run's end"),
]


@pytest.mark.parametrize("trace, edit", BAD_TRACES)
def test_a_trace_not_as_psse_writes_it_exits_2_at_its_line(trace, edit, request, tmp_path,
                                                           capsys):
    text, line, message = edit(*trace_fields(request.getfixturevalue(trace)))
    bad = write(tmp_path / "bad.csv", text)
    out = tmp_path / "figs"
    assert main(["run", str(bad), "--dir", str(BASIN), "--out", str(out)]) == 2
    assert f"{bad}:{line}: {message}" in capsys.readouterr().err
    assert not out.exists()


def test_a_beam_that_met_nothing_is_drawn_without_its_range(bundled_trace, tmp_path):
    header, rows = trace_fields(bundled_trace)
    rows[70][header.index("d")] = "inf"  # as a run writes it, where the basin is open
    trace = write(tmp_path / "open.csv", csv_text(header, rows))
    readings = dict(trace_plots(trace, BUNDLED))["readings"]
    check_figure(readings)
    ranges = readings.axes[1]
    drawn = np.concatenate([line.get_xydata()[:, 1] for line in ranges.lines
                            if "reading" in line.get_label()])
    assert np.isfinite(drawn).all() and drawn.size == len(rows) - 1


# --- a campaign folder must be one campaign's --------------------------------------------

def from_other(name):
    def edit(folder, other):
        shutil.copy(other / name, folder / name)
    return edit


def without_lines(name, *numbers):
    def edit(folder, other):
        lines = (folder / name).read_text().splitlines(keepends=True)
        (folder / name).write_text("".join(l for i, l in enumerate(lines, 1) if i not in numbers))
    return edit


def lines_swapped(name, first, second):
    def edit(folder, other):
        lines = (folder / name).read_text().splitlines(keepends=True)
        lines[first - 1], lines[second - 1] = lines[second - 1], lines[first - 1]
        (folder / name).write_text("".join(lines))
    return edit


def last_column_cut(name):
    def edit(folder, other):
        lines = (folder / name).read_text().splitlines()
        (folder / name).write_text("".join(l.rsplit(",", 1)[0] + "\n" for l in lines))
    return edit


def made_a_folder(name):
    def edit(folder, other):
        (folder / name).unlink()
        (folder / name).mkdir()
    return edit


# campaign: seeds 1-4 × q = EMPTYING_Q, 35 (runs 1-4, then 5-8); other_campaign: seeds 1-3.
BAD_CAMPAIGNS = [
    pytest.param(from_other("runs.csv"), "runs.csv", 5,
                 "run 4 has seed 1, expected 4 as campaign.txt's seeds have it",
                 id="runs.csv of another campaign"),
    pytest.param(from_other("summary.csv"), "summary.csv", 2,
                 "runs is 3, expected 4, its runs in runs.csv", id="summary.csv of another"),
    pytest.param(from_other("survival.csv"), "survival.csv", 2,
                 "at_risk is 3, expected 4, every run of the group at step 0",
                 id="survival.csv of another"),
    pytest.param(from_other("campaign.txt"), "runs.csv", 5,
                 "run 4 has seed 4, expected 1 as campaign.txt's seeds have it",
                 id="campaign.txt of another"),
    pytest.param(without_lines("runs.csv", 4), "runs.csv", 4, "run 4 in row 3, expected run 3",
                 id="a run missing"),
    pytest.param(lines_swapped("summary.csv", 2, 3), "summary.csv", 2,
                 f"the group of q = 35, expected q = {EMPTYING_Q} as the next group of runs.csv's "
                 "rows", id="groups swapped"),
    pytest.param(without_lines("summary.csv", 3), "summary.csv", None,
                 "ends after 1 of the 2 groups of runs.csv's rows", id="a group missing"),
    pytest.param(without_lines("survival.csv", 3), "survival.csv", 3, "k = 2, expected k = 1",
                 id="a step missing"),
    pytest.param(last_column_cut("runs.csv"), "runs.csv", 1,
                 "the header ends after 34 columns, expected 35 (open_basin missing)",
                 id="runs.csv without open_basin"),
    pytest.param(made_a_folder("runs.csv"), "runs.csv", None,
                 "is a folder, expected the runs.csv of a campaign", id="runs.csv a folder"),
    pytest.param(made_a_folder("campaign.txt"), "campaign.txt", None,
                 "is a folder, expected a campaign's description", id="campaign.txt a folder"),
    pytest.param(lambda folder, other: (folder / "campaign.txt").unlink(), "", None,
                 "holds no campaign.txt: not a campaign folder", id="no campaign.txt"),
    pytest.param(lambda folder, other: write(folder / "campaign.txt", "hello\n"), "campaign.txt",
                 1, "'hello', expected a campaign's description", id="not a description"),
]


@pytest.mark.parametrize("edit, name, line, message", BAD_CAMPAIGNS)
def test_a_folder_that_is_not_one_campaigns_exits_2_naming_the_file(
        edit, name, line, message, campaign, other_campaign, tmp_path, capsys):
    folder = tmp_path / "campaign"
    shutil.copytree(campaign, folder)
    edit(folder, other_campaign)
    out = tmp_path / "figs"
    assert main(["campaign", str(folder), "--out", str(out)]) == 2
    named = folder / name if name else folder
    assert f"{named}{f':{line}' if line else ''}: {message}" in capsys.readouterr().err
    assert not out.exists()


@needs_binary
@pytest.mark.parametrize("description", ["missing", "a folder"])
def test_psse_figures_of_a_folder_that_is_no_campaigns_says_so(description, tmp_path):
    folder = tmp_path / "results"
    folder.mkdir()
    write(folder / "runs.csv", "run\n1\n")
    if description == "a folder":
        (folder / "campaign.txt").mkdir()
        expected = f"{folder / 'campaign.txt'}: is a folder, expected a campaign's description"
    else:
        expected = f"{folder}: holds no campaign.txt: not a campaign folder"
    done = subprocess.run([str(BINARY), "figures", str(folder), "--out", str(tmp_path / "figs")],
                          capture_output=True, text=True)
    assert (done.returncode, expected in done.stderr) == (2, True), done.stderr
    assert not (tmp_path / "figs").exists()


# --- no temporary outlives a stop ----------------------------------------------------------

def small_figure():
    figure = Figure()
    figure.subplots().plot([0, 1], [0, 1])
    return figure


@pytest.mark.parametrize("when", ["while a figure is written", "as its temporary is made"])
def test_a_save_stopped_leaves_no_temporary(when, tmp_path, monkeypatch):
    if when == "while a figure is written":
        def savefig(figure, out, **options):
            out.write(b"half a figure")
            raise Stopped(signal.SIGTERM)
        monkeypatch.setattr(Figure, "savefig", savefig)
    else:
        make = tempfile.mkstemp

        def mkstemp(**options):
            handle, _ = make(**options)  # made, but the saver never learns its name
            os.close(handle)
            raise Stopped(signal.SIGTERM)
        monkeypatch.setattr(saving.tempfile, "mkstemp", mkstemp)
    with pytest.raises(Stopped):
        save_figures([("map", small_figure())], tmp_path, ("png", "svg"))
    assert os.listdir(tmp_path) == []


def test_a_save_removes_the_temporaries_of_a_killed_one(tmp_path):
    ended = subprocess.run([sys.executable, "-c", "import os; print(os.getpid())"],
                           capture_output=True, text=True, check=True)
    stale = [f".map.png.figure-{int(ended.stdout)}-k3j_x9ab.tmp",
             ".state.svg.ab3k9_x1.tmp", ".map_run2.pdf.zz99zz99.tmp"]  # named before the pid
    kept = [f".map.png.figure-{os.getppid()}-abc123.tmp",  # its process still runs
            ".notes.tmp", ".info.txt.psse-tmp", "map.svg.tmp", ".map.png.x.tmp"]
    for name in stale + kept:
        write(tmp_path / name, "")
    save_figures([("map", small_figure())], tmp_path)
    assert sorted(os.listdir(tmp_path)) == sorted([*kept, "map.png"])


@pytest.fixture
def fresh_signals():
    """The stopping signals at their defaults, as in a new process, and as they were after."""
    before = {s: signal.getsignal(s) for s in STOPPING_SIGNALS}
    for s in STOPPING_SIGNALS:
        signal.signal(s, signal.SIG_DFL)
    yield
    for s, handler in before.items():
        signal.signal(s, handler)


@pytest.mark.parametrize("signum", STOPPING_SIGNALS)
def test_a_stopping_signal_is_raised_as_stopped_once(signum, fresh_signals):
    signal.signal(signal.SIGHUP, signal.SIG_IGN)  # as under nohup: left ignored
    catch_stopping_signals()
    assert signal.getsignal(signal.SIGHUP) is signal.SIG_IGN
    if signum == signal.SIGHUP:
        signal.signal(signal.SIGHUP, signal.SIG_DFL)
        catch_stopping_signals()
    with pytest.raises(Stopped) as stopped:
        signal.raise_signal(signum)
    assert stopped.value.signum == signum
    # A second signal ends the process as it would have without the handler.
    assert all(signal.getsignal(s) is signal.SIG_DFL for s in STOPPING_SIGNALS)


def default_stopping_signals():
    for s in STOPPING_SIGNALS:
        signal.signal(s, signal.SIG_DFL)


@pytest.mark.parametrize("signum", STOPPING_SIGNALS)
def test_a_figures_process_stopped_by_a_signal_leaves_no_temporary(signum, two_runs_trace,
                                                                   tmp_path):
    out = tmp_path / "figs"
    process = subprocess.Popen(
        [sys.executable, "-m", "psse.figures", "run", str(two_runs_trace), "--dir", str(BASIN),
         "--out", str(out), "--format", "png,svg,pdf"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
        preexec_fn=default_stopping_signals)  # whatever this process ignores
    try:
        deadline = time.monotonic() + 120
        # 30 files to write: once one is being written, the signal lands mid-save.
        while not (out.is_dir() and any(saving.TEMPORARY.fullmatch(n) for n in os.listdir(out))):
            assert process.poll() is None, process.stderr.read()
            assert time.monotonic() < deadline, "no temporary seen"
            time.sleep(0.002)
        process.send_signal(signum)
        _, err = process.communicate(timeout=120)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    assert process.returncode == -signum, err
    assert "Traceback" not in err
    assert [n for n in os.listdir(out) if n.endswith(".tmp")] == []


# --- no traceback, whatever the input --------------------------------------------------------

def trace_without_x(path):
    header, rows = trace_fields(path)
    at = header.index("x")
    return csv_text(header[:at] + header[at + 1:], [f[:at] + f[at + 1:] for f in rows])


def trace_with_huge_k(path):
    header, rows = trace_fields(path)
    rows[0][header.index("k")] = "9" * 400
    return csv_text(header, rows)


HOSTILE = {
    "empty file": ("run", lambda folder, trace: write(folder / "in.csv", "")),
    "a lone line end": ("run", lambda folder, trace: write(folder / "in.csv", "\n")),
    "binary bytes": ("run", lambda folder, trace: write_bytes(folder / "in.csv",
                                                             bytes(range(256)) * 8)),
    "header only": ("run", lambda folder, trace: write(
        folder / "in.csv", trace.read_text().splitlines()[0] + "\n")),
    "a folder as trace": ("run", lambda folder, trace: folder),
    "huge number": ("run", lambda folder, trace: write(folder / "in.csv",
                                                       trace_with_huge_k(trace))),
    "missing column": ("run", lambda folder, trace: write(folder / "in.csv",
                                                          trace_without_x(trace))),
    "a file as campaign": ("campaign", lambda folder, trace: trace),
    "binary campaign.txt": ("campaign", lambda folder, trace: write_bytes(
        folder / "campaign.txt", bytes(range(256))).parent),
}


@pytest.mark.parametrize("case", HOSTILE)
def test_a_hostile_input_is_one_line_and_exit_2(case, bundled_trace, tmp_path):
    command, make = HOSTILE[case]
    named = make(tmp_path, bundled_trace)
    arguments = ["--dir", str(BASIN)] if command == "run" else []
    done = subprocess.run([sys.executable, "-m", "psse.figures", command, str(named), *arguments,
                           "--out", str(tmp_path / "figs")], capture_output=True, text=True)
    assert done.returncode == 2, done.stderr
    assert "Traceback" not in done.stderr
    assert done.stderr.startswith(f"psse.figures: {named}") and done.stderr.count("\n") == 1
    assert not (tmp_path / "figs").exists()


def test_an_unexpected_failure_is_one_line_and_exit_1(bundled_trace, tmp_path, monkeypatch,
                                                      capsys):
    def fails(*arguments):
        raise RuntimeError("no figure\ntoday")
    monkeypatch.setattr("psse.figures.__main__.run_figures", fails)
    assert main(["run", str(bundled_trace), "--dir", str(BASIN), "--out", str(tmp_path)]) == 1
    assert capsys.readouterr().err == "psse.figures: unexpected failure: RuntimeError: no figure today\n"
