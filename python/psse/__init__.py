"""psse from Python: runs, campaigns and the interval library.

    import psse
    r = psse.run("examples/basin")
    r.steps, r.reason, r.trace["pav_x_lo"], r.frame()   # frame() needs pandas
    both = psse.run("examples/basin", estimator="set,particles", particles=2000)
    again = psse.estimate("examples/basin", both.trace)  # the estimators alone, on its readings

Runs, estimates and campaigns call the same C++ code as ``psse run --no-draw``,
``psse estimate`` and ``psse campaign``, so their numbers are the command's, bit
for bit.

The interval library (Interval, Box, the contractors, the sonar ranges) is
the estimator's own. Boxes are indexed from 0 in Python. The C++ contractors
narrow their arguments in place; here they return the narrowed intervals as
a tuple, in the order of the arguments, and leave the arguments as they were.
"""

import csv
import errno
import math
import os
import tempfile
import warnings

import numpy as np

from ._psse import (
    BasinMap,
    Box,
    ConfigError,
    Interval,
    contains,
    contract_add,
    contract_add_const,
    contract_const_sub,
    contract_cos,
    contract_cross,
    contract_scale,
    contract_sin,
    contract_sqr,
    contract_sub,
    cos,
    hull,
    inflate,
    intersect,
    pi,
    ray_range_to_circle,
    ray_range_to_circles,
    ray_range_to_segment,
    ray_range_to_walls,
    reduce_to_period,
    relaxed_intersect,
    sin,
    sqr,
    sqrt,
)
from . import _psse

__version__ = _psse.__version__

__all__ = [
    "BasinMap", "Box", "ConfigError", "ConfigWarning", "EstimateResult", "Interval", "RunResult",
    "campaign", "estimate",
    "contains", "contract_add", "contract_add_const", "contract_circle", "contract_circles",
    "contract_const_sub", "contract_cos", "contract_cross", "contract_map", "contract_mul",
    "contract_range", "contract_scale", "contract_segment", "contract_sin", "contract_sqr",
    "contract_sub", "contract_walls", "cos", "hull", "inflate", "intersect", "pi",
    "ray_range_to_circle", "ray_range_to_circles", "ray_range_to_map", "ray_range_to_segment",
    "ray_range_to_walls", "read_configuration", "reduce_to_period", "relaxed_intersect", "run",
    "sin", "sqr", "sqrt",
]

# Shown as psse.Interval and so on, where they are meant to be used from.
for _class in (BasinMap, Box, ConfigError, Interval):
    _class.__module__ = "psse"
del _class

contract_mul = _psse.contract_mul
contract_segment = _psse.contract_segment
contract_circle = _psse.contract_circle
contract_walls = _psse.contract_walls
contract_circles = _psse.contract_circles


class ConfigWarning(UserWarning):
    """A configuration that runs but probably not as meant ("file:line: warning: ...")."""


def _folder(path):
    """The path as a string, FileNotFoundError when it is no folder."""
    if not isinstance(path, (str, os.PathLike)):
        raise TypeError(f"a folder is a str or a path, not {type(path).__name__}")
    path = os.fspath(path)
    if not os.path.isdir(path):
        raise FileNotFoundError(errno.ENOENT, "no such folder", path)
    return path


def _warn(messages):
    for message in messages:
        warnings.warn(message, ConfigWarning, stacklevel=3)


def _as_map(basin):
    """A BasinMap from a BasinMap or a dict with "walls" and "circles" (read_configuration's)."""
    if isinstance(basin, BasinMap):
        return basin
    if isinstance(basin, dict):
        return BasinMap(basin.get("walls", ()), basin.get("circles", ()))
    raise TypeError("a map is a psse.BasinMap or a dict with 'walls' and 'circles'")


def ray_range_to_map(x, y, theta, basin):
    """The sonar's range from (x, y) along heading theta in the whole map: the nearer of
    its walls and circles; inf when the beam meets nothing. `basin` is a BasinMap or the
    dict of read_configuration."""
    return _psse.ray_range_to_map(x, y, theta, _as_map(basin))


def contract_map(X, Y, basin):
    """(X, Y) lies on some wall or circle of the map; returns (X, Y) narrowed."""
    return _psse.contract_map(X, Y, _as_map(basin))


