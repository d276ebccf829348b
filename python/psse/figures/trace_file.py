"""A run's trace (the CSV of `psse run --trace`, every column in docs/trace.md), read and checked
to be as psse writes it: rows out of order or half written would draw a plausible wrong figure."""

import numpy as np

from psse.figures.tables import (FigureInputError, Faults, Table, check_real, check_whole,
                                 check_words)

DT = 0.01  # the run's step, s: t is DT added once per step, from 0 at each run's start
T_TOLERANCE = 1e-6  # s, far below a step: room for a trace whose numbers were rewritten

BOUNDS = [f"{c}_{end}" for c in ("x", "y", "theta", "v") for end in ("lo", "hi")]
PAVING = [f"pav_{b}" for b in BOUNDS]
ESTIMATE = [f"est_{b}" for b in BOUNDS]
TRACE_COLUMNS = ["run", "k", "t", "phase", "x", "y", "theta", "v", "d", "alpha", "flag", "u1",
                 "u2", "status", *PAVING, *ESTIMATE, "contains", "outliers", "bk", "alpha_bk",
                 "boxes", "waypoint"]
# A run with a recovery rule adds these two at the end.
RECOVERY_COLUMNS = ["q_used", "recovery"]
RECOVERIES = ("none", "held", "relocalised", "escalated")
# A run with the particle filter beside the set estimator adds its columns last.
PARTICLE_BOXES = [f"pf_{b}" for b in BOUNDS] + [f"pf_hull_{b}" for b in BOUNDS]
PARTICLE_COLUMNS = ["pf_x", "pf_y", "pf_theta", "pf_v", *PARTICLE_BOXES, "pf_ess", "pf_event",
                    "pf_contains"]
PARTICLE_EVENTS = ("none", "resampled", "reinitialised")
PHASES = ("startup", "tracking")
STATUSES = ("filling", "ok", "empty")
WHAT = "a trace of psse run --trace (docs/trace.md)"


def read_trace(path):
    """The trace at path as a frame, once every row is as a run writes it; FigureInputError
    naming the file and the line of the first row that is not."""
    recovery, particles = _optional_columns(path)
    columns = TRACE_COLUMNS + (RECOVERY_COLUMNS if recovery else []) + \
        (PARTICLE_COLUMNS if particles else [])
    text = ("phase", "status") + (("recovery",) if recovery else ()) + \
        (("pf_event",) if particles else ())
    table = Table(path, columns, text=text, what=WHAT, quoted=False)
    _check_fields(table)
    _check_order(table)
    return table.frame


def _optional_columns(path):
    """Whether the header has the recovery columns, and the particle filter's, where a run
    writes them; anything else is left to Table to say what it expected."""
    try:
        with open(path, "rb") as f:
            header = f.readline(4096).rstrip(b"\r\n")
    except OSError:
        return False, False
    names = header.split(b",")
    particles = [n.decode("ascii", "replace") for n in names[-len(PARTICLE_COLUMNS):]] == \
        PARTICLE_COLUMNS
    if particles:
        names = names[:-len(PARTICLE_COLUMNS)]
        if b"status" not in names:
            raise FigureInputError(
                f"{path}:1: a trace of the particle filter alone (psse run --estimator "
                "particles), expected the set estimator's columns too: its figures draw the "
                "paving (psse run --estimator set,particles)")
    recovery = names[-len(RECOVERY_COLUMNS):] == [n.encode() for n in RECOVERY_COLUMNS]
    return recovery, particles


def _held(table):
    """Rows whose empty paving a recovery rule held: the estimate carried on."""
    if "recovery" not in table.frame:
        return np.zeros(len(table.frame), dtype=bool)
    return (table.frame.recovery == "held").to_numpy()


