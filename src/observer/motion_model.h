// The observer's motion model over one step dt with the controls u1, u2:
//
//   x' = x + dt cos θ · v        θ' = θ + dt p4 (u2 - u1)
//   y' = y + dt sin θ · v        v' = v + dt ((u1 + u2) p3 - p2 v)
//
// and the same solved for the earlier state. Written once, over the interval
// type I and over a source of the step's terms, so that every user evaluates
// the same operations in the same order: the observer's own prediction, which
// computes each term afresh, and the window contraction, which reuses them.
// A source of terms `t` provides
//   t.heading(θ)      dt cos θ and dt sin θ (members dt_cos and dt_sin)
//   t.turn()          dt p4 (u2 - u1)
//   t.speed_after(v)  v', through speed_after below
//   t.back_thrust()   dt p3 (u1 + u2)
//   t.back_damping()  1 - dt p2
#pragma once

#include "interval/interval.h"

namespace psse {

// The terms that depend on dt, the gains and the controls only.
inline interval turn_term(double dt, double p4, double u1, double u2) {
  return interval(dt * p4 * (u2 - u1));
}
inline interval thrust_term(double p3, double u1, double u2) { return interval((u1 + u2) * p3); }
inline interval back_thrust_term(double dt, double p3, double u1, double u2) {
  return interval(dt * p3 * (u1 + u2));
}
// What the backward step divides the speed by.
inline double back_damping(double dt, double p2) { return 1 - dt * p2; }
inline interval back_damping_term(double dt, double p2) { return interval(back_damping(dt, p2)); }

template <class I>
struct heading_step {
  I dt_cos;
  I dt_sin;
};

// cos_of and sin_of give the cosine and sine of an I. Written into h, which
// may be a cache's.
template <class I, class Cosine, class Sine>
void heading_step_of(double dt, const I& theta, Cosine&& cos_of, Sine&& sin_of,
                     heading_step<I>& h) {
  h.dt_cos = dt * cos_of(theta);
  h.dt_sin = dt * sin_of(theta);
}

template <class I, class Thrust>
I speed_after(double dt, double p2, const Thrust& thrust, const I& v) {
  return v + dt * (thrust - p2 * v);
}

// In both steps the results are assigned, never intersected, and each
// component is written once the step has read it: a result may be the same
// interval as its own component of the state (x_next as x), never another's.
// Writing in place keeps the chains free of copies.

// One step forward.
template <class I, class Terms>
void predict_state(Terms&& t, const I& x, const I& y, const I& theta, const I& v, I& x_next,
                   I& y_next, I& theta_next, I& v_next) {
  const auto& h = t.heading(theta);
  x_next = x + h.dt_cos * v;
  y_next = y + h.dt_sin * v;
  theta_next = theta + t.turn();
  v_next = t.speed_after(v);
}

// One step backward, from the later state to the earlier one.
template <class I, class Terms>
void retrodict_state(Terms&& t, const I& x_next, const I& y_next, const I& theta_next,
                     const I& v_next, I& x, I& y, I& theta, I& v) {
  theta = theta_next - t.turn();
  v = (v_next - t.back_thrust()) / t.back_damping();
  const auto& h = t.heading(theta);
  x = x_next - h.dt_cos * v;
  y = y_next - h.dt_sin * v;
}

// Every term computed where it is used.
struct fresh_terms {
  double dt;
  double p2, p3, p4;
  double u1, u2;

  heading_step<interval> heading(const interval& theta) const {
    heading_step<interval> h;
    heading_step_of(
        dt, theta, [](const interval& a) { return cos(a); },
        [](const interval& a) { return sin(a); }, h);
    return h;
  }
  interval turn() const { return turn_term(dt, p4, u1, u2); }
  interval speed_after(const interval& v) const {
    return psse::speed_after(dt, p2, thrust_term(p3, u1, u2), v);
  }
  interval back_thrust() const { return back_thrust_term(dt, p3, u1, u2); }
  interval back_damping() const { return back_damping_term(dt, p2); }
};

}  // namespace psse
