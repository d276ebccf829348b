// A run's state with its panes, generator, vehicle and controller, for the
// tests of the layers below the run context.
#pragma once

#include <array>
#include <cstddef>

#include "display/pane.h"
#include "display/pane_layout.h"
#include "vehicle/auv.h"
#include "vehicle/controller.h"
#include "vehicle/random_generator.h"
#include "vehicle/run_state.h"
#include "vehicle/scene_drawing.h"

namespace psse::test_support {

struct test_run {
  std::array<pane, pane_count> panes;
  run_state state;
  controller ctrl;
  auv vehicle;
  random_generator rng;

  // With drawing off every pane is null.
  explicit test_run(bool drawing = true) {
    if (!drawing) return;
    for (std::size_t i = 0; i < pane_count; ++i) {
      panes[i] = pane(pane_layout[i].width, pane_layout[i].height);
    }
  }
  // Frames point at the panes.
  test_run(const test_run&) = delete;
  test_run& operator=(const test_run&) = delete;

  repere& frame(pane_id id) { return state.frame(id); }
  scene world() const { return {vehicle.map, ctrl}; }
};

}  // namespace psse::test_support
