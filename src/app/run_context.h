// Everything one experiment needs, owned by whoever runs it (the window or
// the command-line runner): the time values, the eleven panes with their
// frames, and the simulation objects. Nothing of a run lives anywhere else,
// so several contexts can run side by side.
#pragma once

#include <array>

#include "display/memo.h"
#include "display/pane.h"
#include "display/pane_layout.h"
#include "display/repere.h"
#include "observer/observer.h"
#include "vehicle/auv.h"
#include "vehicle/controller.h"
#include "vehicle/random_generator.h"

namespace psse {

struct run_context {
  double t = 0;
  double dt = 0.01;
  double p_inlier = 0.5;
  std::array<pane, pane_count> panes;
  std::array<repere, pane_count> frames;  // default state until a run sets them up
  memo status;                            // the status text of the observer's reports
  observer obs;
  controller ctrl;
  auv vehicle;
  random_generator rng;  // one stream for every vehicle built in this context

  // With drawing off every pane is null: the same numbers, no pictures.
  explicit run_context(bool drawing = true);
  // Frames point at the panes: a context is never copied.
  run_context(const run_context&) = delete;
  run_context& operator=(const run_context&) = delete;

  repere& frame(pane_id id) { return frames[id]; }
};

}  // namespace psse
