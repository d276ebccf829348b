// The estimator's core: the interval motion model, the contractor of a state
// box by the whole measurement window, and the paving that keeps the states
// consistent with all but q of the window's ranges.
#pragma once

#include <span>

#include "interval/box.h"
#include "interval/interval.h"
#include "observer/estimation_workspace.h"
#include "observer/observer.h"
#include "observer/thread_team.h"
#include "vehicle/run_state.h"

namespace psse {

// The motion model of motion_model.h with its terms computed afresh. One
// step dt forward: the results are assigned, never intersected; each may be
// the state's own interval of the same component.
void state_prediction(double dt, const observer& obs, interval& x_next, interval& y_next,
                      interval& theta_next, interval& v_next, const interval& x, const interval& y,
                      const interval& theta, const interval& v, double u1, double u2);

// One step dt backward, the model solved for the earlier state, with the
// same rule for the results.
void state_retrodiction(double dt, const observer& obs, const interval& x_next,
                        const interval& y_next, const interval& theta_next, const interval& v_next,
                        interval& x, interval& y, interval& theta, interval& v, double u1,
                        double u2);

// The observer's windows copied flat with the model's terms of each step,
// for the contractions of one paving.
void load_window(double dt, const observer& obs, window_model& model);

// Narrows the current-time state box B by every measurement of the window,
// keeping what at least m - q of them agree on. Without a full window, or
// with an empty B, B is left as it is. With a team the measurements are
// imposed on its threads, each in its own workspace of `storage` (which
// holds one per member); the result is the same.
void contract_window(double dt, const observer& obs, box& B);
void contract_window(const window_model& model, box& B, std::span<window_workspace> storage,
                     thread_team* team = nullptr);

// What a paving did, for traces and benchmarks.
struct paving_report {
  int boxes_taken = 0;  // boxes taken out of the queue
  int bisections = 0;
  int final_boxes = 0;
};

// Breadth-first paving of B0 with at most budget + 1 bisections, drawn on
// the run's set-inversion pane, its predictions over the run's dt; returns
// the hull of the boxes kept (dimension 0 when none is).
box relaxed_paving(run_state& run, const observer& obs, const box& B0, int budget,
                   paving_report* report = nullptr);
// The same in the storage of an earlier paving, on run.threads threads that
// share out the measurements of every box of a level. Boxes, bisections,
// budget and drawing follow the one-thread order.
box relaxed_paving(run_state& run, const observer& obs, const box& B0, int budget,
                   paving_workspace& ws, paving_report* report = nullptr);
// The same keeping the states that agree with all but q of the window's
// ranges, whatever obs.q says: a recovery tolerates more.
box relaxed_paving(run_state& run, const observer& obs, const box& B0, int budget, int q,
                   paving_workspace& ws, paving_report* report = nullptr);

}  // namespace psse
