// What the vehicle, the controller and the observer read and write of a run:
// its clock, the probability that a reading is genuine, the estimator's
// threads, the frames they draw on and the status memo. The run context
// (app/) holds it beside the objects of the run.
#pragma once

#include <array>

#include "display/memo.h"
#include "display/pane_layout.h"
#include "display/repere.h"

namespace psse {

// The integration step of every run, in seconds.
inline constexpr double run_dt = 0.01;
// The probability that a reading is genuine, as every run sets it: the
// vehicle's outlier draw and the observer's confidence figures read it.
inline constexpr double run_p_inlier = 0.5;

struct run_state {
  double t = 0;
  double dt = run_dt;
  double p_inlier = run_p_inlier;
  // Threads of the estimator's paving and window contraction; the results
  // do not depend on it.
  int threads = 1;
  std::array<repere, pane_count> frames;  // default state until a run sets them up
  memo status;                            // the status text of the observer's reports

  repere& frame(pane_id id) { return frames[id]; }
};

}  // namespace psse
