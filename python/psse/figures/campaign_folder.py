"""A campaign folder (`psse campaign --out`), read and checked to be one campaign as psse writes
it: campaign.txt names the grid, and runs.csv, summary.csv and survival.csv must be that grid's
and agree with one another, so that no figure mixes two campaigns."""

import os
import re

import numpy as np

from psse.figures.tables import (FigureInputError, Faults, Table, check_real, check_text,
                                 check_whole, check_words, read_file)

DESCRIPTION = "campaign.txt"
DESCRIPTION_HEADER = "psse campaign 1"

SETTINGS = ["m", "q", "budget_startup", "budget_tracking", "p2", "p3", "p4", "p_inlier"]
WHOLE_SETTINGS = ("m", "q", "budget_startup", "budget_tracking")
GROUP = ["folder", *SETTINGS]

RUNS_COLUMNS = ["run", "folder", "seed", *SETTINGS, "steps", "startup_steps",
                "waypoints_reached", "waypoints", "ended", "first_empty_k", "first_miss_k",
                "first_overflow_k", "estimating_steps", "steps_holding_truth", "wrong_readings",
                "wrong_fraction", *[f"{s}_width_{c}" for c in ("x", "y", "theta", "v")
                                    for s in ("mean", "max")],
                "bk", "alpha_bk", "boxes", "open_basin"]
SUMMARY_COLUMNS = [*GROUP, "runs", "reached_every_waypoint", "reached_lo", "reached_hi",
                   "went_empty", "containment", "containment_min", "containment_p5",
                   "containment_median", "last_step", "kept_measured", "bk_at_last", "p_outlier",
                   "kept_predicted", "kept_predicted_error", "without_overflow",
                   "without_overflow_lo", "without_overflow_hi", "open_basin_runs"]
SURVIVAL_COLUMNS = [*GROUP, "k", "at_risk", "kept_measured", "kept_lower", "kept_upper", "bk",
                    "kept_predicted", "kept_predicted_error"]
# A campaign whose campaign.txt names a recovery rule, a range tolerance or a map error has their
# columns after p_inlier in each file, and what the recovery did at the end of runs.csv and
# summary.csv.
RECOVERY_AXES = ["recovery", "range_tolerance", "map_error"]
RECOVERY_RULES = ("none", "hold-relocalise", "escalate")
RUNS_RECOVERY = ["recoveries", "steps_held", "relocalisations", "steps_after_recovery",
                 "contains_after_recovery", "reached_truly"]
SUMMARY_RECOVERY = ["runs_lost", "runs_lost_lo", "runs_lost_hi", "recoveries", "steps_held",
                    "relocalisations", "steps_after_recovery", "contains_after_recovery",
                    "contains_after_recovery_lo", "contains_after_recovery_hi",
                    "truly_reached_every_waypoint", "truly_reached_lo", "truly_reached_hi"]
ENDINGS = ("finished", "empty", "step limit")
# A campaign that compares estimators (campaign.txt names them, and always the recovery's axes
# then) has the estimator and its settings after map_error in each file, and its scores at the
# end of runs.csv and summary.csv. A row of the set estimator has 0 for the filter's settings.
ESTIMATOR_AXES = ["estimator", "particles", "noise_xy", "noise_theta", "noise_v", "range_floor"]
ESTIMATORS = ("set", "particles")
PARTICLE_SETTINGS = ESTIMATOR_AXES[2:]
END_STATES = ("holding", "lost", "empty")
_PHASE = [*(f"width_{c}" for c in ("x", "y", "theta", "v")), "error_xy", "error_theta", "error_v"]
RUNS_ESTIMATOR = ["tracking_steps", "holding_x", "holding_y", "holding_theta", "holding_v",
                  "holding", "longest_miss", "lost_k", "end_state", "reinitialisations",
                  "startup_estimated", *(f"startup_{f}" for f in _PHASE),
                  "tracking_estimated", *(f"tracking_{f}" for f in _PHASE), "estimator_seconds"]
