"""Limits and decorations shared by the figures."""

import numpy as np

PAD = 0.03  # fraction of the data's span left free on each side


def finite_values(*arrays):
    values = np.concatenate([np.asarray(a, dtype=float).ravel() for a in arrays] or [np.empty(0)])
    return values[np.isfinite(values)]


def padded_range(*arrays, log=False, fallback=(0.0, 1.0)):
    """The limits that hold every finite value of the arrays with a small margin."""
    values = finite_values(*arrays)
    if log:
        values = values[values > 0]
    if values.size == 0:
        return fallback
    lo, hi = values.min(), values.max()
    if log:
        ratio = (hi / lo) ** PAD if hi > lo else 1.5
        return lo / ratio, hi * ratio
    if hi - lo <= 1e-9 * max(1.0, abs(hi)):
        # Flat data (a probability that stays 1, give or take rounding): a readable span around it.
        middle = (lo + hi) / 2
        pad = max(abs(middle) * 0.05, 1e-3)
        return middle - pad, middle + pad
    pad = (hi - lo) * PAD
    return lo - pad, hi + pad


def shade_startup(ax, rows):
    """Shade the start-up phase (the vehicle standing still) of a run's rows."""
    startup = rows[rows.phase == "startup"]
    if not startup.empty:
        ax.axvspan(startup.t.min(), startup.t.max(), color="tab:orange", alpha=0.12, lw=0,
                   label="start-up (vehicle still)")


def mark_empty(ax, rows):
    """A vertical line at the step whose estimate went empty, if any."""
    empty = rows[rows.status == "empty"]
    if not empty.empty:
        ax.axvline(empty.t.iloc[0], color="tab:red", ls="--", lw=1.2,
                   label=f"estimate empty (t = {empty.t.iloc[0]:.2f} s)")
