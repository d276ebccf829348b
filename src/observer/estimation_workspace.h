// What the estimator keeps from one contraction, paving and step to the next:
// the window laid out flat with the motion model's terms of each step, and
// the containers of the paving, so that a run's steps do not allocate once
// the windows are full.
#pragma once

#include <atomic>
#include <vector>

#include "estimation/basin_map.h"
#include "estimation/geometric_contractors.h"
#include "interval/box.h"
#include "interval/interval.h"
#include "interval/sine_cache.h"
#include "observer/motion_model.h"
#include "observer/thread_team.h"

namespace psse {

// One step of the window and the model's terms that depend only on its
// controls, each evaluated as the model's own expression writes it.
struct window_step {
  double alpha = 0;
  interval range;
  interval turn;         // dt p4 (u2 - u1)
  interval thrust;       // (u1 + u2) p3, forwards
  interval back_thrust;  // dt p3 (u1 + u2), backwards
};

// The window as one paving reads it, copied from the observer's windows.
struct window_model {
  double dt = 0;
  double p2 = 0;
  interval back_damping;  // 1 - dt p2
  int m = 0;
  int q = 0;
  bool full = false;  // m > 0 and the windows hold m entries
  const basin_map* map = nullptr;
  std::vector<window_step> steps;
};

// The state of one time of the window.
struct window_state {
  interval x, y, theta, v;
};

// dt cos θ and dt sin θ of the last heading seen at one time of the window,
// and the bound sines behind them. Chains of successive measurements often
// carry the very same heading, or headings that share bounds.
struct heading_terms {
  interval theta;  // empty at first, which the empty terms then match
  double dt = 0;
  heading_step<interval> terms;
  interval_sine_cache cos_cache;
  interval_sine_cache sin_cache;
};

// The speed one step after v at one time of the window, and what it was
// computed with.
struct speed_terms {
  interval v;  // empty at first, which v_next then matches
  interval thrust;
  double dt = 0;
  double p2 = 0;
  interval v_next;
};

// What the contractions remember at one time of the window.
// The heading terms one chain had at one time when it last came by, by the
// bits of its heading and of dt: the passes of a box, and the boxes of a
// paving, carry the same headings through their chains again and again.
struct chain_heading {
  double theta_inf = 0, theta_sup = 0, dt = 0;
  double dt_cos_inf = 0, dt_cos_sup = 0, dt_sin_inf = 0, dt_sin_sup = 0;
  bool filled = false;  // false until a chain has come by
};

struct time_cache {
  heading_terms heading;
  speed_terms speed;
  range_sine_cache range;  // for the measurement of this time
  // The chain of this time's measurement (of every measurement i whose slot
  // i mod measurement_chain.cpp's chain_slots is this time): its own
  // heading terms at each time of the window, sized there.
  std::vector<chain_heading> chain_headings;
};

// One time of the window in one pass: its state, and what every chain that
// reaches this time with the state's own heading or speed reuses, computed
// once for all of them.
struct window_time {
  window_state state;
  heading_step<interval> heading;  // dt cos θ and dt sin θ of state.theta
  // One step on from this state, narrowed by the next state, gives the next
  // state's heading (speed) bit for bit.
  bool heading_kept = false;
  bool speed_kept = false;
  // This state and every later one have no empty component.
  bool filled = false;
  // The bounds of θ + π/2 and of θ (state.theta) reduced to the first
  // period, and their sines: a chain's heading whose bound has the bits of
  // one of them has its sine too.
  double sine_keys[4] = {};
  double sines[4] = {};
  // The speed at the newest time of a chain whose speed here has the bits of
  // state.v: the speed does not depend on the rest of the state.
  interval speed_end;
};

// One thread's storage for contracting a box by the window.
struct window_workspace {
  std::vector<window_time> states;
  std::vector<box> results;
  std::vector<time_cache> caches;
};

// How the threads of a level share one box's pass: the next of its blocks
// of chains to take, newest first (the count of blocks or more while none
// is to be taken: its pass is being finished, or the box is at its fixed
// point) and the chains of the pass not yet done; then the same for the
// components of the pass's relaxed intersection.
struct alignas(64) pass_claims {
  std::atomic<int> next{0};
  std::atomic<int> left{0};
  std::atomic<int> next_component{0};
  std::atomic<int> components_left{0};
  // The earliest time whose states are retrodicted so far (m before any):
  // a chain from time i may start once it is at most i. Its own line, for
  // the member that lowers it.
  alignas(64) std::atomic<int> ready{0};

  pass_claims() = default;
  // Storage: copied only while no level is being contracted, and never
  // read before it is set.
  pass_claims(const pass_claims&) {}
  pass_claims& operator=(const pass_claims&) { return *this; }
};

// The paving's storage: one window workspace per thread (for its caches),
// and the run's threads, kept from one paving to the next.
struct paving_workspace {
  window_model window;
  std::vector<window_workspace> team;
  team_slot threads;
  std::vector<box> level;       // the boxes of the level being paved
  std::vector<box> next_level;  // their halves
  std::vector<box> contracted;  // each box of the level at its fixed point
  std::vector<box> final_boxes;
  // With several threads: each box's states and results, the box before
  // its last pass, the boxes to contract and the claims on their passes.
  std::vector<window_workspace> passes;
  std::vector<box> before;
  std::vector<int> moving;
  std::vector<pass_claims> claims;
  std::vector<std::vector<interval>> columns;  // one component of a box's results, per thread
};

}  // namespace psse