RUNS_ESTIMATOR_WHOLE = ("tracking_steps", "holding_x", "holding_y", "holding_theta", "holding_v",
                        "holding", "longest_miss", "reinitialisations", "startup_estimated",
                        "tracking_estimated")
SUMMARY_ESTIMATOR = ["contains_x", "contains_y", "contains_theta", "contains_v", "contains",
                     "longest_miss_median", "longest_miss_max", "ended_empty", "ended_lost",
                     "ended_holding", "lost_silently", "lost_silently_lo", "lost_silently_hi",
                     "reinitialisations",
                     *(f"{phase}_{f}_{s}" for phase in ("startup", "tracking") for f in _PHASE
                       for s in ("mean", "median", "p90")), "seconds_per_step"]
# Blank where no step or no run had one.
SUMMARY_ESTIMATOR_OPTIONAL = [c for c in SUMMARY_ESTIMATOR
                              if c.startswith(("contains", "startup_", "tracking_"))
                              or c == "seconds_per_step"]
TEXT_COLUMNS = ("folder", "recovery", "estimator")

# Every figure of the same runs reads the same doubles: a figure computed from them twice agrees
# to the last bits, so this only forgives a writer that rounds the last digit.
AGREE = 1e-12


def _with_axes(columns, estimators=False):
    at = columns.index("p_inlier") + 1
    return [*columns[:at], *RECOVERY_AXES, *(ESTIMATOR_AXES if estimators else []),
            *columns[at:]]


class Grid:
    """The grid campaign.txt describes: folders × every combination of the set values ×
    recovery rules × range tolerances × map errors × p_inlier values × estimators × seeds, the
    seed varying fastest and the first set name slowest. recovery: the recovery's axes, by
    name, when campaign.txt names them (None otherwise); estimators: a dict per estimator of
    its ESTIMATOR_AXES values, when campaign.txt names them (None otherwise)."""

    def __init__(self, folders, axes, p_inliers, seeds, shard, recovery=None, estimators=None):
        self.folders, self.axes, self.p_inliers = folders, axes, p_inliers
        self.seeds, self.shard = np.asarray(seeds, dtype=np.int64), shard
        self.recovery, self.estimators = recovery, estimators
        self.size = len(folders) * len(p_inliers) * len(seeds) * len(estimators or [None])
        for _, values in [*axes, *(recovery or {}).items()]:
            self.size *= len(values)

    def columns(self, name):
        """The header of runs.csv, summary.csv or survival.csv ("runs", ...) of this campaign."""
        plain = {"runs": RUNS_COLUMNS, "summary": SUMMARY_COLUMNS,
                 "survival": SURVIVAL_COLUMNS}[name]
        if self.recovery is None:
            return plain
        tail = {"runs": RUNS_RECOVERY, "summary": SUMMARY_RECOVERY, "survival": []}[name]
        if self.estimators is not None:
            tail = [*tail, *{"runs": RUNS_ESTIMATOR, "summary": SUMMARY_ESTIMATOR,
                             "survival": []}[name]]
        return [*_with_axes(plain, self.estimators is not None), *tail]

    def group(self):
        """The columns that name a group."""
        if self.recovery is None:
            return GROUP
        return _with_axes(GROUP, self.estimators is not None)

    def point(self, index):
        """The folder's place, each set value, p_inlier, estimator and seed of the runs at index
        (0-based)."""
        seed = self.seeds[index % len(self.seeds)]
        rest = index // len(self.seeds)
        group = rest
        values = {}
        if self.estimators is not None:
            chosen = rest % len(self.estimators)
            for name in ESTIMATOR_AXES:
                axis = [e[name] for e in self.estimators]
                values[name] = np.asarray(axis, dtype=object if name == "estimator" else float)[
                    chosen]
            rest = rest // len(self.estimators)
        p_inlier = np.asarray(self.p_inliers)[rest % len(self.p_inliers)]
        rest = rest // len(self.p_inliers)
        for name in reversed(RECOVERY_AXES if self.recovery is not None else []):
            axis = self.recovery[name]
            values[name] = np.asarray(axis, dtype=object if name == "recovery" else float)[
                rest % len(axis)]
            rest = rest // len(axis)
        for name, axis in reversed(self.axes):
            values[name] = np.asarray(axis)[rest % len(axis)]
            rest = rest // len(axis)
        return {"folder": rest, "seed": seed, "p_inlier": p_inlier, "group": group, **values}


