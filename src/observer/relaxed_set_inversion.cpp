#include "observer/relaxed_set_inversion.h"

#include <omp.h>

#include <algorithm>
#include <utility>

#include "estimation/geometric_contractors.h"
#include "interval/contractors.h"
#include "interval/relaxed_intersection.h"
#include "observer/measurement_chain.h"
#include "observer/motion_model.h"

namespace psse {

void state_prediction(double dt, const observer& obs, interval& x_next, interval& y_next,
                      interval& theta_next, interval& v_next, const interval& x, const interval& y,
                      const interval& theta, const interval& v, double u1, double u2) {
  const fresh_terms terms{.dt = dt, .p2 = obs.p2, .p3 = obs.p3, .p4 = obs.p4, .u1 = u1, .u2 = u2};
  predict_state(terms, x, y, theta, v, x_next, y_next, theta_next, v_next);
}

void state_retrodiction(double dt, const observer& obs, const interval& x_next,
                        const interval& y_next, const interval& theta_next, const interval& v_next,
                        interval& x, interval& y, interval& theta, interval& v, double u1,
                        double u2) {
  const fresh_terms terms{.dt = dt, .p2 = obs.p2, .p3 = obs.p3, .p4 = obs.p4, .u1 = u1, .u2 = u2};
  retrodict_state(terms, x_next, y_next, theta_next, v_next, x, y, theta, v);
}

void load_window(double dt, const observer& obs, window_model& model) {
  const int m = obs.m;
  model.dt = dt;
  model.p2 = obs.p2;
  model.back_damping = back_damping_term(dt, obs.p2);
  model.m = m;
  model.q = obs.q;
  model.map = &obs.map;
  model.full = m > 0 && static_cast<int>(obs.window_range.size()) >= m;
  model.steps.resize(model.full ? static_cast<std::size_t>(m) : 0);
  if (!model.full) return;
  for (int i = 0; i < m; ++i) {
    window_step& s = model.steps[i];
    const double u1 = obs.window_u1[i], u2 = obs.window_u2[i];
    s.alpha = obs.window_alpha[i];
    s.range = obs.window_range[i];
    s.turn = turn_term(dt, obs.p4, u1, u2);
    s.thrust = thrust_term(obs.p3, u1, u2);
    s.back_thrust = back_thrust_term(dt, obs.p3, u1, u2);
  }
}

namespace {

// The fixed point of the contraction: it is repeated until its last pass
// moved no bound by this much.
constexpr double fixed_point_tolerance = 0.1;

// The window's states, newest = B, each earlier one B pushed back in time,
// with the terms the chains share.
void retrodict_states(const window_model& model, const box& B, window_workspace& ws) {
  retrodict_window(model, B, ws.caches, ws.states);
}

// Measurement i imposed at its own time, then carried to the current time
// through the states of the later steps.
void impose_measurement(const window_model& model, const box& B,
                        const std::vector<window_time>& states, std::vector<time_cache>& caches,
                        int i, box& result) {
  carry_measurement(model, B, states, caches, i, result);
}

// Every measurement on one thread, the chains carried several at once in
// the lanes of the processor's registers.
void impose_measurements(const window_model& model, const box& B,
                         const std::vector<window_time>& states, std::vector<time_cache>& caches,
                         std::vector<box>& results) {
  carry_measurements(chain_path_in_use(), model, B, states, caches, 0, model.m, results.data());
}

void size_for(const window_model& model, window_workspace& ws) {
  // Reused, so this allocates only when the window has grown.
  ws.results.resize(static_cast<std::size_t>(model.m));
  ws.caches.resize(static_cast<std::size_t>(model.m));
}

}  // namespace

void contract_window(double dt, const observer& obs, box& B) {
  window_model model;
  load_window(dt, obs, model);
  window_workspace ws;
  contract_window(model, B, std::span(&ws, 1));
}

void contract_window(const window_model& model, box& B, std::span<window_workspace> team) {
  // The windows hold m entries whenever the paving runs; anything shorter
  // gives nothing to contract with.
  if (!model.full || is_empty(B)) return;
  const int m = model.m;
  window_workspace& lead = team[0];
  for (window_workspace& ws : team) size_for(model, ws);
  retrodict_states(model, B, lead);
  const int threads = static_cast<int>(team.size());
  if (threads > 1) {
    // Round robin: measurement i carries m - 1 - i predictions.
#pragma omp parallel for num_threads(threads) schedule(static, 1)
    for (int i = 0; i < m; ++i) {
      window_workspace& own = team[static_cast<std::size_t>(omp_get_thread_num())];
      impose_measurement(model, B, lead.states, own.caches, i, lead.results[i]);
    }
  } else {
    impose_measurements(model, B, lead.states, lead.caches, lead.results);
  }
  relaxed_intersect(B, m - model.q, lead.results);
}

namespace {

// Contracts b to the fixed point of the window contraction.
void contract_to_fixed_point(const window_model& model, box& b, std::span<window_workspace> team) {
  box before;
  do {
    before = b;
    contract_window(model, b, team);
  } while (!is_empty(b) && !(distance(before, b) < fixed_point_tolerance));
}

// Several threads: the boxes of the level step through their fixed points
// together, each pass sharing out the measurements of every box still
// moving, so that a level of one or two boxes keeps every thread busy too.
// Each box goes through the very passes it would go through alone.
void contract_level_together(int threads, paving_workspace& ws) {
  const window_model& model = ws.window;
  const int m = model.m;
  const std::size_t n = ws.level.size();
  // Grown, never shrunk: a shrink would free the storage of the boxes
  // beyond n, which a later, larger level would fetch again.
  if (ws.passes.size() < n) ws.passes.resize(n);
  ws.before.resize(n);
  ws.moving.clear();
  // A box that the window cannot contract is at its fixed point already.
  for (std::size_t k = 0; k < n; ++k) {
    if (model.full && !is_empty(ws.contracted[k])) ws.moving.push_back(static_cast<int>(k));
  }
  for (window_workspace& own : ws.team) size_for(model, own);
  while (!ws.moving.empty()) {
    for (const int k : ws.moving) {
      ws.before[k] = ws.contracted[k];
      size_for(model, ws.passes[k]);
      retrodict_states(model, ws.contracted[k], ws.passes[k]);
    }
    const int tasks = static_cast<int>(ws.moving.size()) * m;
#pragma omp parallel for num_threads(threads) schedule(static, 1)
    for (int task = 0; task < tasks; ++task) {
      const int k = ws.moving[static_cast<std::size_t>(task / m)];
      const int i = task % m;
      window_workspace& own = ws.team[static_cast<std::size_t>(omp_get_thread_num())];
      impose_measurement(model, ws.contracted[k], ws.passes[k].states, own.caches, i,
                         ws.passes[k].results[i]);
    }
    std::size_t still = 0;
    for (const int k : ws.moving) {
      box& b = ws.contracted[k];
      relaxed_intersect(b, m - model.q, ws.passes[k].results);
      if (!is_empty(b) && !(distance(ws.before[k], b) < fixed_point_tolerance)) {
        ws.moving[still++] = k;
      }
    }
    ws.moving.resize(still);
  }
}

// Every box of the level at its fixed point, in ws.contracted.
void contract_level(int threads, paving_workspace& ws) {
  const std::size_t n = ws.level.size();
  ws.contracted.resize(n);
  for (std::size_t k = 0; k < n; ++k) ws.contracted[k] = ws.level[k];
  if (threads > 1) {
    contract_level_together(threads, ws);
    return;
  }
  for (std::size_t k = 0; k < n; ++k) {
    contract_to_fixed_point(ws.window, ws.contracted[k], ws.team);
  }
}

}  // namespace

box relaxed_paving(run_state& run, const observer& obs, const box& B0, int budget,
                   paving_report* report) {
  paving_workspace ws;
  return relaxed_paving(run, obs, B0, budget, ws, report);
}

box relaxed_paving(run_state& run, const observer& obs, const box& B0, int budget,
                   paving_workspace& ws, paving_report* report) {
  return relaxed_paving(run, obs, B0, budget, obs.q, ws, report);
}

box relaxed_paving(run_state& run, const observer& obs, const box& B0, int budget, int q,
                   paving_workspace& ws, paving_report* report) {
  const int threads = std::max(run.threads, 1);
  repere& frame = run.frame(set_inversion_pane);
  load_window(run.dt, obs, ws.window);
  ws.window.q = q;
  ws.team.resize(static_cast<std::size_t>(threads));
  ws.level.assign(1, B0);
  ws.final_boxes.clear();
  paving_report done;
  frame.refresh();
  // Level by level, which is the order of a first-in first-out queue: the
  // contractions of a level depend on nothing else, so they may run at once;
  // what follows them runs in the queue's order.
  while (!ws.level.empty()) {
    contract_level(threads, ws);
    ws.next_level.clear();
    for (std::size_t k = 0; k < ws.level.size(); ++k) {
      ++done.boxes_taken;
      frame.outline_components(ws.level[k], clBlue, psSolid, 1, 2, 1);
      box& b = ws.contracted[k];
      if (is_empty(b)) continue;
      // Bisected while the count so far is at most the budget: a budget of n
      // allows n + 1 bisections (0 bisects once, a negative budget never).
      if (done.bisections > budget) {
        frame.fill_components(b, clRed, clRed, bsSolid, 1, 2);
        frame.refresh();
        ws.final_boxes.push_back(b);
      } else {
        ws.next_level.emplace_back();
        ws.next_level.emplace_back();
        bisect(b, ws.next_level[ws.next_level.size() - 2], ws.next_level.back());
        ++done.bisections;
      }
    }
    std::swap(ws.level, ws.next_level);
  }
  box result = hull(ws.final_boxes);
  frame.outline_components(result, clGreen, psSolid, 1, 2, 1);
  done.final_boxes = static_cast<int>(ws.final_boxes.size());
  if (report != nullptr) *report = done;
  return result;
}

}  // namespace psse
