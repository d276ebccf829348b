// What the summary of one run reports, gathered step by step: `psse run`
// prints it, the Python module returns it.
#pragma once

#include "app/run/run_simulation.h"
#include "app/run/trace_csv.h"

namespace psse {

struct run_tally {
  int estimating_steps = 0;
  int steps_holding_truth = 0;
  long long boxes = 0;
  double t = 0;  // the clock at the last step
  // With a recovery rule: the steps it acted on, how, and how well.
  int recoveries = 0;  // steps held, relocalised or escalated
  int steps_held = 0;
  int relocalisations = 0;
  int steps_after_recovery = 0;    // estimating steps within 100 after one
  int holding_after_recovery = 0;  // of which the box held the true state
  int reached_truly = 0;           // waypoints reached by the true position too

  void add(const step_record& r) {
    t = r.t;
    if (r.outcome.status == estimate_status::filling) return;
    ++estimating_steps;
    boxes += r.outcome.boxes_taken;
    if (r.outcome.status == estimate_status::ok && holds_true_state(r.outcome.paving, r)) {
      ++steps_holding_truth;
    }
  }
};

}  // namespace psse
