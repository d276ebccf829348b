#include "observer/relaxed_set_inversion.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "estimation/geometric_contractors.h"
#include "interval/contractors.h"
#include "interval/relaxed_intersection.h"
#include "observer/measurement_chain.h"
#include "observer/motion_model.h"
#include "observer/simd_dispatch.h"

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

// Measurements first to end - 1, each imposed at its own time and carried
// to the current time through the states of the later steps, several at
// once in the lanes of the processor's registers.
void impose_measurements(const window_model& model, const box& B,
                         const std::vector<window_time>& states, std::vector<time_cache>& caches,
                         int first, int end, std::vector<box>& results) {
  carry_measurements(chain_path_in_use(), model, B, states, caches, first, end - first,
                     results.data() + first);
}

void size_for(const window_model& model, window_workspace& ws) {
  // Reused, so this allocates only when the window has grown.
  ws.results.resize(static_cast<std::size_t>(model.m));
  ws.caches.resize(static_cast<std::size_t>(model.m));
}

// The chains of one box a thread takes at a time: two blocks a member ran
// a few hundredths faster than four, and a block is a whole number of the
// lanes' width, so that no group of lanes is cut short by its end.
int chain_block(int chains, int members) {
  const int lanes = chain_lane_width(chain_path_in_use());
  const int share = std::max(1, chains / (2 * members));
  return (share + lanes - 1) / lanes * lanes;
}

}  // namespace

void contract_window(double dt, const observer& obs, box& B) {
  window_model model;
  load_window(dt, obs, model);
  window_workspace ws;
  contract_window(model, B, std::span(&ws, 1), nullptr);
}

void contract_window(const window_model& model, box& B, std::span<window_workspace> storage,
                     thread_team* team) {
  // The windows hold m entries whenever the paving runs; anything shorter
  // gives nothing to contract with.
  if (!model.full || is_empty(B)) return;
  const int m = model.m;
  window_workspace& lead = storage[0];
  for (window_workspace& ws : storage) size_for(model, ws);
  // The window's states, newest = B, each earlier one B pushed back in
  // time, with the terms the chains share.
  retrodict_window(model, B, lead.caches, lead.states);
  if (team != nullptr && team->size() > 1) {
    const int block = chain_block(m, team->size());
    const int blocks = (m + block - 1) / block;
    team->run(blocks, 1, [&](int b, int member) {
      impose_measurements(model, B, lead.states, storage[static_cast<std::size_t>(member)].caches,
                          b * block, std::min(b * block + block, m), lead.results);
    });
  } else {
    impose_measurements(model, B, lead.states, lead.caches, 0, m, lead.results);
  }
  relaxed_intersect(B, m - model.q, lead.results);
}

