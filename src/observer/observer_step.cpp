// The observer's step: slide the windows, report, and once the window is
// full correct the heading, pave, draw and predict; in the tracking phase
// the run's recovery rule answers an empty paving.

#include "interval/contractors.h"
#include "observer/confidence.h"
#include "observer/estimation_displays.h"
#include "observer/observer.h"
#include "observer/relaxed_set_inversion.h"
#include "observer/status_report.h"
#include "vehicle/scene_drawing.h"

namespace psse {

namespace {

// Model error added to every component at each prediction, per second.
constexpr double model_error_rate = 0.0001;
// The speed domain of the prediction, whatever the configured speed bounds.
constexpr interval speed_domain(0, 1.8);

void append_reading(observer& o, double u1, double u2, const interval& R, double alpha, int flag) {
  o.window_u1.push_back(u1);
  o.window_u2.push_back(u2);
  o.window_range.push_back(R);
  o.window_alpha.push_back(alpha);
  o.window_flag.push_back(flag);
}

// At most one entry goes per step, so the windows grow to m and stay there.
void drop_oldest_reading_if_over(observer& o) {
  if (static_cast<long long>(o.window_u1.size()) <= o.m) return;
  o.window_u1.pop_front();
  o.window_u2.pop_front();
  o.window_range.pop_front();
  o.window_alpha.pop_front();
  o.window_flag.pop_front();
}

bool window_is_full(const observer& o) { return static_cast<long long>(o.window_u1.size()) == o.m; }

// Ties the heading to its measurement modulo a full turn, through its sine
// and then its cosine.
void correct_heading(interval& theta, const interval& H) {
  interval S = intersect(sin(theta), sin(H));
  contract_sin(S, theta, -1);
  interval C = intersect(cos(theta), cos(H));
  contract_cos(C, theta, -1);
}

void draw_empty_estimate(run_state& run, const observer& o) {
  run.frame(set_inversion_pane).fill_components(o.bounds, clPurple, clPurple, bsSolid, 1, 2);
}

void draw_estimate(run_state& run, const scene& world, observer& o, double alpha) {
  const box& X = o.estimate;
  const double cx = center(X[1]);
  const double cy = center(X[2]);
  const double ctheta = center(X[3]);
  draw_tube(run.frame(tube_pane), world, o, cx, cy, ctheta, alpha);
  run.frame(plane_pane).square(cx, cy, clGray, 0.05, 0.05);
  plot_interval(run.frame(x_pane), run.t, X[1], clGray);
  plot_interval(run.frame(y_pane), run.t, X[2], clGray);
  plot_interval(run.frame(heading_pane), run.t, X[3], clGray);
  plot_interval(run.frame(speed_pane), run.t, X[4], clGray);
}

// X carried to the next step's time, widened by the model error and kept
// within the state domain.
box predicted_estimate(double dt, const observer& o, const box& X, double u1, double u2) {
  box P(4);
  state_prediction(dt, o, P[1], P[2], P[3], P[4], X[1], X[2], X[3], X[4], u1, u2);
  box E(4);
  for (int i = 1; i <= 4; ++i) E[i] = dt * interval(-model_error_rate, model_error_rate);
  P = P + E;
  P[1] = intersect(P[1], o.bounds[1]);
  P[2] = intersect(P[2], o.bounds[2]);
  P[4] = intersect(P[4], speed_domain);
  return P;
}

// The estimate becomes the paving of B0 that tolerates q outliers.
void pave(run_state& run, observer& o, const box& B0, int budget, int q, step_outcome& outcome) {
  paving_report report;
  o.estimate = relaxed_paving(run, o, B0, budget, q, o.workspace, &report);
  outcome.boxes_taken += report.boxes_taken;
  outcome.q_used = q;
}

// After an empty paving of B0: B0 again with q + 1, ..., m, up to the first
// paving that keeps a box.
void pave_tolerating_more(run_state& run, observer& o, const box& B0, int budget,
                          step_outcome& outcome) {
  for (int q = outcome.q_used + 1; q <= o.m && is_empty(o.estimate); ++q) {
    pave(run, o, B0, budget, q, outcome);
  }
}

// Everywhere the vehicle may be: the basin's bounds, the measured heading
// and the prediction's speeds.
box whole_domain(const observer& o, const interval& H) {
  box D(4);
  D[1] = o.bounds[1];
  D[2] = o.bounds[2];
  D[3] = H;
  D[4] = speed_domain;
  return D;
}

// The hold rule after an empty paving of the prior: carries the prior
// while the window may still turn, relocalises once every reading has been
// replaced or there is nothing left to carry. Returns whether it held.
bool hold_or_relocalise(run_state& run, observer& o, const box& prior, double u1, double u2,
                        const interval& H, step_outcome& outcome) {
  ++o.empty_pavings;
  if (o.empty_pavings <= o.m && !is_empty(prior)) {
    const box carried = predicted_estimate(run.dt, o, prior, u1, u2);
    if (!is_empty(carried)) {
      o.estimate = carried;
      outcome.recovery = recovery_event::held;
      return true;
    }
  }
  outcome.recovery = recovery_event::relocalised;
  const box domain = whole_domain(o, H);
  pave(run, o, domain, o.budget_startup, o.q, outcome);
  pave_tolerating_more(run, o, domain, o.budget_startup, outcome);
  return false;
}

}  // namespace

step_outcome observer::update(run_state& run, const scene& world, double u1, double u2, interval R,
                              double alpha, int flag, interval H, int budget, recovery_rule rule) {
  append_reading(*this, u1, u2, R, alpha, flag);
  drop_oldest_reading_if_over(*this);
  report_status(run, *this);

  step_outcome outcome;
  outcome.q_used = q;
  if (!window_is_full(*this)) return outcome;

  // An estimate emptied by an earlier step has no heading to correct; the
  // paving then returns it empty again.
  if (!is_empty(estimate)) correct_heading(estimate[3], H);
  const box prior = estimate;
  pave(run, *this, prior, budget, q, outcome);
  bool held = false;
  if (is_empty(estimate)) {
    if (rule == recovery_rule::escalate) {
      outcome.recovery = recovery_event::escalated;
      pave_tolerating_more(run, *this, prior, budget, outcome);
    } else if (rule == recovery_rule::hold_relocalise) {
      held = hold_or_relocalise(run, *this, prior, u1, u2, H, outcome);
    }
  }
  // A box kept from this step's window ends the run of empty pavings.
  if (!held && !is_empty(estimate)) empty_pavings = 0;
  draw_diagram(run.frame(diagram_pane), *this);
  draw_map(run.frame(plane_pane), world.map, world.waypoints);

  if (held || is_empty(estimate)) {
    draw_empty_estimate(run, *this);
    outcome.status = estimate_status::empty;
    return outcome;
  }
  outcome.status = estimate_status::ok;
  outcome.paving = estimate;
  draw_estimate(run, world, *this, alpha);
  estimate = predicted_estimate(run.dt, *this, estimate, u1, u2);
  return outcome;
}

step_outcome observer::startup_step(run_state& run, const scene& world, double u1, double u2,
                                    interval R, double alpha, int flag, interval H) {
  step_outcome outcome =
      update(run, world, u1, u2, R, alpha, flag, H, budget_startup, recovery_rule::none);
  // A start-up leaves no empty paving for the tracking to count on.
  empty_pavings = 0;
  compute_confidence(*this, run.p_inlier);
  return outcome;
}

step_outcome observer::tracking_step(run_state& run, const scene& world, double u1, double u2,
                                     interval R, double alpha, int flag, interval H) {
  decay_confidence(*this);
  return update(run, world, u1, u2, R, alpha, flag, H, budget_tracking, recovery);
}

}  // namespace psse