def read_campaign(campaign_dir):
    """runs.csv, summary.csv and survival.csv of the campaign folder as frames, once they are one
    campaign's; FigureInputError naming the file, and the line, of the first disagreement."""
    folder = os.fspath(campaign_dir)
    if not os.path.exists(folder):
        raise FigureInputError(f"{folder}: no such campaign folder")
    if not os.path.isdir(folder):
        raise FigureInputError(f"{folder}: not a folder, expected a campaign folder")
    grid = read_grid(os.path.join(folder, DESCRIPTION))
    tables = {}
    for name in ("runs", "summary", "survival"):
        columns = grid.columns(name)
        path = os.path.join(folder, f"{name}.csv")
        if not os.path.lexists(path):
            raise FigureInputError(f"{path}: no such file: the campaign has not finished "
                                   f"(psse campaign writes {name}.csv at its end)")
        what = f"the {name}.csv of a campaign (README, Campaigns)"
        text = (*TEXT_COLUMNS, "ended", "end_state") if name == "runs" else TEXT_COLUMNS
        tables[name] = Table(path, columns, text=text, what=what)
    group_of_run = check_runs(tables["runs"], grid)
    summary = check_summary(tables["summary"], tables["runs"], group_of_run, grid)
    check_survival(tables["survival"], summary, grid)
    return tables["runs"].frame, tables["summary"].frame, tables["survival"].frame


# --- campaign.txt ----------------------------------------------------------------------------

def read_grid(path):
    """The grid of a campaign.txt."""
    folder = os.path.dirname(path)
    if not os.path.lexists(path):
        raise FigureInputError(f"{folder}: holds no {DESCRIPTION}: not a campaign folder")
    data = read_file(path, "a campaign's description")
    what = f"a campaign's description, starting {DESCRIPTION_HEADER!r}"
    check_text(path, data, what)
    lines = data.decode("utf-8").split("\n")
    if lines[0] != DESCRIPTION_HEADER:
        raise FigureInputError(f"{path}:1: {lines[0][:60]!r}, expected {what}")
    folders, axes, p_inliers, seeds, shard, recovery = [], [], None, None, (1, 1), {}
    estimators = None
    for number, line in enumerate(lines[1:], start=2):
        key, _, rest = line.partition(" ")
        try:
            if key == "folder":
                folders.append(rest)
            elif key == "set":
                name, equals, values = rest.partition(" = ")
                if name not in SETTINGS[:-1] or not equals:
                    raise ValueError(f"'set NAME = VALUES' with a NAME of "
                                     f"{', '.join(SETTINGS[:-1])}")
                axes.append((name, _numbers(values)))
            elif key == "p_inlier":
                p_inliers = _numbers(rest)
            elif key == "recovery":
                recovery[key] = rest.split(" ")
                if not all(r in RECOVERY_RULES for r in recovery[key]):
                    raise ValueError(f"'recovery RULES' of {', '.join(RECOVERY_RULES)}")
            elif key in ("range_tolerance", "map_error"):
                recovery[key] = _numbers(rest)
            elif key == "estimators":
                estimators = [_estimator(word) for word in rest.split(" ")]
            elif key == "seeds":
                seeds = _seeds(rest)
            elif key == "shard":
                index, slash, count = rest.partition("/")
                shard = (int(index), int(count))
                if not slash or not 1 <= shard[0] <= shard[1]:
                    raise ValueError("'shard I/N' with 1 <= I <= N")
        except ValueError as e:
            raise FigureInputError(f"{path}:{number}: {line[:60]!r}, expected {e}") from None
    for found, name in ((folders, "folder"), (p_inliers, "p_inlier"), (seeds, "seeds")):
        if not found:
            raise FigureInputError(f"{path}: names no {name}, expected a line '{name} …'")
    if (recovery or estimators) and sorted(recovery) != sorted(RECOVERY_AXES):
        named = ", ".join([*recovery, *(["estimators"] if estimators else [])])
        raise FigureInputError(f"{path}: names {named} but not all of "
                               f"{', '.join(RECOVERY_AXES)}")
    return Grid(folders, axes, p_inliers, seeds, shard, recovery or None, estimators)