namespace {

// Contracts b to the fixed point of the window contraction.
void contract_to_fixed_point(const window_model& model, box& b, std::span<window_workspace> team) {
  box before;
  do {
    before = b;
    contract_window(model, b, team, nullptr);
  } while (!is_empty(b) && !(distance(before, b) < fixed_point_tolerance));
}

// Several threads: every thread takes the chains of whichever box of the
// level has some left in its pass, and the thread that ends a box's pass
// finishes it (relaxed intersection, fixed-point test, the next pass's
// states) while the others go on with the other boxes. A level of one box
// keeps every thread on its chains; a level of several has no thread wait
// for the slowest box's pass. Each box goes through the very passes it
// would go through alone, its chains combined in their order.
void contract_level_together(thread_team& team, paving_workspace& ws) {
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
  const int boxes = static_cast<int>(ws.moving.size());
  if (boxes == 0) return;
  for (window_workspace& own : ws.team) size_for(model, own);
  if (ws.claims.size() < ws.moving.size()) ws.claims.resize(ws.moving.size());
  // Block b of a pass holds the chains from first_of(b) to first_of(b - 1)
  // (the newest first: their states are retrodicted first).
  const int block = chain_block(m, team.size());
  const int blocks = (m + block - 1) / block;
  const auto first_of = [&](int b) { return std::max(0, m - (b + 1) * block); };
  for (int t = 0; t < boxes; ++t) {
    ws.claims[t].next.store(blocks, std::memory_order_relaxed);
    ws.claims[t].next_component.store(ws.contracted[ws.moving[t]].dim(), std::memory_order_relaxed);
  }
  ws.columns.resize(ws.team.size());
  std::atomic<int> unopened = 0;        // boxes whose first pass no thread has opened
  std::atomic<int> unfinished = boxes;  // boxes not yet at their fixed point

  // A pass starts from the states of the box retrodicted through the
  // window, newest first; its blocks of chains may be taken as soon as the
  // pass is open, and each is carried once the states it goes through are
  // there. The retrodiction runs in the caches of the member that opens the
  // pass, which stay in that thread's memory.
  const auto open_pass = [&](int t, int member) {
    const int k = ws.moving[t];
    pass_claims& c = ws.claims[t];
    ws.before[k] = ws.contracted[k];
    ws.passes[k].results.resize(static_cast<std::size_t>(m));
    ws.passes[k].states.resize(static_cast<std::size_t>(m));
    c.ready.store(m, std::memory_order_relaxed);
    c.left.store(m, std::memory_order_relaxed);
    c.next.store(0, std::memory_order_release);
    window_workspace& own = ws.team[static_cast<std::size_t>(member)];
    retrodict_window(model, ws.contracted[k], own.caches, own.states,
                     {.states = &ws.passes[k].states, .ready = &c.ready});
  };
  // Once all its components are intersected: the next pass, or the fixed
  // point.
  const auto settle = [&](int t, int member) {
    const int k = ws.moving[t];
    const box& b = ws.contracted[k];
    if (!is_empty(b) && !(distance(ws.before[k], b) < fixed_point_tolerance)) {
      open_pass(t, member);
    } else {
      unfinished.fetch_sub(1, std::memory_order_release);
    }
  };
  // The relaxed intersection of box t, a component at a time (each is its
  // own: the box's is that of each component), so that it takes a few
  // members a quarter of the time it takes one.
  const auto take_component = [&](int t, int member) {
    pass_claims& c = ws.claims[t];
    const int k = ws.moving[t];
    const int components = ws.contracted[k].dim();
    if (c.next_component.load(std::memory_order_relaxed) >= components) return false;
    const int i = c.next_component.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (i > components) return false;
    std::vector<interval>& column = ws.columns[static_cast<std::size_t>(member)];
    column.resize(static_cast<std::size_t>(m));
    const std::vector<box>& results = ws.passes[k].results;
    for (int j = 0; j < m; ++j) column[j] = results[j][i];
    relaxed_intersect(ws.contracted[k][i], m - model.q, column);
    if (c.components_left.fetch_sub(1, std::memory_order_acq_rel) == 1) settle(t, member);
    return true;
  };
  const auto finish_pass = [&](int t, int member) {
    pass_claims& c = ws.claims[t];
    c.components_left.store(ws.contracted[ws.moving[t]].dim(), std::memory_order_relaxed);
    c.next_component.store(0, std::memory_order_release);
    while (take_component(t, member)) {
    }
  };
  // Takes chains of box t if its pass has some left whose states are
  // there; whether it did.
  const auto take_chains = [&](int t, int member) {
    pass_claims& c = ws.claims[t];
    // Looked at before it is added to: a box with no block left is not
    // pushed further past the blocks by every member that looks, nor is a
    // block claimed that would only wait for its states.
    const int next = c.next.load(std::memory_order_relaxed);
    if (next >= blocks || c.ready.load(std::memory_order_relaxed) > first_of(next)) return false;
    // Whichever pass the box is in by then, block b is this member's.
    const int b = c.next.fetch_add(1, std::memory_order_acq_rel);
    if (b >= blocks) return false;
    const int begin = first_of(b), end = m - b * block;
    for (unsigned waits = 1; c.ready.load(std::memory_order_acquire) > begin; ++waits) {
      wait_a_moment(waits);
    }
    const int k = ws.moving[t];
    impose_measurements(model, ws.contracted[k], ws.passes[k].states,
                        ws.team[static_cast<std::size_t>(member)].caches, begin, end,
                        ws.passes[k].results);
    if (c.left.fetch_sub(end - begin, std::memory_order_acq_rel) == end - begin) {
      finish_pass(t, member);
    }
    return true;
  };
  team.run(team.size(), 1, [&](int, int member) {
    for (int t; (t = unopened.fetch_add(1, std::memory_order_relaxed)) < boxes;) {
      open_pass(t, member);
    }
    // Each member looks first at a box of its own, then at the next ones.
    int t = member % boxes;
    unsigned idle = 0;
    while (unfinished.load(std::memory_order_acquire) > 0) {
      bool took = false;
      for (int looked = 0; looked < boxes && !took; ++looked) {
        took = take_chains(t, member) || take_component(t, member);
        if (!took) t = t + 1 == boxes ? 0 : t + 1;
      }
      // Waiting for a pass to be finished or opened.
      if (took) {
        idle = 0;
      } else {
        wait_a_moment(++idle);
      }
    }
  });
}

// Every box of the level at its fixed point, in ws.contracted.
void contract_level(thread_team* team, paving_workspace& ws) {
  const std::size_t n = ws.level.size();
  ws.contracted.resize(n);
  for (std::size_t k = 0; k < n; ++k) ws.contracted[k] = ws.level[k];
  if (team != nullptr) {
    contract_level_together(*team, ws);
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
  // The team is the run's, kept from paving to paving; none for one thread.
  thread_team* team = threads > 1 ? &ws.threads.of_size(threads) : nullptr;
  ws.team.resize(static_cast<std::size_t>(team != nullptr ? team->size() : 1));
  ws.level.assign(1, B0);
  ws.final_boxes.clear();
  paving_report done;
  frame.refresh();
  // Level by level, which is the order of a first-in first-out queue: the
  // contractions of a level depend on nothing else, so they may run at once;
  // what follows them runs in the queue's order.
  while (!ws.level.empty()) {
    contract_level(team, ws);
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