def contract_range(D, X, Y, Theta, basin):
    """The beam of length D from (X, Y) with heading Theta ends on the map; returns
    (D, X, Y, Theta) narrowed."""
    return _psse.contract_range(D, X, Y, Theta, _as_map(basin))


def read_configuration(folder):
    """What a folder's configuration holds that the figures draw.

    Returns a dict: "walls", a list of (x1, y1, x2, y2), and "circles", a list of
    (cx, cy, r), of the true basin (auv.txt's map); "waypoints", the (x, y) of the
    controller's "g" entries; the observer's "m", "q", "budget_startup",
    "budget_tracking", "p2", "p3", "p4"; and "warnings", the configuration's remarks.
    Raises ConfigError for a bad file, FileNotFoundError for a missing folder.
    """
    return _psse._read_configuration(_folder(folder))


def _text_column(codes_and_names):
    codes, names = codes_and_names
    return np.array(names)[codes]


class _Traced:
    """A result holding a trace: its columns as numpy arrays, the rest as attributes."""

    def __init__(self, fields):
        columns = fields.pop("trace")
        order = columns.pop("__order__")
        self.trace = {}
        for name in order:
            column = columns[name]
            self.trace[name] = _text_column(column) if isinstance(column, tuple) else column
        for name, value in fields.items():
            setattr(self, name, value)

    def frame(self):
        """The trace as a pandas DataFrame; ImportError when pandas is not installed."""
        try:
            import pandas
        except ImportError as e:
            raise ImportError(f"{type(self).__name__}.frame() needs pandas "
                              "(Debian: python3-pandas)") from e
        return pandas.DataFrame(self.trace)


class RunResult(_Traced):
    """One run of psse.run.

    trace      dict of numpy arrays, one per column of ``psse run --trace`` (docs/trace.md),
               same names, same values; "phase", "status", "recovery" and "pf_event" are
               string arrays and an empty field of the CSV is NaN (so "contains" is a float
               column). With the particle filter the pf_* columns come last; with it alone
               the set estimator's columns (status to boxes) are not there.
    steps      the run's last step k; reason, what ``psse run`` says of its end; ended,
               "finished", "empty" or "step limit" as in a campaign's runs.csv.
    t          the clock at the last step.
    waypoints_reached, waypoints, entries_done, entries   the controller's progress.
    estimating_steps, steps_holding_truth, boxes         the paving's figures.
    estimator, particles, recovery, range_tolerance, map_error   the run's, as it was asked
               (particles 0 without the filter).
    recoveries, steps_held, relocalisations, steps_after_recovery, holding_after_recovery,
    reached_truly   what the recovery rule did (0 with "none").
    log        the text "info.txt" would hold, decoded from its Latin-1 (line ends "\r\n"
               kept): log.encode("latin-1") gives its bytes.
    warnings   the configuration's remarks; unbounded_range, whether a beam met nothing.
    """

    @property
    def containment(self):
        """The share of estimating steps whose paving's box held the true state."""
        if self.estimating_steps == 0:
            return math.nan
        return self.steps_holding_truth / self.estimating_steps

    def __repr__(self):
        return (f"<psse.RunResult {self.steps} steps, {self.ended}; waypoints "
                f"{self.waypoints_reached} of {self.waypoints}; truth in the paving "
                f"{self.steps_holding_truth} of {self.estimating_steps} estimating steps>")


