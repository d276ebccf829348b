// The observer's step: slide the windows, report, and once the window is
// full correct the heading, pave, draw and predict.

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

// The estimate carried to the next step's time, widened by the model error
// and kept within the state domain.
box predicted_estimate(double dt, const observer& o, double u1, double u2) {
  const box& X = o.estimate;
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

}  // namespace

step_outcome observer::update(run_state& run, const scene& world, double u1, double u2, interval R,
                              double alpha, int flag, interval H, int budget) {
  append_reading(*this, u1, u2, R, alpha, flag);
  drop_oldest_reading_if_over(*this);
  report_status(run, *this);

  step_outcome outcome;
  if (!window_is_full(*this)) return outcome;

  // An estimate emptied by an earlier step has no heading to correct; the
  // paving then returns it empty again.
  if (!is_empty(estimate)) correct_heading(estimate[3], H);
  paving_report report;
  estimate = relaxed_paving(run, *this, estimate, budget, workspace, &report);
  outcome.boxes_taken = report.boxes_taken;
  draw_diagram(run.frame(diagram_pane), *this);
  draw_map(run.frame(plane_pane), world.map, world.waypoints);

  if (is_empty(estimate)) {
    draw_empty_estimate(run, *this);
    outcome.status = estimate_status::empty;
    return outcome;
  }
  outcome.status = estimate_status::ok;
  outcome.paving = estimate;
  draw_estimate(run, world, *this, alpha);
  estimate = predicted_estimate(run.dt, *this, u1, u2);
  return outcome;
}

step_outcome observer::startup_step(run_state& run, const scene& world, double u1, double u2,
                                    interval R, double alpha, int flag, interval H) {
  step_outcome outcome = update(run, world, u1, u2, R, alpha, flag, H, budget_startup);
  compute_confidence(*this, run.p_inlier);
  return outcome;
}

step_outcome observer::tracking_step(run_state& run, const scene& world, double u1, double u2,
                                     interval R, double alpha, int flag, interval H) {
  decay_confidence(*this);
  return update(run, world, u1, u2, R, alpha, flag, H, budget_tracking);
}

}  // namespace psse
