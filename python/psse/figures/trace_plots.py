"""The figures of one run's trace (the CSV of `psse run --trace`)."""

import numpy as np
from matplotlib.collections import LineCollection
from matplotlib.figure import Figure
from matplotlib.patches import Circle, Rectangle

from psse.figures.axes_style import mark_empty, padded_range, shade_startup
from psse.figures.trace_file import read_trace

DEFAULT_EVERY = 25
COMPONENTS = (("x", "Position x", "m"), ("y", "Position y", "m"), ("theta", "Heading θ", "rad"),
              ("v", "Speed v", "m/s"))
BOX_COLOUR = "tab:blue"
MISS_COLOUR = "tab:red"
PARTICLE_COLOUR = "tab:purple"


def trace_plots(trace, configuration, every=DEFAULT_EVERY):
    """The (name, figure) pairs of the trace: every run of it, suffixed _runN when there are several.

    trace is the trace's path, or the frame read_trace gave for it.
    """
    if every < 1:
        raise ValueError(f"every must be at least 1, not {every}")
    if not hasattr(trace, "columns"):
        trace = read_trace(trace)
    runs = sorted(trace.run.unique())
    figures = []
    for run in runs:
        rows = trace[trace.run == run].reset_index(drop=True)
        suffix = f"_run{run:g}" if len(runs) > 1 else ""
        caption = f" (run {run:g})" if len(runs) > 1 else ""
        figures += [
            ("map" + suffix, map_figure(rows, configuration, every, caption)),
            ("state" + suffix, state_figure(rows, caption)),
            ("widths" + suffix, widths_figure(rows, caption)),
            ("readings" + suffix, readings_figure(rows, configuration, caption)),
            ("confidence" + suffix, confidence_figure(rows, caption)),
        ]
    return figures


def map_figure(rows, configuration, every, caption=""):
    figure = Figure(figsize=(9.5, 7), layout="constrained")
    ax = figure.subplots()
    xs, ys = [], []
    walls = np.asarray(configuration["walls"], dtype=float).reshape(-1, 4)
    if len(walls):
        ax.add_collection(LineCollection(walls.reshape(-1, 2, 2), colors="0.15", linewidths=2,
                                         label="walls"))
        xs += [walls[:, 0], walls[:, 2]]
        ys += [walls[:, 1], walls[:, 3]]
    for i, (cx, cy, r) in enumerate(configuration["circles"]):
        ax.add_patch(Circle((cx, cy), r, facecolor="0.8", edgecolor="0.15", lw=1.5,
                            label="obstacles" if i == 0 else None))
        xs.append([cx - r, cx + r])
        ys.append([cy - r, cy + r])

    _draw_boxes(ax, rows, every, xs, ys)
    ax.plot(rows.x, rows.y, color="black", lw=1.2, label="true track")
    ax.plot(rows.x.iloc[:1], rows.y.iloc[:1], "o", color="black", ms=6, label="start")
    xs.append(rows.x)
    ys.append(rows.y)

    waypoints = np.asarray(configuration["waypoints"], dtype=float).reshape(-1, 2)
    if len(waypoints):
        ax.plot(waypoints[:, 0], waypoints[:, 1], "D", color="tab:green", ms=7, mfc="none",
                mew=1.8, label="waypoints")
        for i, (wx, wy) in enumerate(waypoints, start=1):
            ax.annotate(str(i), (wx, wy), xytext=(6, 4), textcoords="offset points",
                        color="tab:green", fontsize=10)
        xs.append(waypoints[:, 0])
        ys.append(waypoints[:, 1])

    empty = rows[rows.status == "empty"]
    if not empty.empty:
        row = empty.iloc[0]
        ax.plot([row.x], [row.y], "X", color=MISS_COLOUR, ms=13, mec="black",
                label=f"estimate empty (k = {row.k:g}, t = {row.t:.2f} s)")

    ax.set_xlim(padded_range(*xs))
    ax.set_ylim(padded_range(*ys))
    ax.set_aspect("equal", adjustable="box")
    ax.set_xlabel("x (m)")
    ax.set_ylabel("y (m)")
    ax.set_title(f"True track and paving boxes (x, y) every {every} steps{caption}")
    ax.legend(loc="upper left", bbox_to_anchor=(1.02, 1.0), borderaxespad=0)
    return figure