class EstimateResult(_Traced):
    """One recorded run of psse.estimate.

    trace      its rows of the trace ``psse estimate --trace`` writes (docs/trace.md), as
               RunResult.trace: no "waypoint" column, and neither "flag" nor "outliers"
               when the readings have no flag.
    run        its number in the readings ("run" column, 1 without one); rows, its rows;
               steps, the rows estimated (fewer when the set estimate became empty at step
               empty_at_k, None when it did not).
    t, estimating_steps, steps_holding_truth, boxes, recoveries, steps_held,
    relocalisations, steps_after_recovery, holding_after_recovery   as in RunResult.
    particle_steps_holding_truth   steps whose 95 % box of the particle filter held the truth.
    has_truth  whether the readings have the true state (x, y, v); without it nothing holds it.
    estimator, particles, recovery, range_tolerance   as asked.
    set_seconds, particle_seconds   wall time in each estimator's steps (the one figure that
               varies from one call to the next).
    summary    what ``psse estimate`` prints of this run.
    unbounded_range, warnings   as in RunResult.
    """

    @property
    def containment(self):
        """The share of estimating steps whose paving's box held the true state; NaN without
        the truth or an estimating step."""
        if not self.has_truth or self.estimating_steps == 0:
            return math.nan
        return self.steps_holding_truth / self.estimating_steps

    @property
    def particle_containment(self):
        """The share of steps whose particle filter's 95 % box held the true state; NaN without
        the truth or the filter."""
        if not self.has_truth or self.particles == 0:
            return math.nan
        return self.particle_steps_holding_truth / self.steps

    def __repr__(self):
        empty = "" if self.empty_at_k is None else f", empty at k = {self.empty_at_k}"
        return (f"<psse.EstimateResult run {self.run}: {self.steps} of {self.rows} rows "
                f"estimated{empty}; {self.estimator}>")


def _overrides(overrides):
    if overrides is None:
        return []
    if not isinstance(overrides, dict):
        raise TypeError("overrides is a dict of observer.txt names to values, such as {'q': 3}")
    return [(str(name), _number(value, name)) for name, value in overrides.items()]


def _number(value, what):
    if isinstance(value, bool) or not isinstance(value, (int, float, np.integer, np.floating)):
        raise TypeError(f"{what}: a number is needed, not {type(value).__name__}")
    return float(value)


def _whole(value, what):
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{what}: a whole number is needed, not {type(value).__name__}")
    return int(value)


def _threads(value):
    if isinstance(value, str):
        if value != "auto":
            raise ValueError(f"threads: must be a whole number or \"auto\", not \"{value}\"")
        return value
    return _whole(value, "threads")


def _particle_settings(settings):
    if settings is None:
        return []
    if not isinstance(settings, dict):
        raise TypeError("particle_settings is a dict of the particle filter's setting names to "
                        "values, such as {'noise_xy': 0.003}")
    return [(str(name), _number(value, name)) for name, value in settings.items()]


def _estimator(value, what="estimator"):
    """The command's text: "set", "particles", "set,particles", or those words in a list."""
    if isinstance(value, str):
        return value
    if isinstance(value, (list, tuple)) and all(isinstance(v, str) for v in value):
        return ",".join(value)
    raise TypeError(f"{what}: \"set\", \"particles\", \"set,particles\" or a list of these "
                    f"words, not {type(value).__name__}")


def _rule(value, what):
    if not isinstance(value, str):
        raise TypeError(f"{what}: a rule's name is needed (none, hold-relocalise, escalate), "
                        f"not {type(value).__name__}")
    return value


def _estimating(seed, p_inlier, overrides, threads, recovery, range_tolerance, estimator,
                particles, particle_settings):
    """The arguments psse.run and psse.estimate share, checked for type, in _psse's order."""
    return (_whole(seed, "seed"), _number(p_inlier, "p_inlier"), _overrides(overrides),
            _threads(threads), _rule(recovery, "recovery"),
            _number(range_tolerance, "range_tolerance"), _estimator(estimator),
            _whole(particles, "particles"), _particle_settings(particle_settings))


