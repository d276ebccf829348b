"""The figures of a campaign folder (runs.csv, summary.csv, survival.csv of `psse campaign`)."""

import math
import os

import numpy as np
from matplotlib.figure import Figure

from psse.figures.axes_style import padded_range
from psse.figures.campaign_folder import (ESTIMATOR_AXES, GROUP, PARTICLE_SETTINGS,
                                          RECOVERY_AXES, SETTINGS, read_campaign)

DT = 0.01  # the simulator's step, s: step k happens at t = k * DT
Z95 = 1.959963984540054  # two-sided 95 % quantile of the normal law
RELIABILITY_BINS = 10

SWEPT = {"m": "m, window length (readings)", "q": "q, wrong readings tolerated per window",
         "p_inlier": "p_inlier, probability that a reading is genuine"}
# The axes along which estimators are compared: what makes estimating harder (or, for the
# particles, easier), drawn against the outlier rate rather than p_inlier.
STRESS = {"p_inlier": "outlier rate, 1 − p_inlier: the share of wrong readings",
          "map_error": "map error (m): how far the true basin departs from the map",
          "m": SWEPT["m"], "q": SWEPT["q"], "particles": "particles N of the filter"}


def campaign_plots(campaign_dir):
    """The (name, figure) pairs of the campaign: survival, reliability, a sweep per varied
    setting among m, q and p_inlier, and the per-run containment; for a campaign that
    compares estimators, also their containment and lost runs against each stress axis it
    varies (estimators_AXIS), or side by side when it varies none (estimators)."""
    runs, summary, survival = read_campaign(campaign_dir)
    compared = "estimator" in summary.columns
    if compared:
        comparison = estimator_figures(summary)
        # The set estimate steered every run alike whatever was scored beside it: the run's
        # own figures are drawn once, from the rows of the first estimator.
        runs, summary, survival = (first_estimators(t, summary) for t in (runs, summary,
                                                                         survival))
    labels = group_labels(summary)
    figures = [("survival", survival_figure(survival, labels)),
               ("reliability", reliability_figure(survival, labels))]
    for setting in SWEPT:
        if summary[setting].nunique() > 1:
            figures.append((f"sweep_{setting}", sweep_figure(setting, runs, summary)))
    figures.append(("containment", containment_figure(runs, labels)))
    if compared:
        figures += comparison
    return figures


def first_estimators(table, summary):
    """The rows of the summary's first estimator, without the estimators' columns."""
    first = summary.iloc[0]
    chosen = np.ones(len(table), dtype=bool)
    for c in ESTIMATOR_AXES:
        chosen &= (table[c] == first[c]).to_numpy()
    return table[chosen].drop(columns=ESTIMATOR_AXES).reset_index(drop=True)


def group_columns(table):
    """The columns that name a group: with the recovery's axes and the estimators' where the
    campaign has them."""
    names = table.columns if hasattr(table, "columns") else table.index  # a frame or a row
    return [*GROUP, *(c for c in [*RECOVERY_AXES, *ESTIMATOR_AXES] if c in names)]


def group_key(row):
    return tuple(row[c] for c in group_columns(row))


def group_labels(summary):
    """A short name per group: the settings that vary across groups (m, q and p_inlier always)."""
    shown = [c for c in [*SETTINGS, *group_columns(summary)[len(GROUP):]]
             if c in SWEPT or summary[c].nunique() > 1]
    several_folders = summary.folder.nunique() > 1
    labels = {}
    for _, row in summary.iterrows():
        text = ", ".join(_setting_text(c, row[c]) for c in shown)
        if several_folders:
            text = f"{os.path.basename(os.path.normpath(row.folder))}: {text}"
        labels[group_key(row)] = text
    return labels


def _groups(table, labels):
    """The table's rows per group, in the summary's order."""
    by_key = {key: rows for key, rows in table.groupby(group_columns(table), sort=False)}
    return [(label, by_key[key]) for key, label in labels.items() if key in by_key]