def _estimator(word):
    """An estimator as campaign.txt names it: "set", or
    "particles:N:noise_xy=V:noise_theta=V:noise_v=V:range_floor=V"."""
    expected = ("'estimators' followed by set or particles:N:noise_xy=V:noise_theta=V:"
                "noise_v=V:range_floor=V")
    if word == "set":
        return {"estimator": "set", "particles": 0.0, **dict.fromkeys(PARTICLE_SETTINGS, 0.0)}
    parts = word.split(":")
    if len(parts) != 2 + len(PARTICLE_SETTINGS) or parts[0] != "particles" or \
            not parts[1].isdigit():
        raise ValueError(expected)
    found = {"estimator": "particles", "particles": float(parts[1])}
    for name, part in zip(PARTICLE_SETTINGS, parts[2:]):
        given, equals, value = part.partition("=")
        if given != name or not equals:
            raise ValueError(expected)
        found[name] = _numbers(value)[0]
    return found


def _numbers(text):
    values = [float(v) for v in text.split(" ")]
    if not values or not all(np.isfinite(values)):
        raise ValueError("finite numbers separated by spaces")
    return values


def _seeds(text):
    seeds = []
    for part in text.split(","):
        match = re.fullmatch(r"(\d+)(?:-(\d+))?", part)
        if not match:
            raise ValueError("seeds as ranges such as 1-1000 or 1-3,7")
        first, last = int(match[1]), int(match[2] or match[1])
        if last < first or last - first + len(seeds) >= 10**7:
            raise ValueError("seeds as ranges such as 1-1000 or 1-3,7")
        seeds.extend(range(first, last + 1))
    return seeds


# --- runs.csv --------------------------------------------------------------------------------

