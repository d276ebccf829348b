// The lane kernel, once for every lane type: included only by the
// translation units of simd_chain.h's kernels, each built for its own
// instruction set. It uses nothing inline from the rest of the program, so
// that no function built for one instruction set stands in for another's.
//
// Lane l carries chains[l] from its start time on; a lane joins at its
// chain's start time and leaves when a component of its chain becomes
// empty. Each step is carry_filled's (measurement_chain.cpp), operation for
// operation: the heading terms of the window where the lane's heading has
// its bits, else the lane's own (those its chain kept at this time, or
// heading_at's computation without its memo of the last heading, which only
// saves work); the heading one step on computed in every lane, since where
// the window keeps it the computation gives its bits.
#pragma once

#include "interval/simd_interval.h"
#include "observer/simd_chain.h"

namespace psse {

template <class L>
struct chain_lanes {
  static constexpr int width = L::width;
  using vec = typename L::vec;
  using lanes = lane_interval<L>;

  // The lanes' states spilled, component bounds in the order x, y, θ, v.
  alignas(64) double spill[8][width] = {};
  alignas(64) double sines[2][width] = {};  // a lane's two bound sines
  alignas(64) double own[4][width] = {};    // a lane's own heading terms
  lanes x{}, y{}, theta{}, v{};

