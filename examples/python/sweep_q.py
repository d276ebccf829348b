"""How often the vehicle reaches every waypoint, against q, the wrong readings the observer
tolerates per window: a small campaign on the bundled scenario, plotted with matplotlib.

    PYTHONPATH=build/release/python /usr/bin/python3 examples/python/sweep_q.py [PNG]

Eight seeds per value and a step limit keep it under a minute; raise SEEDS for a real answer.
"""

import pathlib
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt

import psse

BASIN = pathlib.Path(__file__).resolve().parents[1] / "basin"
Q_VALUES = [25, 30, 35, 40, 45]
SEEDS = "1-8"


def main(png):
    rows = psse.campaign(BASIN, SEEDS, settings={"q": Q_VALUES}, max_steps=1500, jobs=4)
    q = rows["q"]
    rate = rows["reached_every_waypoint"]
    error = [rate - rows["reached_lo"], rows["reached_hi"] - rate]
    m = psse.read_configuration(BASIN)["m"]

    fig, ax = plt.subplots(figsize=(6, 4))
    ax.errorbar(q, rate, yerr=error, fmt="o-", capsize=4, label="reached every waypoint")
    ax.plot(q, rows["went_empty"], "s--", label="estimate went empty")
    # A wide estimate never comes close enough to a waypoint to count it reached.
    ax.plot(q, 1 - rate - rows["went_empty"], "^:", label="still going at the step limit")
    ax.set_xticks(Q_VALUES)
    ax.set_xlabel(f"q: wrong readings tolerated in a window of m = {m}")
    ax.set_ylabel(f"fraction of {rows['runs'][0]} runs (95 % Wilson interval)")
    ax.set_ylim(-0.05, 1.05)
    ax.legend()
    ax.set_title("Bundled scenario, p_inlier = 0.5")
    fig.tight_layout()
    fig.savefig(png, dpi=120)
    print(rows[["q", "runs", "reached_every_waypoint", "went_empty", "containment"]]
          .to_string(index=False))
    print("saved", png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "sweep_q.png")
