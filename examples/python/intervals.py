"""A tour of psse's interval library, ending with a relaxed intersection drawn with matplotlib:
seven measurements of one quantity, two of them wrong, and the set that five of them agree on.

    PYTHONPATH=build/release/python /usr/bin/python3 examples/python/intervals.py [PNG]
"""

import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt

import psse
from psse import Box, Interval


def tour():
    a, b = Interval(1, 2), Interval(-3, 4)
    print("a =", a, " b =", b)
    print("a + b =", a + b, " a - b =", a - b, " a * b =", a * b, " a / b =", a / b)
    print("sin([0, pi/2]) =", psse.sin(Interval(0, psse.pi / 2)), " sqr(b) =", psse.sqr(b))
    print("a ∩ b =", psse.intersect(a, b), " a ∩ [5, 6] =", psse.intersect(a, Interval(5, 6)))
    # Contractors return what they narrowed: z = x + y with z in [0, 1] and x in [1, 2].
    z, x, y = psse.contract_add(Interval(0, 1), a, b, -1)
    print("z = x + y, z in [0, 1]: x =", x, " y =", y)
    box = Box([a, b])
    left, right = box.bisect()
    print("box", box, "is cut into", left, "and", right, "(box[0] is its first component)")


def relaxed_intersection(png):
    readings = [Interval(2.0, 3.1), Interval(2.4, 3.5), Interval(1.8, 2.9), Interval(2.6, 3.3),
                Interval(2.2, 3.0), Interval(5.5, 6.3), Interval(0.2, 0.9)]  # the last two wrong
    required = 5  # two of seven may be wrong
    kept = psse.relaxed_intersect(readings, required)
    print(f"{required} of {len(readings)} agree on {kept}; all of them on",
          psse.intersect(psse.intersect(readings[0], readings[5]), readings[6]))

    fig, ax = plt.subplots(figsize=(7, 3.5))
    for row, r in enumerate(readings):
        wrong = row >= 5
        ax.plot([r.inf, r.sup], [row, row], lw=6, color="tab:red" if wrong else "tab:blue",
                solid_capstyle="butt")
    ax.axvspan(kept.inf, kept.sup, color="0.85", zorder=0,
               label=f"held by at least {required}: [{kept.inf:g}, {kept.sup:g}]")
    ax.plot([], [], lw=6, color="tab:blue", label="genuine reading")
    ax.plot([], [], lw=6, color="tab:red", label="wrong reading")
    ax.set_yticks(range(len(readings)))
    ax.set_ylabel("reading")
    ax.set_xlabel("measured value")
    ax.legend(loc="center right", fontsize=8)
    ax.set_title("Relaxed intersection: the points that all but two readings hold")
    fig.tight_layout()
    fig.savefig(png, dpi=120)
    print("saved", png)


if __name__ == "__main__":
    tour()
    relaxed_intersection(sys.argv[1] if len(sys.argv) > 1 else "intervals.png")
