// The motion model's terms at one time of the window, as the contraction's
// chains read them: the controls' terms from load_window, the heading and
// speed terms reused from the time's cache while what they are computed from
// keeps its bits, so that every value is the one fresh_terms would give.
#pragma once

#include <bit>
#include <cstdint>

#include "interval/interval.h"
#include "interval/sine_cache.h"
#include "observer/estimation_workspace.h"
#include "observer/motion_model.h"

namespace psse {

// Keys matched by their bits: 0 and -0, whose sines differ, are two keys,
// and every empty interval is one.
inline bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

inline bool same_bits(const interval& A, const interval& B) {
  if (A.empty || B.empty) return A.empty == B.empty;
  return same_bits(A.inf, B.inf) && same_bits(A.sup, B.sup);
}

// dt cos θ and dt sin θ, reused while the heading at this time (and dt) is
// the same.
[[gnu::flatten]] inline const heading_step<interval>& heading_at(heading_terms& cache, double dt,
                                                                 const interval& theta) {
  if (!same_bits(cache.theta, theta) || !same_bits(cache.dt, dt)) {
    cache.theta = theta;
    cache.dt = dt;
    heading_step_of(
        dt, theta, [&](const interval& a) { return cos(a, cache.cos_cache); },
        [&](const interval& a) { return sin(a, cache.sin_cache); }, cache.terms);
  }
  return cache.terms;
}

// The speed one step later is reused while the speed and the step's terms
// at this time of the window are the same: the speed does not depend on the
// measurement, so the chains of all measurements carry nearly one speed.
struct cached_terms {
  const window_model& model;
  const window_step& step;
  time_cache& cache;

  const heading_step<interval>& heading(const interval& theta) const {
    return heading_at(cache.heading, model.dt, theta);
  }
  const interval& turn() const { return step.turn; }
  const interval& speed_after(const interval& v) const {
    speed_terms& s = cache.speed;
    if (!(same_bits(s.v, v) && same_bits(s.thrust, step.thrust) && same_bits(s.dt, model.dt) &&
          same_bits(s.p2, model.p2))) {
      s.v = v;
      s.thrust = step.thrust;
      s.dt = model.dt;
      s.p2 = model.p2;
      s.v_next = psse::speed_after(model.dt, model.p2, step.thrust, v);
    }
    return s.v_next;
  }
  const interval& back_thrust() const { return step.back_thrust; }
  const interval& back_damping() const { return model.back_damping; }
};

}  // namespace psse
