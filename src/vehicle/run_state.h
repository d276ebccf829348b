// What the vehicle, the controller and the observer read and write of a run:
// its clock, the probability that a reading is genuine, the frames they draw
// on and the status memo. The run context (app/) holds it beside the objects
// of the run.
#pragma once

#include <array>

#include "display/memo.h"
#include "display/pane_layout.h"
#include "display/repere.h"

namespace psse {

struct run_state {
  double t = 0;
  double dt = 0.01;
  double p_inlier = 0.5;
  std::array<repere, pane_count> frames;  // default state until a run sets them up
  memo status;                            // the status text of the observer's reports

  repere& frame(pane_id id) { return frames[id]; }
};

}  // namespace psse