def _draw_boxes(ax, rows, every, xs, ys):
    """The paving's boxes every `every` steps, and every box that missed the truth."""
    ok = rows[rows.status == "ok"]
    missed = ok[ok.contains == 0]
    shown = ok[(ok.k % every == 0) & (ok.contains != 0)]
    for boxes, colour, label, width in ((shown, BOX_COLOUR, "paving box", 0.8),
                                        (missed, MISS_COLOUR, "paving box missing the truth", 1.4)):
        for i, b in enumerate(boxes.itertuples()):
            ax.add_patch(Rectangle((b.pav_x_lo, b.pav_y_lo), b.pav_x_hi - b.pav_x_lo,
                                   b.pav_y_hi - b.pav_y_lo, fill=False, edgecolor=colour,
                                   lw=width, label=label if i == 0 else None))
        xs += [boxes.pav_x_lo, boxes.pav_x_hi]
        ys += [boxes.pav_y_lo, boxes.pav_y_hi]


def heading_band(rows, prefix="pav"):
    """The heading bounds of a box (the paving's, or the filter's with prefix "pf") moved by
    whole turns to lie nearest the true heading."""
    lo, hi = rows[f"{prefix}_theta_lo"].to_numpy(), rows[f"{prefix}_theta_hi"].to_numpy()
    turns = np.round(((lo + hi) / 2 - rows.theta.to_numpy()) / (2 * np.pi))
    turns = np.nan_to_num(turns)
    return lo - 2 * np.pi * turns, hi - 2 * np.pi * turns


def _nearest_turn(values, truth):
    """Angles moved by whole turns to lie nearest the true heading."""
    return values - 2 * np.pi * np.nan_to_num(np.round((values - truth) / (2 * np.pi)))


def state_figure(rows, caption=""):
    figure = Figure(figsize=(9, 10), layout="constrained")
    axes = figure.subplots(len(COMPONENTS), 1, sharex=True)
    ok = rows.status == "ok"
    theta = np.unwrap(rows.theta.to_numpy())
    particles = "pf_x" in rows
    for ax, (name, title, unit) in zip(axes, COMPONENTS):
        truth = theta if name == "theta" else rows[name].to_numpy()
        if name == "theta":
            lo, hi = heading_band(rows)
        else:
            lo, hi = rows[f"pav_{name}_lo"].to_numpy(), rows[f"pav_{name}_hi"].to_numpy()
        lo, hi = np.where(ok, lo, np.nan), np.where(ok, hi, np.nan)
        shade_startup(ax, rows)
        ax.fill_between(rows.t, lo, hi, color=BOX_COLOUR, alpha=0.35, lw=0.6,
                        edgecolor=BOX_COLOUR, label="paving box")
        shown = [truth, lo, hi]
        if particles:
            shown += _draw_particle_band(ax, rows, name, truth)
        ax.plot(rows.t, truth, color="black", lw=1, label=f"true {name}")
        mark_empty(ax, rows)
        ax.set_xlim(padded_range(rows.t))
        ax.set_ylim(padded_range(*shown))
        ax.set_ylabel(f"{name} ({unit})")
        ax.set_xlabel("t (s)")
        if particles:
            ax.set_title(f"{title}: truth, the paving's interval and the particle filter's "
                         f"95 % interval{caption}", fontsize=10)
        else:
            ax.set_title(f"{title}: truth and the paving's interval{caption}")
        ax.legend(loc="best", fontsize=8)
    return figure