def run(folder, seed=1, max_steps=_psse.default_max_steps, p_inlier=_psse.default_p_inlier,
        overrides=None, threads=1, recovery="none", range_tolerance=0, map_error=0,
        estimator="set", particles=_psse.default_particles, particle_settings=None):
    """Run the experiment of `folder` once, as ``psse run --no-draw --seed SEED`` does,
    nothing saved.

    threads: the estimator's threads (``psse run --threads``), or "auto" for the cores this
    process may use up to what the window gains from; the numbers are the same for every
    count.
    overrides: a dict of observer.txt values to replace, by name: m, q, budget_startup,
    budget_tracking, p2, p3, p4 (as ``psse campaign --set``).
    recovery: what follows an empty paving, "none" (the run ends), "hold-relocalise" or
    "escalate" (``psse run --recovery``); range_tolerance: metres added on both sides of every
    range; map_error: metres by which the true basin departs from the map (both 0 to 10).
    estimator: "set" (the interval observer), "particles" (the particle filter alone, steering
    from its mean) or "set,particles" (both on the same readings, the set estimate steering),
    also as a list of these words (``psse run --estimator``); particles: the filter's count N;
    particle_settings: a dict of its settings by name, noise_xy, noise_theta, noise_v and
    range_floor (``--particle-set``). seed also seeds the filter's own streams.
    Returns a RunResult. Raises ConfigError (a ValueError) for a bad configuration,
    FileNotFoundError for a missing folder, TypeError for an argument of the wrong type,
    ValueError for a value that is not allowed (its message names the argument and says what
    is, as ``psse run`` does), KeyboardInterrupt when Ctrl-C stopped the run. What the
    configuration and the run warn of (a basin that is not closed) comes as ConfigWarning
    and in the result's warnings.
    """
    fields = _psse._run(_folder(folder), _whole(max_steps, "max_steps"),
                        _number(map_error, "map_error"),
                        *_estimating(seed, p_inlier, overrides, threads, recovery,
                                     range_tolerance, estimator, particles, particle_settings))
    _warn(fields["warnings"])
    return RunResult(fields)


# The name a DataFrame's readings go by in messages ("readings:3: ...").
READINGS_NAME = "readings"


def _csv_field(text):
    if any(c in text for c in ',"\n\r'):
        return '"' + text.replace('"', '""') + '"'
    return text


def _float_text(value):
    """The shortest text that reads back as the same double; a whole one (but -0.0) without
    its ".0", so that flags and run numbers held as floats read as whole numbers."""
    if value == 0 and math.copysign(1.0, value) < 0:
        return "-0.0"
    if value.is_integer() and abs(value) < 2.0**53:
        return str(int(value))
    return repr(value)


def _column_texts(name, values):
    """A column's fields as CSV text."""
    if values.ndim != 1:
        raise ValueError(f"readings: column {name!r} is not one value per row "
                         f"(shape {values.shape})")
    if values.dtype.kind == "b":
        return np.where(values, "1", "0").tolist()
    if values.dtype.kind in "iu":
        return [str(v) for v in values.tolist()]
    if values.dtype.kind == "f":
        return [_float_text(v) if math.isfinite(v) else repr(v) for v in values.tolist()]
    return [_csv_field(str(v)) for v in values.tolist()]


def _readings_text(columns):
    """A mapping of column names to arrays (a DataFrame) as the CSV text of its readings."""
    names = [str(name) for name in columns.keys()]
    texts = [_column_texts(name, np.asarray(columns[key]))
             for name, key in zip(names, columns.keys())]
    for name, column in zip(names, texts):
        if len(column) != len(texts[0]):
            raise ValueError(f"readings: column {name!r} has {len(column)} values, column "
                             f"{names[0]!r} {len(texts[0])}")
    lines = [",".join(_csv_field(n) for n in names), *map(",".join, zip(*texts))]
    return "\n".join(lines) + "\n"


def _readings(readings):
    """(path, None) for a file, (None, CSV text) for columns."""
    if isinstance(readings, (str, os.PathLike)):
        path = os.fspath(readings)
        if not os.path.exists(path):
            raise FileNotFoundError(errno.ENOENT, "no such readings file", path)
        if os.path.isdir(path):
            raise IsADirectoryError(errno.EISDIR, "a folder, not a readings file", path)
        return path, None
    if hasattr(readings, "keys") and hasattr(readings, "__getitem__"):
        return None, _readings_text(readings)
    raise TypeError("readings is the path of a CSV file, a pandas DataFrame or a mapping of "
                    f"column names to arrays, not {type(readings).__name__}")