def _check_fields(table):
    """Each field as its column and the row's status allow: a box only on an `ok` row, the
    estimate on every row but an `empty` one, finite numbers wherever a run writes them."""
    faults = Faults(table)
    status = table.frame.status
    not_ok, emptied = (status != "ok").to_numpy(), (status == "empty").to_numpy() & ~_held(table)
    check_whole(faults, table, "run", low=1)
    check_whole(faults, table, "k", low=1)
    for column in ("t", "x", "y", "theta", "v"):
        check_real(faults, table, column)
    check_words(faults, table, "phase", PHASES)
    check_real(faults, table, "d", allow_inf=True)  # a beam that meets nothing reads inf
    check_real(faults, table, "alpha")
    check_whole(faults, table, "flag", values=(0, 1))
    check_real(faults, table, "u1")
    check_real(faults, table, "u2")
    check_words(faults, table, "status", STATUSES)
    for column in PAVING:
        check_real(faults, table, column, blank=not_ok)
    for column in ESTIMATE:
        check_real(faults, table, column, blank=emptied)
    check_whole(faults, table, "contains", values=(0, 1), blank=not_ok)
    check_whole(faults, table, "outliers", low=0)
    check_real(faults, table, "bk")
    check_real(faults, table, "alpha_bk")
    check_whole(faults, table, "boxes", low=0)
    check_whole(faults, table, "waypoint", low=0)
    if "recovery" in table.frame:
        check_whole(faults, table, "q_used", low=0)
        check_words(faults, table, "recovery", RECOVERIES)
    if "pf_event" in table.frame:
        for column in ("pf_x", "pf_y", "pf_theta", "pf_v", *PARTICLE_BOXES, "pf_ess"):
            check_real(faults, table, column)
        check_words(faults, table, "pf_event", PARTICLE_EVENTS)
        check_whole(faults, table, "pf_contains", values=(0, 1))
    faults.raise_first()


def _check_order(table):
    """Runs 1, 2, … one after the other, each from k = 1 one step at a time with its clock, its
    start-up steps first, and an `empty` tracking row only as its last."""
    frame, faults = table.frame, Faults(table)
    run, k, t = (frame[c].to_numpy(dtype=float) for c in ("run", "k", "t"))
    previous_run = np.r_[0.0, run[:-1]]
    new_run = run != previous_run
    faults.add(new_run & (run != previous_run + 1), lambda i: _run_fault(table, i))
    previous_k = np.r_[0.0, k[:-1]]
    faults.add(np.where(new_run, k != 1, k != previous_k + 1), lambda i: _k_fault(table, i))

    # The clock as the run keeps it: DT added k times, rounding included.
    clock = np.cumsum(np.full(len(k), DT))
    expected_t = clock[np.clip(k, 1, len(k)).astype(np.int64) - 1]
    faults.add(np.abs(t - expected_t) > T_TOLERANCE,
               lambda i: f"t = {table.field(i, 't')} at k = {table.field(i, 'k')}, expected "
                         f"{expected_t[i]:.10g} (k steps of {DT} s)")

    tracking = (frame.phase == "tracking").to_numpy()
    faults.add(new_run & tracking,
               lambda i: f"run {table.field(i, 'run')} starts in the tracking phase, expected "
                         "startup (the first steps of a run)")
    faults.add(~new_run & ~tracking & np.r_[False, tracking[:-1]],
               lambda i: f"a startup row after the tracking phase of run "
                         f"{table.field(i, 'run')}, expected tracking (start-up comes first)")
    last_of_run = np.r_[run[1:] != run[:-1], True]
    faults.add(tracking & (frame.status == "empty").to_numpy() & ~last_of_run & ~_held(table),
               lambda i: f"an empty estimate in the tracking phase of run "
                         f"{table.field(i, 'run')} that is not its last row, expected the run "
                         "to end there")
    faults.raise_first()


def _run_fault(table, i):
    run = table.field(i, "run")
    if i == 0:
        return f"the first row is of run {run}, expected run 1"
    before = int(table.frame.run.iloc[i - 1])
    return f"run {run} follows run {before}, expected run {before} or {before + 1}"


def _k_fault(table, i):
    k, run = table.field(i, "k"), table.field(i, "run")
    if i == 0 or table.frame.run.iloc[i] != table.frame.run.iloc[i - 1]:
        return f"run {run} starts at k = {k}, expected k = 1"
    before = int(table.frame.k.iloc[i - 1])
    return f"k = {k} follows k = {before} in run {run}, expected k = {before + 1}"
