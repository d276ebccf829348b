#include "observer/relaxed_set_inversion.h"

#include <deque>

#include "estimation/geometric_contractors.h"
#include "interval/contractors.h"
#include "interval/relaxed_intersection.h"

namespace psse {

void state_prediction(double dt, const observer& obs, interval& x_next, interval& y_next,
                      interval& theta_next, interval& v_next, const interval& x, const interval& y,
                      const interval& theta, const interval& v, double u1, double u2) {
  // Computed before any result is written: callers pass the same intervals
  // as state and result.
  const interval xn = x + (dt * cos(theta)) * v;
  const interval yn = y + (dt * sin(theta)) * v;
  const interval thetan = theta + interval(dt * obs.p4 * (u2 - u1));
  const interval vn = v + dt * (interval((u1 + u2) * obs.p3) - obs.p2 * v);
  x_next = xn;
  y_next = yn;
  theta_next = thetan;
  v_next = vn;
}

void state_retrodiction(double dt, const observer& obs, const interval& x_next,
                        const interval& y_next, const interval& theta_next, const interval& v_next,
                        interval& x, interval& y, interval& theta, interval& v, double u1,
                        double u2) {
  const interval thetap = theta_next - interval(dt * obs.p4 * (u2 - u1));
  const interval vp = (v_next - interval(dt * obs.p3 * (u1 + u2))) / interval(1 - dt * obs.p2);
  const interval xp = x_next - (dt * cos(thetap)) * vp;
  const interval yp = y_next - (dt * sin(thetap)) * vp;
  x = xp;
  y = yp;
  theta = thetap;
  v = vp;
}

namespace {

// The fixed point of the contraction: it is repeated until its last pass
// moved no bound by this much.
constexpr double fixed_point_tolerance = 0.1;

// The window's states, newest = B, each earlier one B pushed back in time.
void retrodict_states(double dt, const observer& obs, const box& B, std::vector<box>& states) {
  const int m = obs.m;
  states.resize(static_cast<std::size_t>(m));
  states[m - 1] = B;
  for (int i = m - 2; i >= 0; --i) {
    const box& later = states[i + 1];
    box& earlier = states[i];
    earlier = box(4);
    state_retrodiction(dt, obs, later[1], later[2], later[3], later[4], earlier[1], earlier[2],
                       earlier[3], earlier[4], obs.window_u1[i], obs.window_u2[i]);
  }
}

// Measurement i imposed at its own time, then carried to the current time
// through the states of the later steps.
void impose_measurement(double dt, const observer& obs, const box& B,
                        const std::vector<box>& states, int i, box& result) {
  const int m = obs.m;
  const double alpha = obs.window_alpha[i];
  interval X = states[i][1], Y = states[i][2], Theta = states[i][3], V = states[i][4];
  interval Theta_s = interval(alpha) + Theta;
  interval D = obs.window_range[i];
  contract_range(D, X, Y, Theta_s, obs.map);
  contract_add_const(Theta_s, alpha, Theta, -1);
  for (int j = i; j <= m - 2; ++j) {
    state_prediction(dt, obs, X, Y, Theta, V, X, Y, Theta, V, obs.window_u1[j], obs.window_u2[j]);
    narrow(X, states[j + 1][1]);
    narrow(Y, states[j + 1][2]);
    narrow(Theta, states[j + 1][3]);
    narrow(V, states[j + 1][4]);
  }
  result = B;
  result[1] = X;
  result[2] = Y;
  result[3] = Theta;
  result[4] = V;
}

}  // namespace

void contract_window(double dt, const observer& obs, box& B) {
  window_workspace ws;
  contract_window(dt, obs, B, ws);
}

void contract_window(double dt, const observer& obs, box& B, window_workspace& ws) {
  const int m = obs.m;
  // The windows hold m entries whenever the paving runs; anything shorter
  // gives nothing to contract with.
  if (m <= 0 || is_empty(B) || static_cast<int>(obs.window_range.size()) < m) return;
  retrodict_states(dt, obs, B, ws.states);
  ws.results.resize(static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i) impose_measurement(dt, obs, B, ws.states, i, ws.results[i]);
  relaxed_intersect(B, m - obs.q, ws.results);
}

box relaxed_paving(run_state& run, const observer& obs, const box& B0, int budget,
                   paving_report* report) {
  repere& frame = run.frame(set_inversion_pane);
  std::deque<box> pending{B0};
  std::vector<box> final_boxes;
  window_workspace ws;
  paving_report done;
  frame.refresh();
  while (!pending.empty()) {
    box b = std::move(pending.front());
    pending.pop_front();
    ++done.boxes_taken;
    frame.outline_components(b, clBlue, psSolid, 1, 2, 1);
    box before;
    do {
      before = b;
      contract_window(run.dt, obs, b, ws);
    } while (!is_empty(b) && !(distance(before, b) < fixed_point_tolerance));
    if (is_empty(b)) continue;
    // Bisected while the count so far is at most the budget: a budget of n
    // allows n + 1 bisections (0 bisects once, a negative budget never).
    if (done.bisections > budget) {
      frame.fill_components(b, clRed, clRed, bsSolid, 1, 2);
      frame.refresh();
      final_boxes.push_back(std::move(b));
    } else {
      box lower, upper;
      bisect(b, lower, upper);
      ++done.bisections;
      pending.push_back(std::move(lower));
      pending.push_back(std::move(upper));
    }
  }
  box result = hull(final_boxes);
  frame.outline_components(result, clGreen, psSolid, 1, 2, 1);
  done.final_boxes = static_cast<int>(final_boxes.size());
  if (report != nullptr) *report = done;
  return result;
}

}  // namespace psse