def estimate(folder, readings, seed=1, p_inlier=_psse.default_p_inlier, overrides=None,
             threads=1, recovery="none", range_tolerance=0, estimator="set",
             particles=_psse.default_particles, particle_settings=None):
    """Run the estimators alone over recorded readings, as ``psse estimate`` does, nothing
    saved: each recorded run with a fresh observer (and filter) configured by `folder`'s
    observer.txt, its first m + 1 rows the start-up phase.

    readings: the path of a CSV file, or its columns: a pandas DataFrame or any mapping of
    column names to arrays, such as a RunResult's trace. Needed: t, d, alpha, u1, u2 and theta
    (the compass's heading); where present: run (a new value starts a new recorded run), x, y,
    v (the truth, all three or none), theta_true and flag; other columns are ignored. Within a
    run the times grow by 0.01 s. Columns are written as CSV text for the file's own reader,
    so they are checked as a file is: a fault is a ConfigError whose file is "readings" and
    whose line is the row's position from 0 plus 2 (the header is line 1), naming the column.
    A trace of psse.run (or of ``psse run --trace``) gives its est_*, pav_* and contains again,
    bit for bit, with the same options.

    The other arguments are psse.run's; seed seeds the particle filter alone.
    Returns a list of EstimateResult, one per recorded run in the readings' order. Raises
    ConfigError for a bad configuration or readings, FileNotFoundError for a missing folder or
    file, OSError for a file that cannot be read, TypeError and ValueError as psse.run does,
    KeyboardInterrupt when Ctrl-C stopped it.
    """
    folder = _folder(folder)
    path, text = _readings(readings)
    found = _psse._estimate(folder, path, text, READINGS_NAME,
                            *_estimating(seed, p_inlier, overrides, threads, recovery,
                                         range_tolerance, estimator, particles,
                                         particle_settings))
    if found:
        _warn(found[0]["warnings"])
    return [EstimateResult(fields) for fields in found]


def _seeds(seeds):
    if seeds is None or isinstance(seeds, str):
        return seeds
    if isinstance(seeds, (int, np.integer)) and not isinstance(seeds, bool):
        return [int(seeds)]
    return [_whole(s, "seeds") for s in seeds]


def _settings(settings):
    if settings is None:
        return []
    if not isinstance(settings, dict):
        raise TypeError("settings is a dict of observer.txt names to lists of values")
    axes = []
    for name, values in settings.items():
        if isinstance(values, (int, float)):
            values = [values]
        axes.append((str(name), [_number(v, name) for v in values]))
    return axes


def _shard(shard):
    if shard is None or isinstance(shard, str):
        return shard
    if not isinstance(shard, (tuple, list)):
        raise TypeError(f"shard: \"I/N\" or (I, N), not {type(shard).__name__}")
    return tuple(shard)


def _read_summary(path):
    try:
        import pandas
    except ImportError:
        pandas = None
    if pandas is not None:
        return pandas.read_csv(path, keep_default_na=False, na_values=[""])
    with open(path, newline="") as f:
        return [{k: _field(k, v) for k, v in row.items()} for row in csv.DictReader(f)]


def _field(name, text):
    if name in ("folder", "recovery", "estimator"):
        return text
    if text == "":
        return math.nan
    try:
        return int(text)
    except ValueError:
        return float(text)


def _axis(values, one, convert, what):
    """A value or a sequence of them as a list, each converted."""
    if isinstance(values, one):
        values = [values]
    return [convert(v, what) for v in values]


def _paths(paths, what):
    """A path or a list of them, each existing: FileNotFoundError naming the first missing."""
    if paths is None:
        return []
    if isinstance(paths, (str, os.PathLike)):
        paths = [paths]
    found = []
    for path in paths:
        if not isinstance(path, (str, os.PathLike)):
            raise TypeError(f"{what}: a path is a str or a path, not {type(path).__name__}")
        path = os.fspath(path)
        if not os.path.exists(path):
            raise FileNotFoundError(errno.ENOENT, f"no such {what} file or folder", path)
        found.append(path)
    return found


def _particle_axes(settings):
    if settings is None:
        return []
    if not isinstance(settings, dict):
        raise TypeError("particle_settings is a dict of the particle filter's setting names to "
                        "lists of values")
    return [(str(name), _axis(values, (int, float), _number, name))
            for name, values in settings.items()]


