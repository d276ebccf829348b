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

  // How far after a recovery its steps are counted.
  static constexpr int steps_watched_after_recovery = 100;

  void add(const step_record& r) {
    t = r.t;
    reached_truly += r.reached_truly ? 1 : 0;
    if (r.outcome.status == estimate_status::filling) return;
    ++estimating_steps;
    boxes += r.outcome.boxes_taken;
    const bool holds =
        r.outcome.status == estimate_status::ok && holds_true_state(r.outcome.paving, r);
    if (holds) ++steps_holding_truth;
    if (r.outcome.recovery != recovery_event::none) {
      // A recovery step starts the count again, and is none of its own steps.
      ++recoveries;
      steps_held += r.outcome.recovery == recovery_event::held ? 1 : 0;
      relocalisations += r.outcome.recovery == recovery_event::relocalised ? 1 : 0;
      last_recovery_k_ = r.k;
      return;
    }
    if (last_recovery_k_ > 0 && r.k - last_recovery_k_ <= steps_watched_after_recovery) {
      ++steps_after_recovery;
      if (holds) ++holding_after_recovery;
    }
  }

 private:
  int last_recovery_k_ = 0;  // steps count from 1: none yet
};

}  // namespace psse