def _draw_particle_band(ax, rows, name, truth):
    """The particle filter's 95 % interval and its mean; the values drawn."""
    if name == "theta":
        lo, hi = heading_band(rows, "pf")
        mean = _nearest_turn(rows.pf_theta.to_numpy(), truth)
    else:
        lo, hi = rows[f"pf_{name}_lo"].to_numpy(), rows[f"pf_{name}_hi"].to_numpy()
        mean = rows[f"pf_{name}"].to_numpy()
    ax.fill_between(rows.t, lo, hi, color=PARTICLE_COLOUR, alpha=0.25, lw=0.6,
                    edgecolor=PARTICLE_COLOUR, label="particle filter's 95 % box")
    ax.plot(rows.t, mean, color=PARTICLE_COLOUR, lw=1, ls="--", label="particle filter's mean")
    return [lo, hi, mean]


def widths_figure(rows, caption=""):
    figure = Figure(figsize=(9, 5), layout="constrained")
    ax = figure.subplots()
    ok = rows.status == "ok"
    shade_startup(ax, rows)
    widths = []
    for name, title, unit in COMPONENTS:
        width = np.where(ok, rows[f"pav_{name}_hi"] - rows[f"pav_{name}_lo"], np.nan)
        width[width <= 0] = np.nan  # a point interval has no place on a log scale
        ax.plot(rows.t, width, lw=1, label=f"{name} ({unit})")
        widths.append(width)
    mark_empty(ax, rows)
    ax.set_yscale("log")
    ax.set_xlim(padded_range(rows.t))
    ax.set_ylim(padded_range(*widths, log=True, fallback=(1e-3, 1.0)))
    ax.set_xlabel("t (s)")
    ax.set_ylabel("box width (m, rad or m/s)")
    ax.set_title(f"Widths of the paving's box{caption}")
    ax.legend(loc="best", fontsize=8)
    return figure


def readings_figure(rows, configuration, caption=""):
    figure = Figure(figsize=(11, 7.5), layout="constrained")
    window, ranges = figure.subplots(2, 1, sharex=True)
    m, q = configuration["m"], configuration["q"]

    shade_startup(window, rows)
    window.plot(rows.t, rows.outliers, drawstyle="steps-post", color="black", lw=1,
                label="wrong readings in the window")
    window.axhline(q, color="tab:red", lw=1.2,
                   label=f"q = {q}: more wrong readings can empty the estimate")
    mark_empty(window, rows)
    window.set_xlim(padded_range(rows.t))
    window.set_ylim(padded_range(rows.outliers, [q]))
    window.set_xlabel("t (s)")
    window.set_ylabel(f"wrong readings of the last m = {m}")
    window.set_title(f"Wrong readings in the window{caption}")
    window.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize=8)

    finite = np.isfinite(rows.d)
    genuine, wrong = rows[finite & (rows.flag == 1)], rows[finite & (rows.flag == 0)]
    shade_startup(ranges, rows)
    ranges.plot(genuine.t, genuine.d, ".", color="tab:blue", ms=3, label="genuine reading")
    ranges.plot(wrong.t, wrong.d, "x", color="tab:red", ms=3, mew=0.8,
                label="wrong reading (flag 0)")
    mark_empty(ranges, rows)
    ranges.set_xlim(padded_range(rows.t))
    ranges.set_ylim(padded_range(genuine.d, wrong.d))
    ranges.set_xlabel("t (s)")
    ranges.set_ylabel("measured range d (m)")
    ranges.set_title(f"Sonar ranges{caption}")
    ranges.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize=8)
    return figure


def confidence_figure(rows, caption=""):
    figure = Figure(figsize=(9, 4.5), layout="constrained")
    ax = figure.subplots()
    shade_startup(ax, rows)
    ax.plot(rows.t, rows.bk, color="black", lw=1.2, label="bk")
    mark_empty(ax, rows)
    ax.set_xlim(padded_range(rows.t))
    ax.set_ylim(padded_range(rows.bk))
    ax.set_xlabel("t (s)")
    ax.set_ylabel("bk (probability)")
    ax.set_title(f"Observer's confidence bk{caption}")
    ax.legend(loc="best", fontsize=8)
    return figure
