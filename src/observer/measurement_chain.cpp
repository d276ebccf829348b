#include "observer/measurement_chain.h"

#include <algorithm>

#include "estimation/geometric_contractors.h"
#include "interval/contractors.h"
#include "observer/cached_terms.h"
#include "observer/motion_model.h"
#include "observer/simd_chain.h"

namespace psse {

namespace {

bool filled(const window_state& X) {
  return !X.x.empty && !X.y.empty && !X.theta.empty && !X.v.empty;
}

// No position nor heading is left: the later steps keep them empty.
bool lost_position(const window_state& X) { return X.x.empty && X.y.empty && X.theta.empty; }

// The speed at time k + 1 of a chain with speed v at time k.
interval next_speed(const window_model& model, const window_time* states, int k,
                    const interval& v) {
  return intersect(speed_after(model.dt, model.p2, model.steps[k].thrust, v),
                   states[k + 1].state.v);
}

// The speed at the newest time of a chain with speed v at time k: stepped
// until it meets a time whose state has its bits, which knows the rest.
interval speed_at_end(const window_model& model, const std::vector<window_time>& states, int k,
                      interval v) {
  const int m = model.m;
  for (; k <= m - 2; ++k) {
    if (same_bits(v, states[k].state.v)) return states[k].speed_end;
    v = next_speed(model, states.data(), k, v);
  }
  return v;
}

// The sines of the reduced bounds the heading terms of t are made of
// (sin_with, cos in interval.h), by their bits, from the bound caches that
// have just computed them.
void keep_bound_sines(window_time& t, heading_terms& cache) {
  const interval cos_argument = reduce_to_period(t.state.theta + interval(half_pi), two_pi);
  const interval sin_argument = reduce_to_period(t.state.theta, two_pi);
  t.sine_keys[0] = cos_argument.inf,
  t.sines[0] = cached_sin(cache.cos_cache.lower, cos_argument.inf);
  t.sine_keys[1] = cos_argument.sup,
  t.sines[1] = cached_sin(cache.cos_cache.upper, cos_argument.sup);
  t.sine_keys[2] = sin_argument.inf,
  t.sines[2] = cached_sin(cache.sin_cache.lower, sin_argument.inf);
  t.sine_keys[3] = sin_argument.sup,
  t.sines[3] = cached_sin(cache.sin_cache.upper, sin_argument.sup);
}

// How many times the retrodiction finishes between two publications.
constexpr int ready_stride = 8;

// The chains that keep their headings: each measurement i in slot
// i mod chain_slots, as long as the slots of a thread keep at most
// chain_heading_budget headings (m each).
constexpr int chain_heading_budget = 1 << 16;

int chain_slots(int m) { return std::max(1, std::min(m, chain_heading_budget / std::max(m, 1))); }

// The headings of slot i mod chain_slots sized for the window: they
// allocate only when the window's length changes.
std::vector<chain_heading>& chain_headings_of(const window_model& model,
                                              std::vector<time_cache>& caches, int i) {
  std::vector<chain_heading>& kept = caches[i % chain_slots(model.m)].chain_headings;
  const std::size_t m = static_cast<std::size_t>(model.m);
  if (kept.size() != m) kept.assign(m, chain_heading{});
  return kept;
}

bool same_heading(const chain_heading& e, const interval& theta, double dt) {
  return e.filled && same_bits(e.theta_inf, theta.inf) && same_bits(e.theta_sup, theta.sup) &&
         same_bits(e.dt, dt);
}

// The terms of a non-empty heading, which are never empty.
void keep_heading(chain_heading& e, const interval& theta, double dt,
                  const heading_step<interval>& h) {
  e = {.theta_inf = theta.inf,
       .theta_sup = theta.sup,
       .dt = dt,
       .dt_cos_inf = h.dt_cos.inf,
       .dt_cos_sup = h.dt_cos.sup,
       .dt_sin_inf = h.dt_sin.inf,
       .dt_sin_sup = h.dt_sin.sup,
       .filled = true};
}

interval filled_interval(double inf, double sup) {
  interval I;
  I.inf = inf, I.sup = sup, I.empty = false;
  return I;
}

// The heading terms of a chain's own heading at time j: the ones it had
// there last, or computed and kept.
heading_step<interval> own_heading(const window_model& model, std::vector<time_cache>& caches,
                                   chain_heading& e, int j, const interval& theta) {
  if (same_heading(e, theta, model.dt)) {
    return {filled_interval(e.dt_cos_inf, e.dt_cos_sup),
            filled_interval(e.dt_sin_inf, e.dt_sin_sup)};
  }
  const heading_step<interval>& h = heading_at(caches[j].heading, model.dt, theta);
  keep_heading(e, theta, model.dt, h);
  return h;
}

// One step of the model from time j, narrowed by the state at j + 1, for any
// state: the steps a chain takes once a component is empty.
void plain_step(const window_model& model, const std::vector<window_time>& states,
                std::vector<time_cache>& caches, int j, window_state& X) {
  predict_state(cached_terms{model, model.steps[j], caches[j]}, X.x, X.y, X.theta, X.v, X.x, X.y,
                X.theta, X.v);
  const window_state& S = states[j + 1].state;
  narrow(X.x, S.x);
  narrow(X.y, S.y);
  narrow(X.theta, S.theta);
  narrow(X.v, S.v);
}

// The steps from time j while no component of X is empty, nor of any later
// state; returns the time reached. The heading and the speed take the
// window's shared terms while they have the bits of the window's own. The
// terms of a non-empty heading are never empty, so every operation runs
// without its empty checks but the narrowing's. The state stays in locals
// until the end, out of the caches' reach.
int carry_filled(const window_model& model, const std::vector<window_time>& states,
                 std::vector<time_cache>& caches, int j, chain_heading* kept, window_state& X) {
  const int m = model.m;
  heading_step<interval> own;
  interval x = X.x, y = X.y, theta = X.theta, v = X.v;
  bool heading_shared = same_bits(theta, states[j].state.theta);
  bool speed_shared = same_bits(v, states[j].state.v);
  for (; j <= m - 2;) {
    const window_time& now = states[j];
    const window_state& S = states[j + 1].state;
    if (!heading_shared) own = own_heading(model, caches, kept[j], j, theta);
    const heading_step<interval>& h = heading_shared ? now.heading : own;
    x = intersect_nonempty(add_nonempty(x, mul_nonempty(h.dt_cos, v)), S.x);
    y = intersect_nonempty(add_nonempty(y, mul_nonempty(h.dt_sin, v)), S.y);
    if (heading_shared && now.heading_kept) {
      theta = S.theta;
    } else {
      theta = intersect_nonempty(add_nonempty(theta, model.steps[j].turn), S.theta);
      heading_shared = same_bits(theta, S.theta);
    }
    if (speed_shared && now.speed_kept) {
      v = S.v;
    } else {
      v = next_speed(model, states.data(), j, v);
      speed_shared = same_bits(v, S.v);
    }
    ++j;
    if (x.empty || y.empty || theta.empty || v.empty) break;
  }
  X = {x, y, theta, v};
  return j;
}

}  // namespace

void retrodict_window(const window_model& model, const box& B, std::vector<time_cache>& caches,
                      std::vector<window_time>& states, const retrodiction_outlet& outlet) {
  const int m = model.m;
  states.resize(static_cast<std::size_t>(m));
  window_time& newest = states[m - 1];
  newest.state = {B[1], B[2], B[3], B[4]};
  // The empty speed a chain's steps would give, not B's own bounds.
  newest.speed_end = newest.state.v.empty ? interval() : newest.state.v;
  newest.filled = filled(newest.state);
  newest.heading_kept = newest.speed_kept = false;
  int handed = m;  // the states from here on are in the outlet
  const auto hand_out = [&](int i) {
    std::copy(states.begin() + i, states.begin() + handed, outlet.states->begin() + i);
    outlet.ready->store(i, std::memory_order_release);
    handed = i;
  };
  for (int i = m - 2; i >= 0; --i) {
    window_time& t = states[i];
    const window_time& later = states[i + 1];
    retrodict_state(cached_terms{model, model.steps[i], caches[i]}, later.state.x, later.state.y,
                    later.state.theta, later.state.v, t.state.x, t.state.y, t.state.theta,
                    t.state.v);
    // The retrodiction has just computed these terms: a hit of the cache.
    t.heading = heading_at(caches[i].heading, model.dt, t.state.theta);
    keep_bound_sines(t, caches[i].heading);
    t.heading_kept = same_bits(intersect(t.state.theta + model.steps[i].turn, later.state.theta),
                               later.state.theta);
    const interval v = next_speed(model, states.data(), i, t.state.v);
    t.speed_kept = same_bits(v, later.state.v);
    t.speed_end = t.speed_kept ? later.speed_end : speed_at_end(model, states, i + 1, v);
    t.filled = later.filled && filled(t.state);
    // A few times at a time: each store takes the line from the threads
    // that watch it.
    if (outlet.states != nullptr && handed - i == ready_stride) hand_out(i);
  }
  if (outlet.states != nullptr && handed > 0) hand_out(0);
}

namespace {

// Measurement i imposed at its own time: the chain's state there.
window_state imposed_state(const window_model& model, const std::vector<window_time>& states,
                           std::vector<time_cache>& caches, int i) {
  const double alpha = model.steps[i].alpha;
  window_state X = states[i].state;
  interval Theta_s = interval(alpha) + X.theta;
  interval D = model.steps[i].range;
  contract_range(D, X.x, X.y, Theta_s, *model.map, caches[i].range);
  contract_add_const(Theta_s, alpha, X.theta, -1);
  return X;
}

bool enters_filled(const std::vector<window_time>& states, int i, const window_state& X) {
  return states[i].filled && filled(X);
}

// The chain from state X at time j to the newest time, in result.
void finish_chain(const window_model& model, const box& B, const std::vector<window_time>& states,
                  std::vector<time_cache>& caches, int j, window_state X, box& result) {
  const int m = model.m;
  for (; j <= m - 2 && !lost_position(X); ++j) plain_step(model, states, caches, j, X);
  if (j <= m - 2) {
    // Only the speed is left to carry: the position and heading steps would
    // give the empty interval at each step.
    X.v = speed_at_end(model, states, j, X.v);
    X.x = X.y = X.theta = interval();
  }
  result = B;
  result[1] = X.x;
  result[2] = X.y;
  result[3] = X.theta;
  result[4] = X.v;
}

// What a lane kernel leaves in an empty component is its bounds as they
// came; the operations give the empty interval's own.
void settle_empty(interval& I) {
  if (I.empty) I = interval();
}

using lane_kernel = void (*)(const lane_window&, lane_chain*, int);

// The kernel of a lane path; none for the scalar steps.
lane_kernel kernel_of(chain_path path) {
  switch (path) {
    case chain_path::sse2:
      return carry_lanes_sse2;
    case chain_path::avx2:
      return carry_lanes_avx2;
    case chain_path::avx512:
      return carry_lanes_avx512;
    case chain_path::scalar:
      break;
  }
  return nullptr;
}

constexpr int widest_lanes = 8;

}  // namespace

void carry_measurement(const window_model& model, const box& B,
                       const std::vector<window_time>& states, std::vector<time_cache>& caches,
                       int i, box& result) {
  window_state X = imposed_state(model, states, caches, i);
  int j = i;
  if (enters_filled(states, i, X)) {
    j = carry_filled(model, states, caches, i, chain_headings_of(model, caches, i).data(), X);
  }
  finish_chain(model, B, states, caches, j, X, result);
}

void carry_measurements(chain_path path, const window_model& model, const box& B,
                        const std::vector<window_time>& states, std::vector<time_cache>& caches,
                        int first, int count, box* results) {
  const lane_kernel kernel = kernel_of(path);
  const int width = chain_lane_width(path);
  if (kernel == nullptr) {
    for (int k = 0; k < count; ++k) {
      carry_measurement(model, B, states, caches, first + k, results[k]);
    }
    return;
  }
  const lane_window w{&model, model.m, model.dt, states.data(), model.steps.data(), caches.data()};
  lane_chain group[widest_lanes];
  int measurement[widest_lanes];
  int n = 0;
  const auto carry_group = [&] {
    kernel(w, group, n);
    for (int g = 0; g < n; ++g) {
      lane_chain& c = group[g];
      settle_empty(c.X.x), settle_empty(c.X.y), settle_empty(c.X.theta), settle_empty(c.X.v);
      finish_chain(model, B, states, caches, c.time, c.X, results[measurement[g] - first]);
    }
    n = 0;
  };
  for (int i = first; i < first + count; ++i) {
    const window_state X = imposed_state(model, states, caches, i);
    if (!enters_filled(states, i, X)) {
      finish_chain(model, B, states, caches, i, X, results[i - first]);
      continue;
    }
    measurement[n] = i;
    group[n++] = {.time = i,
                  .X = X,
                  .heading_shared = same_bits(X.theta, states[i].state.theta),
                  .speed_shared = same_bits(X.v, states[i].state.v),
                  .headings = chain_headings_of(model, caches, i).data()};
    if (n == width) carry_group();
  }
  if (n > 0) carry_group();
}

double lane_sine(sine_cache& cache, double a) { return cached_sin(cache, a); }

bool lane_speed(const lane_window& w, int j, double& inf, double& sup) {
  interval v;
  v.inf = inf, v.sup = sup, v.empty = false;
  v = next_speed(*w.model, w.states, j, v);
  inf = v.inf, sup = v.sup;
  return !v.empty;
}

}  // namespace psse