def campaign(dirs, seeds=None, settings=None, p_inlier=(_psse.default_p_inlier,), out=None,
             jobs=0, shard=None, traces=False, max_steps=_psse.default_max_steps, recovery=None,
             range_tolerance=(0,), map_error=(0,), estimators=("set",),
             particles=(_psse.default_particles,), particle_settings=None, readings=None):
    """Run a campaign as ``psse campaign`` does and return the rows of its summary.csv.

    dirs       a folder or a list of folders (--dir).
    seeds      a list of seeds, or the command's text such as "1-100" or "1,5,10-12".
    settings   a dict of observer.txt names to lists of values (--set), the first varying
               slowest: {"q": [2, 3, 4]}.
    p_inlier   the probabilities that a reading is genuine (--p-inlier).
    out        the campaign's folder (a stopped campaign resumes there); None: a temporary
               folder, removed afterwards.
    jobs       runs at a time, 0: one per core. shard: "I/N" or (I, N).
    traces     also keep each run's trace in out/traces/. max_steps: the step limit.
    recovery, range_tolerance, map_error   the rules after an empty paving and the metres
               (--recovery, --range-tolerance, --map-error), a value or a list each; with
               any but ("none",), (0,), (0,) the summary has their columns and the recovery's.
               recovery None: the command's default, "none", or "hold-relocalise" when
               estimators are compared.
    estimators "set", "particles" or "set,particles", or a list of these words (--estimators):
               each run once for each, on the same readings, the set estimate steering.
    particles  the particle filter's counts N, a value or a list (--particles).
    particle_settings   a dict of the filter's setting names (noise_xy, noise_theta, noise_v,
               range_floor) to a value or a list of values (--particle-set); with the counts
               they make one filter per combination. With the filter, runs.csv and
               summary.csv have an estimator column and each estimator's scores.
    readings   recorded readings to estimate in place of runs (--readings): a CSV file, a
               folder of them (a campaign's traces/), or a list of these; every recorded run
               once, so no seeds and no map_error.

    Returns a pandas DataFrame when pandas is installed (its attrs["warnings"] the
    campaign's warnings, each once), else a list of dicts (an empty field as NaN). Raises
    ConfigError for a bad configuration or readings, ValueError for a value that is not
    allowed (named as the arguments here are) or a folder that holds another campaign,
    FileNotFoundError for a missing folder or readings file, OSError for a file that cannot be
    written, KeyboardInterrupt when stopped by Ctrl-C (the finished runs are kept in `out`,
    and the same call carries on from there). The C++ code holds Ctrl-C back for itself in
    the calling thread: where the interpreter runs other threads (a notebook's kernel), an
    interrupt may reach them instead and then takes effect only when the campaign is done.
    """
    if isinstance(dirs, (str, os.PathLike)):
        dirs = [dirs]
    folders = [_folder(d) for d in dirs]
    if isinstance(p_inlier, (int, float)):
        p_inlier = [p_inlier]
    p_inliers = [_number(p, "p_inlier") for p in p_inlier]
    rules = None if recovery is None else _axis(recovery, str, _rule, "recovery")
    recovery_axes = (rules, _axis(range_tolerance, (int, float), _number, "range_tolerance"),
                     _axis(map_error, (int, float), _number, "map_error"))
    kinds = _estimator(estimators, "estimators").split(",")
    estimator_axes = (kinds, _axis(particles, (int, np.integer), _whole, "particles"),
                      _particle_axes(particle_settings))
    arguments = (folders, _seeds(seeds), _paths(readings, "readings"), _settings(settings),
                 p_inliers, *recovery_axes, *estimator_axes)
    options = (_whole(jobs, "jobs"), _shard(shard), bool(traces), _whole(max_steps, "max_steps"))
    if out is None:
        with tempfile.TemporaryDirectory(prefix="psse-campaign-") as folder:
            return _campaign_in(arguments, os.path.join(folder, "campaign"), options)
    return _campaign_in(arguments, os.fspath(out), options)


def _campaign_in(arguments, out, options):
    jobs, shard, traces, max_steps = options
    found = _psse._campaign(*arguments, out, jobs, shard, traces, max_steps)
    _warn(found)
    rows = _read_summary(os.path.join(out, "summary.csv"))
    if hasattr(rows, "attrs"):
        rows.attrs["warnings"] = list(found)
    return rows