def check_runs(table, grid):
    """The rows of runs.csv are the grid's runs (all of them, or the shard's) in grid order, each
    with its grid point's folder, seed and settings; the group (0-based) of each row."""
    faults, frame = Faults(table), table.frame
    check_whole(faults, table, "run", low=1)
    faults.raise_first()
    run = frame.run.to_numpy(dtype=float)
    index, count = grid.shard[0] - 1, grid.shard[1]
    held = (grid.size - index + count - 1) // count if grid.size > index else 0
    shard = f" (shard {index + 1}/{count})" if count > 1 else ""
    # The n-th row of a shard holds the grid's run index + 1 + n * count.
    expected = index + 1 + np.arange(len(run), dtype=float) * count
    faults.add(run != expected,
               lambda i: f"run {table.field(i, 'run')} in row {i + 1}, expected run "
                         f"{expected[i]:.0f}: the rows are the campaign's runs in grid "
                         f"order{shard}")
    faults.add(np.arange(len(run)) == held,
               lambda i: f"run {table.field(i, 'run')} is past the grid of campaign.txt, which "
                         f"has {grid.size} runs{shard}")
    # Rows past the grid are refused above: their points are the last run's, never said.
    point = grid.point(np.clip(run - 1, 0, max(grid.size - 1, 0)).astype(np.int64))
    names = np.asarray(grid.folders, dtype=object)[point["folder"]]
    faults.add(frame.folder.to_numpy(dtype=object) != names,
               lambda i: f"run {table.field(i, 'run')} is of folder "
                         f"{frame.folder.iloc[i]!r}, expected {names[i]!r} as campaign.txt's "
                         "grid has it")
    check_whole(faults, table, "seed", low=0)
    faults.add(frame.seed.to_numpy() != point["seed"],
               lambda i: f"run {table.field(i, 'run')} has seed {table.field(i, 'seed')}, "
                         f"expected {point['seed'][i]} as campaign.txt's seeds have it")
    for name in SETTINGS:
        if name in WHOLE_SETTINGS:
            check_whole(faults, table, name, low=0)
        else:
            check_real(faults, table, name)
        if name in point:
            faults.add(frame[name].to_numpy() != point[name],
                       lambda i, name=name: f"run {table.field(i, 'run')} has {name} = "
                                            f"{table.field(i, name)}, expected {point[name][i]:g}"
                                            " as campaign.txt's grid has it")
        else:
            # Not varied: the folder's own value, the same in each of its runs.
            first = frame.groupby(point["folder"])[name].transform("first").to_numpy()
            faults.add(frame[name].to_numpy() != first,
                       lambda i, name=name: f"run {table.field(i, 'run')} has {name} = "
                                            f"{table.field(i, name)}, expected {first[i]:g} as "
                                            "the other runs of its folder (campaign.txt does "
                                            f"not vary {name})")
    if grid.recovery is not None:
        _check_recovery_runs(faults, table, point)
    if grid.estimators is not None:
        _check_estimator_runs(faults, table, point)
    for column in ("steps", "startup_steps", "waypoints_reached", "waypoints",
                   "estimating_steps", "steps_holding_truth", "wrong_readings", "boxes"):
        check_whole(faults, table, column, low=0)
    check_words(faults, table, "ended", ENDINGS)
    # A run that ended empty has a step whose estimate went empty; one that did not may have
    # had one in its start-up phase.
    check_whole(faults, table, "first_empty_k", low=1, optional=(frame.ended != "empty"))
    for column in ("first_miss_k", "first_overflow_k"):
        check_whole(faults, table, column, low=1, optional=True)
    check_real(faults, table, "wrong_fraction")
    for column in RUNS_COLUMNS[RUNS_COLUMNS.index("mean_width_x"):RUNS_COLUMNS.index("bk")]:
        check_real(faults, table, column, optional=True)  # none without a tracking estimate
    check_real(faults, table, "bk")
    check_real(faults, table, "alpha_bk")
    check_whole(faults, table, "open_basin", values=(0, 1))
    faults.raise_first()
    if len(run) < held:
        raise FigureInputError(f"{table.path}: ends after {len(run)} of the {held} runs of the "
                               f"grid of campaign.txt{shard}, expected a row for each")
    return point["group"]


def _check_recovery_runs(faults, table, point):
    """The recovery's axes are the grid point's, and its counts whole numbers."""
    frame = table.frame
    check_words(faults, table, "recovery", RECOVERY_RULES)
    for name in RECOVERY_AXES:
        if name != "recovery":
            check_real(faults, table, name)
        faults.add(frame[name].to_numpy() != point[name],
                   lambda i, name=name: f"run {table.field(i, 'run')} has {name} = "
                                        f"{table.field(i, name)}, expected {point[name][i]} as "
                                        "campaign.txt's grid has it")
    for column in ("recoveries", "steps_held", "relocalisations", "steps_after_recovery",
                   "reached_truly"):
        check_whole(faults, table, column, low=0)
    check_real(faults, table, "contains_after_recovery", blank=frame.steps_after_recovery == 0)


def _check_estimator_runs(faults, table, point):
    """The estimator and its settings are the grid point's, and its scores as psse writes them."""
    frame = table.frame
    check_words(faults, table, "estimator", ESTIMATORS)
    check_whole(faults, table, "particles", low=0)
    for name in ESTIMATOR_AXES:
        if name not in ("estimator", "particles"):
            check_real(faults, table, name)
        faults.add(frame[name].to_numpy() != point[name],
                   lambda i, name=name: f"run {table.field(i, 'run')} has {name} = "
                                        f"{table.field(i, name)}, expected "
                                        f"{_value_text(point[name][i])} as campaign.txt's "
                                        "estimators have it")
    for column in RUNS_ESTIMATOR_WHOLE:
        check_whole(faults, table, column, low=0)
    check_whole(faults, table, "lost_k", low=1, optional=True)
    check_words(faults, table, "end_state", END_STATES)
    for phase in ("startup", "tracking"):
        for figure in _PHASE:
            check_real(faults, table, f"{phase}_{figure}", optional=True)  # none without a box
    check_real(faults, table, "estimator_seconds")


