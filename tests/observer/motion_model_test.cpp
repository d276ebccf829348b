#include "observer/motion_model.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "observer/cached_terms.h"
#include "observer/estimation_workspace.h"
#include "observer/observer.h"
#include "observer/relaxed_set_inversion.h"

namespace psse {
namespace {

bool same_bounds(const interval& A, const interval& B) {
  if (A.empty || B.empty) return A.empty && B.empty;
  return std::bit_cast<std::uint64_t>(A.inf) == std::bit_cast<std::uint64_t>(B.inf) &&
         std::bit_cast<std::uint64_t>(A.sup) == std::bit_cast<std::uint64_t>(B.sup);
}

struct state {
  interval x, y, theta, v;
};

void expect_same_bounds(const state& got, const state& want) {
  EXPECT_TRUE(same_bounds(got.x, want.x)) << got.x << " for " << want.x;
  EXPECT_TRUE(same_bounds(got.y, want.y)) << got.y << " for " << want.y;
  EXPECT_TRUE(same_bounds(got.theta, want.theta)) << got.theta << " for " << want.theta;
  EXPECT_TRUE(same_bounds(got.v, want.v)) << got.v << " for " << want.v;
}

// One step of a window, and the state it is applied to. The table is run
// in order through one cache, each case keeping most of what the one
// before it had, so that a cache keyed on too little hands out a stale term.
struct step_case {
  const char* what;
  double dt, p2, u1, u2;
  interval y, theta, v;  // x is [1, 2] throughout

  state start() const { return {interval(1, 2), y, theta, v}; }
};

const interval y_a(2, 3);
const interval theta_a(0.3, 0.4);
const interval speed(0.5, 0.8);

const step_case cases[] = {
    {"first use", 0.01, 1, 0.1, 0.1, y_a, theta_a, speed},
    {"same heading and speed, another dt", 0.3, 1, 0.1, 0.1, y_a, theta_a, speed},
    {"same speed and thrust, another p2", 0.3, 3, 0.1, 0.1, y_a, theta_a, speed},
    {"same speed, another thrust", 0.3, 3, 0.3, 0.0, y_a, theta_a, speed},
    {"a heading from 0", 0.3, 3, 0.1, 0.1, interval(-0.0), interval(0.0, 0.2), speed},
    // Equal to the last heading but for the sign of its zero, which the
    // sine keeps and y then shows.
    {"the same from -0", 0.3, 3, 0.1, 0.1, interval(-0.0), interval(-0.0, 0.2), speed},
    {"no heading", 0.3, 3, 0.1, 0.1, y_a, interval(), speed},
    {"no speed", 0.3, 3, 0.1, 0.1, y_a, theta_a, interval()},
};

observer one_step_window(const step_case& c) {
  observer o;
  o.m = 1;
  o.p2 = c.p2;
  o.p3 = 2;
  o.p4 = 0.5;
  o.window_u1.push_back(c.u1);
  o.window_u2.push_back(c.u2);
  o.window_alpha.push_back(0);
  o.window_range.push_back(interval(1, 2));
  o.window_flag.push_back(1);
  return o;
}

// The window's chains reuse terms from one call to the next; every value
// must still be the one the plain steps compute afresh, to the bit.
TEST(MotionModel, CachedTermsGiveThePlainStepsBits) {
  time_cache forward, backward;
  window_model model;
  for (const step_case& c : cases) {
    SCOPED_TRACE(c.what);
    const observer o = one_step_window(c);
    load_window(c.dt, o, model);
    const state s = c.start();

    state plain, cached;
    state_prediction(c.dt, o, plain.x, plain.y, plain.theta, plain.v, s.x, s.y, s.theta, s.v, c.u1,
                     c.u2);
    predict_state(cached_terms{model, model.steps[0], forward}, s.x, s.y, s.theta, s.v, cached.x,
                  cached.y, cached.theta, cached.v);
    expect_same_bounds(cached, plain);

    state_retrodiction(c.dt, o, s.x, s.y, s.theta, s.v, plain.x, plain.y, plain.theta, plain.v,
                       c.u1, c.u2);
    retrodict_state(cached_terms{model, model.steps[0], backward}, s.x, s.y, s.theta, s.v, cached.x,
                    cached.y, cached.theta, cached.v);
    expect_same_bounds(cached, plain);
  }
}

// The chains step their states in place.
TEST(MotionModel, StepsInPlaceGiveTheStepsIntoOtherIntervals) {
  for (const step_case& c : cases) {
    SCOPED_TRACE(c.what);
    const observer o = one_step_window(c);
    const state s = c.start();

    state apart, in_place = s;
    state_prediction(c.dt, o, apart.x, apart.y, apart.theta, apart.v, s.x, s.y, s.theta, s.v, c.u1,
                     c.u2);
    state_prediction(c.dt, o, in_place.x, in_place.y, in_place.theta, in_place.v, in_place.x,
                     in_place.y, in_place.theta, in_place.v, c.u1, c.u2);
    expect_same_bounds(in_place, apart);

    in_place = s;
    state_retrodiction(c.dt, o, s.x, s.y, s.theta, s.v, apart.x, apart.y, apart.theta, apart.v,
                       c.u1, c.u2);
    state_retrodiction(c.dt, o, in_place.x, in_place.y, in_place.theta, in_place.v, in_place.x,
                       in_place.y, in_place.theta, in_place.v, c.u1, c.u2);
    expect_same_bounds(in_place, apart);
  }
}

}  // namespace
}  // namespace psse
