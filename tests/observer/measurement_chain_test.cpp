#include "observer/measurement_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "estimation/geometric_contractors.h"
#include "estimation/range_geometry.h"
#include "estimation/test_basins.h"
#include "interval/contractors.h"
#include "observer/motion_model.h"
#include "observer/simd_dispatch.h"

namespace psse {
namespace {

using test_support::log_uniform;
using test_support::square_basin;
using test_support::uniform;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Bounds compared by their bits, an empty interval's too: the chains give
// the empty interval the operations give. A NaN is any NaN: the compiler may
// swap the operands of a sum or product, which decides a NaN's sign.
bool same_bound(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool identical(const interval& A, const interval& B) {
  return A.empty == B.empty && same_bound(A.inf, B.inf) && same_bound(A.sup, B.sup);
}

// The model's terms of one step computed where they are used, no cache.
struct plain_terms {
  const window_model& model;
  const window_step& step;

  heading_step<interval> heading(const interval& theta) const {
    heading_step<interval> h;
    heading_step_of(
        model.dt, theta, [](const interval& a) { return cos(a); },
        [](const interval& a) { return sin(a); }, h);
    return h;
  }
  const interval& turn() const { return step.turn; }
  interval speed_after(const interval& v) const {
    return psse::speed_after(model.dt, model.p2, step.thrust, v);
  }
  const interval& back_thrust() const { return step.back_thrust; }
  const interval& back_damping() const { return model.back_damping; }
};

// The contraction's chains as plainly as they can be written: every step of
// every chain through the model, the speed too once the position is lost.
struct plain_window {
  std::vector<window_state> states;
  std::vector<box> results;
};

plain_window plain_chains(const window_model& model, const box& B) {
  const int m = model.m;
  plain_window w;
  w.states.resize(static_cast<std::size_t>(m));
  w.states[m - 1] = {B[1], B[2], B[3], B[4]};
  for (int i = m - 2; i >= 0; --i) {
    const window_state& later = w.states[i + 1];
    window_state& earlier = w.states[i];
    retrodict_state(plain_terms{model, model.steps[i]}, later.x, later.y, later.theta, later.v,
                    earlier.x, earlier.y, earlier.theta, earlier.v);
  }
  for (int i = 0; i < m; ++i) {
    const double alpha = model.steps[i].alpha;
    window_state X = w.states[i];
    interval Theta_s = interval(alpha) + X.theta;
    interval D = model.steps[i].range;
    contract_range(D, X.x, X.y, Theta_s, *model.map);
    contract_add_const(Theta_s, alpha, X.theta, -1);
    bool lost = false;
    for (int j = i; j <= m - 2; ++j) {
      lost = lost || (X.x.empty && X.y.empty && X.theta.empty);
      predict_state(plain_terms{model, model.steps[j]}, X.x, X.y, X.theta, X.v, X.x, X.y, X.theta,
                    X.v);
      const window_state& S = w.states[j + 1];
      narrow(X.x, S.x);
      narrow(X.y, S.y);
      narrow(X.theta, S.theta);
      narrow(X.v, S.v);
    }
    // A chain that lost its position ends with the empty interval's own
    // bounds, whatever its last steps computed.
    if (lost) X.x = X.y = X.theta = interval();
    box r = B;
    r[1] = X.x;
    r[2] = X.y;
    r[3] = X.theta;
    r[4] = X.v;
    w.results.push_back(r);
  }
  return w;
}

// A vehicle driven through m steps of the square basin, its sonar's ranges
// along alpha_i, about half of them wrong: the window of a run, whose
// chains narrow their headings, lose their positions, and keep the speed.
window_model driven_window(std::mt19937_64& rng, const basin_map& map, int m, window_state& last) {
  window_model model;
  model.dt = 0.1;
  model.p2 = 1;
  const double p3 = 7.5, p4 = 10;
  model.back_damping = back_damping_term(model.dt, model.p2);
  model.m = m;
  model.q = m / 2;
  model.full = true;
  model.map = &map;
  double x = uniform(rng, 3, 7), y = uniform(rng, 3, 7), theta = uniform(rng, -3, 3);
  double v = uniform(rng, 0, 1.5);
  for (int i = 0; i < m; ++i) {
    const double u1 = uniform(rng, 0, 0.2), u2 = uniform(rng, 0, 0.2);
    window_step s;
    s.alpha = 0.3 * i;
    const double d = ray_range_to_walls(x, y, theta + s.alpha, map.wall_x1, map.wall_y1,
                                        map.wall_x2, map.wall_y2);
    s.range = uniform(rng, 0, 1) < 0.5 ? d * interval(0.99, 1.01)
                                       : interval(uniform(rng, 0.1, 14)) + interval(0, 0.1);
    s.turn = turn_term(model.dt, p4, u1, u2);
    s.thrust = thrust_term(p3, u1, u2);
    s.back_thrust = back_thrust_term(model.dt, p3, u1, u2);
    model.steps.push_back(s);
    if (i == m - 1) break;
    x += model.dt * std::cos(theta) * v;
    y += model.dt * std::sin(theta) * v;
    theta += s.turn.inf;
    v += model.dt * ((u1 + u2) * p3 - model.p2 * v);
  }
  last = {interval(x), interval(y), interval(theta), interval(v)};
  return model;
}

// A box about the driven vehicle's last state: widths over many orders of
// magnitude, now and then a point.
box box_about(std::mt19937_64& rng, const window_state& s) {
  box B(4);
  const interval* c[] = {&s.x, &s.y, &s.theta, &s.v};
  for (int k = 0; k < 4; ++k) {
    const double centre = c[k]->inf;
    B[k + 1] =
        uniform(rng, 0, 1) < 0.1 ? interval(centre) : test_support::around(rng, centre, 1e-9, 2.0);
  }
  return B;
}

// An interval with bounds the arithmetic treats specially now and then:
// points, signed zeros, infinities, NaN, the empty interval.
interval odd_interval(std::mt19937_64& rng, double scale) {
  interval I;
  switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0:
      I = interval(uniform(rng, -scale, scale));
      break;
    case 1:
      I.inf = -0.0, I.sup = 0.0, I.empty = false;
      break;
    case 2:
      I.inf = 0.0, I.sup = -0.0, I.empty = false;
      break;
    case 3:
      I = interval(-inf, uniform(rng, -scale, scale));
      break;
    case 4:
      I = interval(uniform(rng, -scale, scale), inf);
      break;
    case 5:
      I.inf = nan, I.sup = uniform(rng, 0, scale), I.empty = false;
      break;
    case 6:
      I = interval();
      break;
    case 7:
      I = interval(0, log_uniform(rng, 1e-300, scale));
      break;
    default:
      I = interval(uniform(rng, -scale, scale), uniform(rng, -scale, scale));
      break;
  }
  return I;
}

// The states, then the chains of every measurement, and of a run of them
// that starts anywhere, through the path under test.
void expect_as_plain(chain_path path, std::mt19937_64& rng, const window_model& model, const box& B,
                     std::vector<time_cache>& caches, std::vector<window_time>& states,
                     const char* what) {
  const plain_window want = plain_chains(model, B);
  retrodict_window(model, B, caches, states);
  for (int i = 0; i < model.m; ++i) {
    const window_state& s = states[i].state;
    const window_state& w = want.states[i];
    ASSERT_TRUE(identical(s.x, w.x) && identical(s.y, w.y) && identical(s.theta, w.theta) &&
                identical(s.v, w.v))
        << what << ": state " << i << " of " << B;
  }
  const int first = std::uniform_int_distribution<int>(0, model.m - 1)(rng);
  const int runs[][2] = {{0, model.m}, {first, model.m - first}};
  for (const auto& [from, count] : runs) {
    std::vector<box> got(static_cast<std::size_t>(count));
    carry_measurements(path, model, B, states, caches, from, count, got.data());
    for (int k = 0; k < count; ++k) {
      const int i = from + k;
      for (int c = 1; c <= 4; ++c) {
        ASSERT_TRUE(identical(got[k][c], want.results[i][c]))
            << what << ": chain " << i << ", component " << c << ": " << got[k][c] << " for "
            << want.results[i][c] << " from " << B;
      }
    }
  }
}

// What the random windows went through, so that a change of the draws
// cannot leave a shortcut untried.
struct paths_seen {
  bool heading_left = false, speed_left = false, unfilled = false;