def _value_text(value):
    return value if isinstance(value, str) else f"{value:g}"


# --- summary.csv and survival.csv ----------------------------------------------------------

def _check_groups(faults, table, expected, what, group=GROUP):
    """Each row's folder and settings are those of its expected group: expected holds the group
    columns of each row, as far as it goes."""
    n = min(len(table.frame), len(expected))
    wrong = np.zeros(len(table.frame), dtype=bool)
    for column in group:
        wrong[:n] |= table.frame[column].to_numpy()[:n] != expected[column].to_numpy()[:n]
    faults.add(wrong, lambda i: _group_fault(table.frame.iloc[i], expected.iloc[i], what, group))


def _group_fault(found, expected, what, group):
    """The settings in which a row's group differs from the expected one."""
    differ = [c for c in group if found[c] != expected[c]]

    def said(row):
        return ", ".join(f"{c} {row[c]!r}" if c in TEXT_COLUMNS else f"{c} = {row[c]:g}"
                         for c in differ)
    return f"the group of {said(found)}, expected {said(expected)} {what}"


SUMMARY_WHOLE = ("runs", "last_step", "open_basin_runs", "recoveries", "steps_held",
                 "relocalisations", "steps_after_recovery", *WHOLE_SETTINGS, "particles",
                 "longest_miss_max", "ended_empty", "ended_lost", "ended_holding",
                 "reinitialisations")


def check_summary(table, runs, group_of_run, grid):
    """A row per group of runs.csv, in its order, with the group's folder, settings and number
    of runs, and the figures that count runs as runs.csv's rows give them; the groups."""
    faults, frame, rows = Faults(table), table.frame, runs.frame
    group = grid.group()
    for column in grid.columns("summary")[1:]:
        if column == "recovery":
            check_words(faults, table, column, RECOVERY_RULES)
        elif column == "estimator":
            check_words(faults, table, column, ESTIMATORS)
        elif column in SUMMARY_WHOLE:
            check_whole(faults, table, column, low=0)
        elif column.startswith("contains_after_recovery"):
            check_real(faults, table, column, blank=frame.steps_after_recovery == 0)
        else:
            check_real(faults, table, column, optional=column in SUMMARY_ESTIMATOR_OPTIONAL)
    faults.raise_first()

    by_group = rows.groupby(group_of_run, sort=True)
    reached = (rows.waypoints > 0) & (rows.waypoints_reached == rows.waypoints)
    groups = by_group[group].first().reset_index(drop=True)
    groups["runs"] = by_group.size().to_numpy()
    groups["last_step"] = by_group.steps.max().to_numpy()
    groups["reached_every_waypoint"] = reached.groupby(group_of_run).mean().to_numpy()
    groups["went_empty"] = rows.first_empty_k.notna().groupby(group_of_run).mean().to_numpy()
    groups["open_basin_runs"] = by_group.open_basin.sum().to_numpy()
    counted = [("runs", "its runs in runs.csv"),
               ("last_step", "the steps of its longest run"),
               ("reached_every_waypoint", "the share of its runs that reached every waypoint"),
               ("went_empty", "the share of its runs whose estimate went empty"),
               ("open_basin_runs", "its runs that met an open basin")]
    if grid.estimators is not None:
        for state in END_STATES:
            ended = (rows.end_state == state).groupby(group_of_run).sum()
            groups[f"ended_{state}"] = ended.to_numpy()
            counted.append((f"ended_{state}", f"its runs whose estimator ended {state}"))

    runs_csv = os.path.basename(runs.path)
    _check_groups(faults, table, groups, f"as the next group of {runs_csv}'s rows", group)
    faults.add(np.arange(len(frame)) == len(groups),
               lambda i: f"a group past the {len(groups)} of {runs_csv}'s rows")
    shown = min(len(frame), len(groups))
    for column, what in counted:
        found, want = frame[column].to_numpy()[:shown], groups[column].to_numpy()[:shown]
        wrong = np.r_[~np.isclose(found, want, rtol=AGREE, atol=0),
                      np.zeros(len(frame) - shown, dtype=bool)]
        faults.add(wrong, lambda i, column=column, what=what, want=want:
                   f"{column} is {table.field(i, column)}, expected {want[i]:.15g}, {what} in "
                   f"{runs_csv}")
    faults.raise_first()
    if len(frame) < len(groups):
        raise FigureInputError(f"{table.path}: ends after {len(frame)} of the {len(groups)} "
                               f"groups of {runs_csv}'s rows, expected a row for each")
    return frame