  void store() {
    L::store(spill[0], x.inf), L::store(spill[1], x.sup);
    L::store(spill[2], y.inf), L::store(spill[3], y.sup);
    L::store(spill[4], theta.inf), L::store(spill[5], theta.sup);
    L::store(spill[6], v.inf), L::store(spill[7], v.sup);
  }
  void load() {
    x = {L::load(spill[0]), L::load(spill[1])};
    y = {L::load(spill[2]), L::load(spill[3])};
    theta = {L::load(spill[4]), L::load(spill[5])};
    v = {L::load(spill[6]), L::load(spill[7])};
  }
  void put(int l, const window_state& X) {
    const interval* c[] = {&X.x, &X.y, &X.theta, &X.v};
    for (int k = 0; k < 4; ++k) spill[2 * k][l] = c[k]->inf, spill[2 * k + 1][l] = c[k]->sup;
  }
  void take(int l, unsigned empty_bits, window_state& X) const {
    interval* c[] = {&X.x, &X.y, &X.theta, &X.v};
    for (int k = 0; k < 4; ++k) {
      c[k]->inf = spill[2 * k][l];
      c[k]->sup = spill[2 * k + 1][l];
      c[k]->empty = ((empty_bits >> (k * width + l)) & 1) != 0;
    }
  }
};

template <class L>
lane_interval<L> broadcast(const interval& I) {
  return broadcast_lanes<L>(I.inf, I.sup);
}

// The lanes whose argument has the bits of one of the window's two keys or
// of a key of the bound's cache, their sines put in `sines`: the sine of
// the same bits, looked up for all lanes at once.
template <class L>
typename L::mask known_sines(typename L::vec argument, const double* keys, const double* key_sines,
                             const sine_cache& cache, typename L::vec& sines) {
  typename L::mask known = L::same_bits(argument, L::set1(keys[0]));
  sines = L::select(known, L::set1(key_sines[0]), sines);
  const typename L::mask at1 = L::same_bits(argument, L::set1(keys[1]));
  sines = L::select(at1, L::set1(key_sines[1]), sines);
  known = L::either(known, at1);
  for (int e = 0; e < sine_cache::size; ++e) {
    const double key = __builtin_bit_cast(double, cache.keys[e]);
    const typename L::mask at = L::same_bits(argument, L::set1(key));
    sines = L::select(at, L::set1(cache.values[e]), sines);
    known = L::either(known, at);
  }
  return known;
}

// sin_with (interval.h) in the lanes `own` with the bound sines of `cache`:
// a point takes its lower sine; otherwise the bounds reduced to the first
// period, the whole of [-1, 1] over more than a period, else the sines of
// the reduced bounds and the extrema strictly between them. The meet with
// [-1, 1] is never empty: sines lie in it, and a NaN meets it. A bound with
// the bits of one of the window's two (keys, with their sines) or of one in
// the cache takes its sine from there; only the others are computed, lane
// by lane.
template <class L>
lane_interval<L> sine_lanes(const lane_interval<L>& X, unsigned own, interval_sine_cache& cache,
                            const double* keys, const double* key_sines, chain_lanes<L>& c) {
  using vec = typename L::vec;
  using mask = typename L::mask;
  const vec zero = L::set1(0.0), period = L::set1(two_pi);
  const vec minus_one = L::set1(-1.0), one = L::set1(1.0);
  const mask point = L::eq(X.inf, X.sup);
  const mask reduced = L::both(L::le(zero, X.inf), L::lt(X.inf, period));
  const vec k = L::floor(L::div(X.inf, period));
  const lane_interval<L> shifted =
      ordered_lanes<L>(L::sub(X.inf, L::mul(k, period)), L::sub(X.sup, L::mul(k, period)));
  const lane_interval<L> M = {L::select(reduced, X.inf, shifted.inf),
                              L::select(reduced, X.sup, shifted.sup)};
  const mask wide = L::gt(L::sub(X.sup, X.inf), period);
  const vec lower_argument = L::select(point, X.inf, M.inf);
  vec s1 = L::set1(0.0), s2 = L::set1(0.0);
  const mask lower_known = known_sines<L>(lower_argument, keys, key_sines, cache.lower, s1);
  const mask upper_known = known_sines<L>(M.sup, keys, key_sines, cache.upper, s2);
  const unsigned needed = own & ~L::bits(wide);
  const unsigned lower_needed = needed & ~L::bits(lower_known);
  const unsigned upper_needed = needed & ~L::bits(point) & ~L::bits(upper_known);
  if ((lower_needed | upper_needed) != 0) {
    // One lane after the other: a lane may find what the one before it put
    // in the cache.
    L::store(c.sines[0], lower_argument), L::store(c.sines[1], M.sup);
    for (unsigned b = lower_needed; b != 0; b &= b - 1) {
      const int l = __builtin_ctz(b);
      c.sines[0][l] = lane_sine(cache.lower, c.sines[0][l]);
    }
    for (unsigned b = upper_needed; b != 0; b &= b - 1) {
      const int l = __builtin_ctz(b);
      c.sines[1][l] = lane_sine(cache.upper, c.sines[1][l]);
    }
    s1 = L::select(lower_known, s1, L::load(c.sines[0]));
    s2 = L::select(upper_known, s2, L::load(c.sines[1]));
  }
  const auto inside = [&](double v) {
    const vec at = L::set1(v);
    return L::both(L::lt(M.inf, at), L::lt(at, M.sup));
  };
  const vec lower = L::select(L::either(inside(three_half_pi), inside(seven_half_pi)), minus_one,
                              L::lesser(s2, s1));
  const vec upper =
      L::select(L::either(inside(half_pi), inside(five_half_pi)), one, L::greater(s2, s1));
  mask never_empty;
  const lane_interval<L> met =
      intersect_lanes<L>({minus_one, one}, ordered_lanes<L>(lower, upper), &never_empty);
  return {L::select(point, s1, L::select(wide, minus_one, met.inf)),
          L::select(point, s1, L::select(wide, one, met.sup))};
}

// dt times a non-empty interval, as operator*(double, interval).
template <class L>
lane_interval<L> scaled_lanes(typename L::vec dt, const lane_interval<L>& X) {
  return ordered_lanes<L>(bound_product_lanes<L>(dt, X.inf), bound_product_lanes<L>(dt, X.sup));
}

// heading_at's terms for the lanes `own`: dt cos θ and dt sin θ, the cosine
// the sine of θ + π/2, through the time's bound sines.
template <class L>
void own_heading_lanes(const lane_interval<L>& theta, unsigned own, const window_time& now,
                       heading_terms& cache, double dt, chain_lanes<L>& c, lane_interval<L>& dt_cos,
                       lane_interval<L>& dt_sin) {
  const typename L::vec step = L::set1(dt);
  const lane_interval<L> shifted = add_lanes<L>(theta, broadcast_lanes<L>(half_pi, half_pi));
  dt_cos = scaled_lanes<L>(
      step, sine_lanes<L>(shifted, own, cache.cos_cache, now.sine_keys, now.sines, c));
  dt_sin = scaled_lanes<L>(
      step, sine_lanes<L>(theta, own, cache.sin_cache, now.sine_keys + 2, now.sines + 2, c));
}

// Internal: a function of one instruction set in each unit.
static inline bool same_bits_of(double a, double b) {
  return __builtin_bit_cast(unsigned long long, a) == __builtin_bit_cast(unsigned long long, b);
}

// The heading terms of the lanes `own` at time j into c.own: the ones each
// chain had there last (its chain heading), else computed in the lanes and
// kept for the next time.
template <class L>
void own_headings(const lane_window& w, int j, unsigned own, const lane_chain* chains,
                  chain_lanes<L>& c) {
  L::store(c.spill[4], c.theta.inf), L::store(c.spill[5], c.theta.sup);
  unsigned missed = 0;
  for (unsigned b = own; b != 0; b &= b - 1) {
    const int l = __builtin_ctz(b);
    const chain_heading& e = chains[l].headings[j];
    if (e.filled && same_bits_of(e.theta_inf, c.spill[4][l]) &&
        same_bits_of(e.theta_sup, c.spill[5][l]) && same_bits_of(e.dt, w.dt)) {
      c.own[0][l] = e.dt_cos_inf, c.own[1][l] = e.dt_cos_sup;
      c.own[2][l] = e.dt_sin_inf, c.own[3][l] = e.dt_sin_sup;
    } else {
      missed |= 1u << l;
    }
  }
  if (missed == 0) return;
  lane_interval<L> dt_cos, dt_sin;
  own_heading_lanes<L>(c.theta, missed, w.states[j], w.caches[j].heading, w.dt, c, dt_cos, dt_sin);
  alignas(64) double terms[4][L::width];
  L::store(terms[0], dt_cos.inf), L::store(terms[1], dt_cos.sup);
  L::store(terms[2], dt_sin.inf), L::store(terms[3], dt_sin.sup);
  for (unsigned b = missed; b != 0; b &= b - 1) {
    const int l = __builtin_ctz(b);
    for (int k = 0; k < 4; ++k) c.own[k][l] = terms[k][l];
    chain_heading& e = chains[l].headings[j];
    e.theta_inf = c.spill[4][l], e.theta_sup = c.spill[5][l], e.dt = w.dt;
    e.dt_cos_inf = terms[0][l], e.dt_cos_sup = terms[1][l];
    e.dt_sin_inf = terms[2][l], e.dt_sin_sup = terms[3][l];
    e.filled = true;
  }
}

template <class L>
void carry_lanes(const lane_window& w, lane_chain* chains, int count) {
  constexpr int width = L::width;
  using mask = typename L::mask;
  chain_lanes<L> c;
  unsigned active = 0, heading_shared = 0, speed_shared = 0;
  int next = 0;
  int j = chains[0].time;
  for (; j <= w.m - 2; ++j) {
    if (next < count && chains[next].time == j) {
      c.store();
      c.put(next, chains[next].X);
      c.load();
      const unsigned bit = 1u << next;
      active |= bit;
      if (chains[next].heading_shared) heading_shared |= bit;
      if (chains[next].speed_shared) speed_shared |= bit;
      ++next;
    }
    if (active == 0) {
      if (next == count) break;
      j = chains[next].time - 1;
      continue;
    }
    const window_time& now = w.states[j];
    const window_state& S = w.states[j + 1].state;
    lane_interval<L> dt_cos = broadcast<L>(now.heading.dt_cos);
    lane_interval<L> dt_sin = broadcast<L>(now.heading.dt_sin);
    if (const unsigned own = active & ~heading_shared) {
      own_headings<L>(w, j, own, chains, c);
      const mask m = L::of_bits(own);
      dt_cos = {L::select(m, L::load(c.own[0]), dt_cos.inf),
                L::select(m, L::load(c.own[1]), dt_cos.sup)};
      dt_sin = {L::select(m, L::load(c.own[2]), dt_sin.inf),
                L::select(m, L::load(c.own[3]), dt_sin.sup)};
    }
    mask x_empty, y_empty, theta_empty;
    c.x = intersect_lanes<L>(add_lanes<L>(c.x, mul_lanes<L>(dt_cos, c.v)), broadcast<L>(S.x),
                             &x_empty);
    c.y = intersect_lanes<L>(add_lanes<L>(c.y, mul_lanes<L>(dt_sin, c.v)), broadcast<L>(S.y),
                             &y_empty);
    const lane_interval<L> S_theta = broadcast<L>(S.theta);
    c.theta = intersect_lanes<L>(add_lanes<L>(c.theta, broadcast<L>(w.steps[j].turn)), S_theta,
                                 &theta_empty);
    heading_shared = L::bits(same_bits_lanes<L>(c.theta, S_theta)) & active;
    const lane_interval<L> S_v = broadcast<L>(S.v);
    unsigned v_empty = 0;
    if (const unsigned slow = active & ~(now.speed_kept ? speed_shared : 0u)) {
      L::store(c.spill[6], c.v.inf), L::store(c.spill[7], c.v.sup);
      for (unsigned b = slow; b != 0; b &= b - 1) {
        const int l = __builtin_ctz(b);
        if (!lane_speed(w, j, c.spill[6][l], c.spill[7][l])) v_empty |= 1u << l;
      }
      const mask m = L::of_bits(slow);
      c.v = {L::select(m, L::load(c.spill[6]), S_v.inf),
             L::select(m, L::load(c.spill[7]), S_v.sup)};
      speed_shared = L::bits(same_bits_lanes<L>(c.v, S_v)) & active & ~v_empty;
    } else {
      c.v = S_v;
    }
    const unsigned x_gone = L::bits(x_empty), y_gone = L::bits(y_empty);
    const unsigned theta_gone = L::bits(theta_empty);
    if (const unsigned gone = (x_gone | y_gone | theta_gone | v_empty) & active) {
      c.store();
      const unsigned empty_bits =
          x_gone | y_gone << width | theta_gone << 2 * width | v_empty << 3 * width;
      for (unsigned b = gone; b != 0; b &= b - 1) {
        const int l = __builtin_ctz(b);
        c.take(l, empty_bits, chains[l].X);
        chains[l].time = j + 1;
      }
      active &= ~gone;
    }
  }
  if (active != 0) {
    c.store();
    for (unsigned b = active; b != 0; b &= b - 1) {
      const int l = __builtin_ctz(b);
      c.take(l, 0, chains[l].X);
      chains[l].time = j;
    }
  }
}

}  // namespace psse