def survival_figure(survival, labels):
    groups = _groups(survival, labels)
    columns = min(len(groups), 3)
    rows_of_axes = math.ceil(len(groups) / columns)
    figure = Figure(figsize=(max(5.2 * columns, 7.5), 4.6 * rows_of_axes), layout="constrained")
    axes = np.atleast_1d(figure.subplots(rows_of_axes, columns, squeeze=False)).ravel()
    for ax in axes[len(groups):]:
        figure.delaxes(ax)
    figure.suptitle("Probability of not having lost the vehicle: measured, bk and the prediction")
    for ax, (label, rows) in zip(axes, groups):
        t = rows.k.to_numpy() * DT
        predicted, error = rows.kept_predicted.to_numpy(), rows.kept_predicted_error.to_numpy()
        ax.fill_between(t, rows.kept_lower, rows.kept_upper, step="post", color="tab:blue",
                        alpha=0.2, lw=0, label="measured 95 % band")
        ax.step(t, rows.kept_measured, where="post", color="tab:blue", lw=1.5,
                label="measured (Kaplan–Meier)")
        ax.fill_between(t, predicted - Z95 * error, predicted + Z95 * error, color="tab:green",
                        alpha=0.3, lw=0, label="prediction ± 1.96 s.e.")
        ax.plot(t, predicted, color="tab:green", lw=1.2, label="calibrated prediction")
        ax.plot(t, rows.bk, color="tab:orange", lw=1.2, ls="--", label="bk (observer)")
        ax.set_xlim(padded_range(t))
        ax.set_ylim(padded_range(rows.kept_lower, rows.kept_upper, rows.kept_measured, rows.bk,
                                 predicted - Z95 * error, predicted + Z95 * error))
        ax.set_xlabel("t (s)")
        ax.set_ylabel("P(vehicle not lost by t)")
        ax.set_title(f"{label} ({rows.at_risk.iloc[0]:g} runs)", fontsize=10)
        ax.legend(loc="lower left", fontsize=8)
    return figure


def binned(x, y, lower, upper, bins=RELIABILITY_BINS):
    """Means of x, y and of y's band over the steps whose x falls in each of `bins` equal bins
    spanning x's range; empty bins are left out."""
    x, y, lower, upper = (np.asarray(a, dtype=float) for a in (x, y, lower, upper))
    edges = np.linspace(x.min(), x.max(), bins + 1)
    index = np.clip(np.digitize(x, edges) - 1, 0, bins - 1)
    out = [[], [], [], []]
    for b in range(bins):
        chosen = index == b
        if chosen.any():
            for column, values in zip(out, (x, y, lower, upper)):
                column.append(values[chosen].mean())
    return tuple(np.array(c) for c in out)


def reliability_figure(survival, labels):
    figure = Figure(figsize=(7.5, 6.5), layout="constrained")
    ax = figure.subplots()
    values = []
    for colour, (label, rows) in enumerate(_groups(survival, labels)):
        for column, marker, name in (("kept_predicted", "o", "prediction"), ("bk", "^", "bk")):
            x, y, lo, hi = binned(rows[column], rows.kept_measured, rows.kept_lower,
                                  rows.kept_upper)
            ax.errorbar(x, y, yerr=error_lengths(y, lo, hi), fmt=marker, color=f"C{colour % 10}",
                        mfc="white" if name == "bk" else None, ms=6, capsize=2, lw=0.8,
                        label=f"{name}, {label}")
            values += [x, lo, hi]
    lo, hi = padded_range(*values)
    ax.plot([lo, hi], [lo, hi], color="0.4", lw=1, ls=":", label="perfect calibration")
    ax.set_xlim(lo, hi)
    ax.set_ylim(lo, hi)
    ax.set_aspect("equal", adjustable="box")
    ax.set_xlabel("predicted P(not lost by step k): calibrated or bk, binned over the steps")
    ax.set_ylabel("measured P(not lost by step k) (Kaplan–Meier)")
    ax.set_title("Reliability: predicted against measured")
    ax.legend(loc="upper left", fontsize=8)
    return figure


def error_lengths(value, lower, upper):
    """Error-bar lengths below and above each value; a bound written a rounding error on the
    wrong side of its value (a Wilson bound of 3e-17 around 0 successes) gives a bar of 0."""
    value, lower, upper = (np.asarray(a, dtype=float) for a in (value, lower, upper))
    return [np.clip(value - lower, 0, None), np.clip(upper - value, 0, None)]


def mean_interval(values):
    """Mean and its 95 % interval (normal approximation) of the finite values."""
    values = np.asarray(values, dtype=float)
    values = values[np.isfinite(values)]
    if values.size == 0:
        return math.nan, math.nan, math.nan
    mean = values.mean()
    half = Z95 * values.std(ddof=1) / math.sqrt(values.size) if values.size > 1 else 0.0
    return mean, mean - half, mean + half