def check_survival(table, summary, grid):
    """For each group of the summary, in its order, a row per step k from 0 to its last step,
    starting with all its runs at risk and ending on the summary's last-step figures."""
    faults, frame = Faults(table), table.frame
    group = grid.group()
    for column in grid.columns("survival")[1:]:
        if column == "recovery":
            check_words(faults, table, column, RECOVERY_RULES)
        elif column == "estimator":
            check_words(faults, table, column, ESTIMATORS)
        elif column == "particles":
            check_whole(faults, table, column, low=0)
        elif column in ("k", "at_risk", *WHOLE_SETTINGS):
            check_whole(faults, table, column, low=0)
        else:
            check_real(faults, table, column)
    faults.raise_first()

    lengths = summary.last_step.to_numpy(dtype=np.int64) + 1
    rows_due = int(lengths.sum())
    # The expected rows as far as the file goes and one more: a last_step no run reached (a
    # billion) must not make a billion rows to compare.
    ends_due = np.minimum(np.cumsum(lengths), len(frame) + 1)
    shown_lengths = np.diff(np.r_[0, ends_due])
    expected = summary.loc[np.repeat(np.arange(len(summary)), shown_lengths), group]
    expected_k = (np.arange(len(expected))
                  - np.repeat(np.r_[0, ends_due[:-1]], shown_lengths))
    summary_csv = "summary.csv"
    _check_groups(faults, table, expected, f"as {summary_csv}'s groups give, each for its "
                                           "steps 0 to last_step", group)
    shown = min(len(frame), len(expected))
    k = frame.k.to_numpy()
    faults.add(np.r_[k[:shown] != expected_k[:shown], np.zeros(len(k) - shown, dtype=bool)],
               lambda i: f"k = {table.field(i, 'k')}, expected k = {expected_k[i]} (each group "
                         f"of {summary_csv} has a row per step from 0 to its last_step)")
    faults.add(np.arange(len(frame)) == rows_due,
               lambda i: f"a row past the last group's last step, expected the "
                         f"{rows_due} rows {summary_csv}'s groups give")
    starts = np.cumsum(lengths) - lengths
    ends = starts + lengths - 1
    for row_at, column, want, what in (
            (starts, "at_risk", summary.runs, "every run of the group at step 0"),
            (ends, "kept_measured", summary.kept_measured, f"{summary_csv}'s kept_measured"),
            (ends, "kept_predicted", summary.kept_predicted, f"{summary_csv}'s kept_predicted")):
        inside = row_at < len(frame)
        wrong = np.zeros(len(frame), dtype=bool)
        want = want.to_numpy(dtype=float)
        wrong[row_at[inside]] = ~np.isclose(frame[column].to_numpy()[row_at[inside]],
                                            want[inside], rtol=AGREE, atol=0)
        values = np.full(len(frame), np.nan)
        values[row_at[inside]] = want[inside]
        faults.add(wrong, lambda i, column=column, values=values, what=what:
                   f"{column} is {table.field(i, column)}, expected {values[i]:.15g}, {what}")
    faults.raise_first()
    if len(frame) < rows_due:
        raise FigureInputError(f"{table.path}: ends after {len(frame)} of the {rows_due} "
                               f"rows that {summary_csv}'s groups give (a row per step of each)")