  void note(const std::vector<window_time>& states) {
    for (std::size_t i = 0; i + 1 < states.size(); ++i) {
      heading_left = heading_left || !states[i].heading_kept;
      speed_left = speed_left || !states[i].speed_kept;
      unfilled = unfilled || !states[i].filled;
    }
  }
};

// Each path this processor has, the scalar steps and every lane kernel.
class MeasurementChain : public ::testing::TestWithParam<chain_path> {
 protected:
  void SetUp() override {
    const std::vector<chain_path> here = chain_paths_here();
    if (std::find(here.begin(), here.end(), GetParam()) == here.end()) {
      GTEST_SKIP() << "this processor has no " << chain_path_name(GetParam()) << " path";
    }
  }
};

TEST_P(MeasurementChain, DrivenWindowsGiveThePlainChainsBits) {
  std::mt19937_64 rng(17);
  const basin_map map = square_basin();
  std::vector<time_cache> caches(40);
  std::vector<window_time> states;
  paths_seen seen;
  for (int n = 0; n < 300; ++n) {
    const int m = std::uniform_int_distribution<int>(1, 40)(rng);
    window_state last;
    const window_model model = driven_window(rng, map, m, last);
    // The box again, as it is, then with one end of its heading moved (the
    // chains' headings come back with one bound as it was), its position
    // narrowed (they come back as they were, to the caches' keeping), all
    // of it narrowed: as the passes of a fixed point and the halves of a
    // bisection give it, through the caches the earlier windows left.
    box B = box_about(rng, last);
    for (int pass = 0; pass < 5 && !is_empty(B); ++pass) {
      expect_as_plain(GetParam(), rng, model, B, caches, states, "driven");
      seen.note(states);
      if (pass == 1) B[3] = intersect(B[3], interval(B[3].inf, B[3].sup - 0.01 * width(B[3])));
      const int narrowed = pass == 2 ? 2 : pass == 3 ? 4 : 0;
      for (int k = 1; k <= narrowed; ++k) B[k] = intersect(B[k], B[k] * interval(0.99, 1.0));
    }
  }
  EXPECT_TRUE(seen.heading_left && seen.speed_left);
}

TEST_P(MeasurementChain, OddBoundsGiveThePlainChainsBits) {
  std::mt19937_64 rng(29);
  const basin_map map = square_basin();
  std::vector<time_cache> caches(12);
  std::vector<window_time> states;
  paths_seen seen;
  for (int n = 0; n < 2000; ++n) {
    const int m = std::uniform_int_distribution<int>(1, 12)(rng);
    window_state last;
    window_model model = driven_window(rng, map, m, last);
    // Steps and gains of any sign, points and zeros among them.
    model.dt = uniform(rng, 0, 1) < 0.2 ? 0.0 : uniform(rng, -0.5, 1);
    model.p2 = uniform(rng, 0, 1) < 0.2 ? 0.0 : uniform(rng, -2, 3);
    model.back_damping = back_damping_term(model.dt, model.p2);
    for (window_step& s : model.steps) {
      if (uniform(rng, 0, 1) < 0.3) s.turn = interval(uniform(rng, -0.5, 0.5));
      if (uniform(rng, 0, 1) < 0.3) s.thrust = interval(uniform(rng, -2, 2));
      if (uniform(rng, 0, 1) < 0.1) s.range = odd_interval(rng, 14);
    }
    box B = box_about(rng, last);
    for (int k = 1; k <= 4; ++k) {
      if (uniform(rng, 0, 1) < 0.25) B[k] = odd_interval(rng, k == 3 ? 7.0 : 10.0);
    }
    expect_as_plain(GetParam(), rng, model, B, caches, states, "odd");
    seen.note(states);
  }
  EXPECT_TRUE(seen.heading_left && seen.speed_left && seen.unfilled);
}

INSTANTIATE_TEST_SUITE_P(, MeasurementChain,
                         ::testing::Values(chain_path::scalar, chain_path::sse2, chain_path::avx2,
                                           chain_path::avx512),
                         [](const auto& p) { return std::string(chain_path_name(p.param)); });

TEST(ChainPathDefault, WidestButScalarOverSse2) {
  using p = chain_path;
  const struct {
    std::vector<p> here;
    p taken;
  } cases[] = {
      {{p::scalar}, p::scalar},
      {{p::scalar, p::sse2}, p::scalar},
      {{p::scalar, p::sse2, p::avx2}, p::avx2},
      {{p::scalar, p::sse2, p::avx2, p::avx512}, p::avx512},
  };
  for (const auto& c : cases) EXPECT_EQ(default_chain_path(c.here), c.taken);
}

}  // namespace
}  // namespace psse
