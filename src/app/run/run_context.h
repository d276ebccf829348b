// Everything one experiment needs, owned by whoever runs it (the window or
// the command-line runner): the eleven panes, the run's state (clock,
// frames, memo), and the simulation objects. Nothing of a run lives anywhere else,
// so several contexts can run side by side.
#pragma once

#include <array>
#include <optional>

#include "display/pane.h"
#include "display/pane_layout.h"
#include "observer/observer.h"
#include "particles/particle_filter.h"
#include "vehicle/auv.h"
#include "vehicle/controller.h"
#include "vehicle/random_generator.h"
#include "vehicle/run_state.h"

namespace psse {

struct run_context {
  std::array<pane, pane_count> panes;
  run_state state;  // what the vehicle and the observer read and draw on
  observer obs;
  controller ctrl;
  auv vehicle;
  std::optional<particle_filter> particles;  // when the run has the filter
  random_generator rng;                      // one stream for every vehicle built in this context

  // With drawing off every pane is null: the same numbers, no pictures.
  explicit run_context(bool drawing = true);
  // Frames point at the panes: a context is never copied.
  run_context(const run_context&) = delete;
  run_context& operator=(const run_context&) = delete;

  repere& frame(pane_id id) { return state.frame(id); }
  // The scene that the observer draws behind its estimate.
  scene world() const { return {vehicle.map, ctrl}; }
};

}  // namespace psse