def sweep_figure(setting, runs, summary):
    """Success rate and mean box width against one setting, a line per combination of the
    other settings."""
    figure = Figure(figsize=(12, 5), layout="constrained")
    success, width = figure.subplots(1, 2)
    others = [c for c in group_columns(summary) if c != setting and summary[c].nunique() > 1]
    lines = _grouped(summary, others) if others else [((), summary)]
    xs, success_values, width_values = [], [], []
    for colour, (key, rows) in enumerate(lines):
        key = key if isinstance(key, tuple) else (key,)
        name = ", ".join(_setting_text(c, v) for c, v in zip(others, key)) or "all runs"
        rows = rows.sort_values(setting)
        x = rows[setting].to_numpy()
        rate = rows.reached_every_waypoint.to_numpy()
        success.errorbar(x, rate, yerr=error_lengths(rate, rows.reached_lo, rows.reached_hi),
                         fmt="o-", color=f"C{colour % 10}", capsize=3, label=name)
        success_values += [rows.reached_lo, rows.reached_hi]
        for axis, style in (("x", "o-"), ("y", "s--")):
            stats = np.array([mean_interval(runs.loc[_members(runs, row), f"mean_width_{axis}"])
                              for _, row in rows.iterrows()])
            known = np.isfinite(stats[:, 0])  # a group with no tracking step has no width
            width.errorbar(x[known], stats[known, 0], yerr=error_lengths(*stats[known].T),
                           fmt=style, color=f"C{colour % 10}", capsize=3,
                           label=f"{axis}, {name}")
            width_values += [stats[:, 1], stats[:, 2]]
        xs.append(x)
    for ax in (success, width):
        ax.set_xlim(padded_range(*xs))
        ax.set_xlabel(SWEPT[setting])
        ax.legend(loc="best", fontsize=8)
    success.set_ylim(padded_range(*success_values))
    success.set_ylabel("fraction of runs reaching every waypoint")
    success.set_title(f"Success against {setting} (95 % Wilson interval)")
    width.set_ylim(padded_range(*width_values))
    width.set_ylabel("mean paving-box width over tracking steps (m)")
    width.set_title(f"Box width against {setting} (mean, 95 % interval over runs)")
    return figure


def _grouped(table, columns):
    """The table's rows by the values of the columns, in the order they come; one column is
    grouped by its name, as pandas wants it."""
    return table.groupby(columns[0] if len(columns) == 1 else columns, sort=False)


def _members(runs, group_row):
    chosen = np.ones(len(runs), dtype=bool)
    for c in group_columns(runs):
        chosen &= (runs[c] == group_row[c]).to_numpy()
    return chosen


def _setting_text(column, value):
    if column == "folder":
        return os.path.basename(os.path.normpath(value))
    if column == "recovery":
        return f"recovery {value}"
    if column == "estimator":
        return value
    return f"{column} = {value:g}"


def containment_figure(runs, labels):
    figure = Figure(figsize=(8, 5), layout="constrained")
    ax = figure.subplots()
    xs = []
    for label, rows in _groups(runs, labels):
        rows = rows[rows.estimating_steps > 0]
        share = np.sort((rows.steps_holding_truth / rows.estimating_steps).to_numpy())
        if share.size == 0:
            continue
        fraction = np.arange(1, share.size + 1) / share.size
        ax.step(np.r_[share[0], share], np.r_[0.0, fraction], where="post", lw=1.5,
                label=f"{label} ({share.size} runs)")
        xs.append(share)
    ax.set_xlim(padded_range(*xs))
    ax.set_ylim(padded_range([0.0, 1.0]))
    ax.set_xlabel("containment: steps whose box holds the truth / estimating steps")
    ax.set_ylabel("fraction of runs at or below")
    ax.set_title("Per-run containment (empirical distribution)")
    ax.legend(loc="upper left", fontsize=8)
    return figure


# --- estimators compared ---------------------------------------------------------------------

# How the figures' titles name each stress axis.
STRESS_NAMES = {"p_inlier": "the outlier rate", "map_error": "the map error", "m": "m", "q": "q",
                "particles": "the particle count"}
MARKERS = ("o", "s", "^", "D", "v", "P")  # lines that overlap stay told apart


def estimator_figures(summary):
    """(name, figure) pairs: one per stress axis the grid varies, or one with each group side by
    side when it varies none."""
    particles = summary[summary.estimator == "particles"]
    # The set estimator's rows hold 0 for the filter's settings: what varies, varies among the
    # filter's own.
    filter_varies = [c for c in ["particles", *PARTICLE_SETTINGS] if particles[c].nunique() > 1]
    varied = [axis for axis in STRESS
              if (axis in filter_varies if axis == "particles" else summary[axis].nunique() > 1)]
    if not varied:
        return [("estimators", estimators_side_by_side(summary, filter_varies))]
    return [(f"estimators_{axis}", estimators_figure(summary, axis, filter_varies))
            for axis in varied]


def estimator_label(row, filter_varies):
    """The estimator of a summary row, with the filter's settings that vary among its rows."""
    if row.estimator == "set":
        return "set estimator"
    shown = [f"N = {row.particles:g}" if c == "particles" else f"{c} = {row[c]:g}"
             for c in filter_varies]
    return ", ".join(["particle filter", *shown])


def _line_label(row, others, filter_varies):
    """A line's name: its estimator, then the other settings it holds."""
    rest = [_setting_text(c, row[c]) for c in others if c not in ESTIMATOR_AXES]
    return "; ".join([estimator_label(row, filter_varies), *rest])


def _stress_x(axis, values):
    values = np.asarray(values, dtype=float)
    return 1 - values if axis == "p_inlier" else values


def _estimator_axes(figure, title):
    containment, lost = figure.subplots(1, 2)
    containment.set_ylabel("share of tracking steps whose box held the whole state")
    containment.set_title(f"Containment {title}")
    lost.set_ylabel("share of runs lost silently (95 % Wilson interval)")
    lost.set_title(f"Runs lost {title}")
    return containment, lost


def estimators_figure(summary, axis, filter_varies):
    """Containment and the share of runs lost against one stress axis, a line per estimator
    (and per combination of the other settings that vary). Against the particle count the set
    estimator, which has none, is a level line."""
    figure = Figure(figsize=(12, 5), layout="constrained")
    containment, lost = _estimator_axes(figure, f"against {STRESS_NAMES[axis]}")
    others = [c for c in group_columns(summary) if c != axis and summary[c].nunique() > 1]
    if "estimator" not in others:
        others.append("estimator")  # named on every line, compared or not
    shown = [c for c in filter_varies if c != axis]
    xs, shares, contained = [], [], []
    for n, (_, rows) in enumerate(_grouped(summary, others)):
        rows = rows.sort_values(axis)
        name = _line_label(rows.iloc[0], others, shown)
        style = dict(color=f"C{n % 10}", label=name)
        if axis == "particles" and rows.estimator.iloc[0] == "set":
            row = rows.iloc[0]
            containment.axhline(row.contains, ls=":", lw=1.5, **style)
            lost.axhline(row.lost_silently, ls=":", lw=1.5, **style)
            contained.append([row.contains])
            shares.append([row.lost_silently])
            continue
        x = _stress_x(axis, rows[axis])
        marker = MARKERS[n % len(MARKERS)]
        containment.plot(x, rows.contains, f"{marker}-", ms=7 - n % 3, **style)
        share = rows.lost_silently.to_numpy()
        lost.errorbar(x, share, yerr=error_lengths(share, rows.lost_silently_lo,
                                                   rows.lost_silently_hi),
                      fmt=f"{marker}-", ms=7 - n % 3, capsize=3, **style)
        xs.append(x)
        contained.append(rows.contains)
        shares += [rows.lost_silently_lo, rows.lost_silently_hi]
    every_x = np.concatenate(xs)
    log = axis == "particles" and every_x.max() >= 10 * every_x.min()
    for ax in (containment, lost):
        if log:
            ax.set_xscale("log")
        ax.set_xlim(padded_range(*xs, log=log))
        ax.set_xlabel(STRESS[axis])
        ax.legend(loc="best", fontsize=8)
    containment.set_ylim(padded_range(*contained))
    lost.set_ylim(padded_range(*shares))
    return figure


def estimators_side_by_side(summary, filter_varies):
    """Containment and the share of runs lost of every group, one place each, coloured by
    estimator: for a grid that varies no stress axis."""
    figure = Figure(figsize=(12, 5), layout="constrained")
    containment, lost = _estimator_axes(figure, "by estimator")
    others = [c for c in group_columns(summary) if summary[c].nunique() > 1]
    names = [_line_label(row, others, filter_varies) for _, row in summary.iterrows()]
    kinds = list(dict.fromkeys(summary.estimator))
    x = np.arange(len(summary), dtype=float)
    for colour, kind in enumerate(kinds):
        chosen = (summary.estimator == kind).to_numpy()
        rows = summary[chosen]
        style = dict(color=f"C{colour}", fmt="o", capsize=4,
                     label="set estimator" if kind == "set" else "particle filter")
        containment.errorbar(x[chosen], rows.contains, **style)
        share = rows.lost_silently.to_numpy()
        lost.errorbar(x[chosen], share, yerr=error_lengths(share, rows.lost_silently_lo,
                                                           rows.lost_silently_hi), **style)
    for ax in (containment, lost):
        ax.set_xticks(x, names, rotation=15 if len(x) > 2 else 0, ha="right" if len(x) > 2
                      else "center", fontsize=8)
        ax.set_xlim(x[0] - 0.5, x[-1] + 0.5)
        ax.set_xlabel("group of runs")
        ax.legend(loc="best", fontsize=8)
    containment.set_ylim(padded_range(summary.contains))
    lost.set_ylim(padded_range(summary.lost_silently_lo, summary.lost_silently_hi))
    return figure
