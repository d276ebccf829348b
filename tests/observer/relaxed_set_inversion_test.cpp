#include "observer/relaxed_set_inversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "estimation/geometric_contractors.h"
#include "estimation/range_geometry.h"
#include "estimation/test_basins.h"
#include "interval/contractors.h"
#include "vehicle/test_run.h"

namespace psse {
namespace {

using psse::test_support::square_basin;

// A vehicle standing still at a known pose in the 10 x 10 square basin,
// whose sonar has swept m directions; some readings are replaced by wrong
// ones.
struct standing_vehicle {
  double x = 3, y = 4, theta = 0.7, v = 0;
};

observer window_observer(int m, int q, const standing_vehicle& truth,
                         std::initializer_list<int> wrong = {}) {
  observer o;
  o.m = m;
  o.q = q;
  o.p2 = 1;
  o.p3 = 2;
  o.p4 = 1;
  o.map = square_basin();
  for (int i = 0; i < m; ++i) {
    const double alpha = 0.3 * i;
    const double d = ray_range_to_walls(truth.x, truth.y, truth.theta + alpha, o.map.wall_x1,
                                        o.map.wall_y1, o.map.wall_x2, o.map.wall_y2);
    o.window_u1.push_back(0);
    o.window_u2.push_back(0);
    o.window_alpha.push_back(alpha);
    o.window_range.push_back(d * interval(0.999, 1.001));
    o.window_flag.push_back(1);
  }
  // Wrong readings: far shorter than any true range from the pose.
  for (int i : wrong) {
    o.window_range[i] = interval(0.4, 0.41);
    o.window_flag[i] = 0;
  }
  return o;
}

box start_box(const standing_vehicle& truth) {
  box B(4);
  B[1] = interval(0, 10);
  B[2] = interval(0, 10);
  B[3] = interval(truth.theta - 0.001, truth.theta + 0.001);
  B[4] = interval(0, 0.5);
  return B;
}

bool holds(const box& B, const standing_vehicle& s) {
  const double values[] = {s.x, s.y, s.theta, s.v};
  if (B.dim() != 4 || is_empty(B)) return false;
  for (int i = 1; i <= 4; ++i) {
    if (!(B[i].inf <= values[i - 1] && values[i - 1] <= B[i].sup)) return false;
  }
  return true;
}

bool inside(const box& inner, const box& outer) {
  for (int i = 1; i <= outer.dim(); ++i) {
    if (inner[i].inf < outer[i].inf || inner[i].sup > outer[i].sup) return false;
  }
  return true;
}

class RelaxedSetInversion : public ::testing::Test {
 protected:
  run_state run;
  standing_vehicle truth;
};

TEST_F(RelaxedSetInversion, RetrodictionUndoesPredictionOfAPointState) {
  observer o = window_observer(0, 0, truth);
  const double x = 1.5, y = -2, th = 0.4, v = 0.9;
  for (auto [u1, u2] : {std::pair{0.0, 0.0}, {0.2, 0.0}, {0.05, 0.3}}) {
    interval xn, yn, thn, vn;
    state_prediction(run.dt, o, xn, yn, thn, vn, interval(x), interval(y), interval(th), interval(v),
                     u1, u2);
    interval xb, yb, thb, vb;
    state_retrodiction(run.dt, o, xn, yn, thn, vn, xb, yb, thb, vb, u1, u2);
    for (auto [I, value] : {std::pair{xb, x}, {yb, y}, {thb, th}, {vb, v}}) {
      ASSERT_FALSE(I.empty);
      EXPECT_NEAR(I.inf, value, 1e-12);
      EXPECT_NEAR(I.sup, value, 1e-12);
    }
  }
}

TEST_F(RelaxedSetInversion, PredictionFollowsTheMotionModel) {
  observer o = window_observer(0, 0, truth);
  interval xn, yn, thn, vn;
  state_prediction(run.dt, o, xn, yn, thn, vn, interval(1), interval(2), interval(0.5), interval(0.8),
                   0.1, 0.3);
  // x + dt cos(theta) v, and so on, with dt = 0.01, p2 = 1, p3 = 2, p4 = 1;
  // the interval cosine is the sine shifted by pi/2.
  EXPECT_EQ(xn, interval(1 + (0.01 * std::sin(0.5 + half_pi)) * 0.8));
  EXPECT_EQ(yn, interval(2 + (0.01 * std::sin(0.5)) * 0.8));
  EXPECT_EQ(thn, interval(0.5 + 0.01 * 1 * (0.3 - 0.1)));
  EXPECT_EQ(vn, interval(0.8 + 0.01 * ((0.1 + 0.3) * 2 - 1 * 0.8)));
}

TEST_F(RelaxedSetInversion, EqualControlsLeaveTheHeadingAsItIs) {
  observer o = window_observer(0, 0, truth);
  const interval theta(0.3, 0.35);
  interval xn, yn, thn, vn;
  state_prediction(run.dt, o, xn, yn, thn, vn, interval(1, 2), interval(1, 2), theta, interval(0, 1),
                   0.1, 0.1);
  EXPECT_EQ(thn, theta);
  interval xb, yb, thb, vb;
  state_retrodiction(run.dt, o, xn, yn, theta, vn, xb, yb, thb, vb, 0.1, 0.1);
  EXPECT_EQ(thb, theta);
}

TEST_F(RelaxedSetInversion, EmptyWindowOrEmptyBoxLeavesTheBoxAsItIs) {
  observer none = window_observer(0, 0, truth);
  box B = start_box(truth);
  contract_window(run.dt, none, B);
  EXPECT_EQ(B, start_box(truth));

  observer full = window_observer(10, 0, truth);
  box empty_component = start_box(truth);
  empty_component[2] = interval();
  contract_window(run.dt, full, empty_component);
  EXPECT_TRUE(empty_component[2].empty);
  EXPECT_EQ(empty_component[1], interval(0, 10));
  box nothing;
  contract_window(run.dt, full, nothing);
  EXPECT_EQ(nothing.dim(), 0);
}

// With a single measurement there is no model step: the window contractor
// is one range contraction at the current time.
TEST_F(RelaxedSetInversion, SingleMeasurementIsOneRangeContraction) {
  observer o = window_observer(1, 0, truth);
  o.window_alpha[0] = 0.25;
  o.window_range[0] = interval(2.9, 3.1);
  box B = start_box(truth);
  B[3] = interval(0.5, 0.9);
  box expected = B;
  interval Theta_s = interval(0.25) + expected[3];
  interval D = o.window_range[0];
  contract_range(D, expected[1], expected[2], Theta_s, o.map);
  contract_add_const(Theta_s, 0.25, expected[3], -1);

  contract_window(run.dt, o, B);
  EXPECT_EQ(B, expected);
  EXPECT_EQ(o.window_range[0], interval(2.9, 3.1));  // the measurement itself is untouched
}

TEST_F(RelaxedSetInversion, WindowContractionKeepsTheTrueStateAndNeverWidens) {
  for (int q : {0, 3}) {
    observer o = window_observer(12, q, truth, {1, 6, 10});
    box B = start_box(truth);
    const box before = B;
    contract_window(run.dt, o, B);
    EXPECT_TRUE(inside(B, before)) << B;
    if (q > 0) {
      EXPECT_TRUE(holds(B, truth)) << B;
    }
  }
  // Three wrong readings and no tolerance: no state agrees with all twelve.
  observer strict = window_observer(12, 0, truth, {1, 6, 10});
  EXPECT_EQ(relaxed_paving(run, strict, start_box(truth), 20).dim(), 0);
}

TEST_F(RelaxedSetInversion, ToleratingAllMeasurementsGivesTheHullOfTheirResults) {
  observer all_wrong = window_observer(8, 8, truth, {0, 1, 2, 3, 4, 5, 6, 7});
  observer one_required = all_wrong;
  one_required.q = 7;
  observer more = all_wrong;
  more.q = 20;
  box a = start_box(truth), b = start_box(truth), c = start_box(truth);
  contract_window(run.dt, all_wrong, a);
  contract_window(run.dt, one_required, b);
  contract_window(run.dt, more, c);
  // Members lie inside the box, so "at least 0" and "at least 1" agree.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  EXPECT_FALSE(is_empty(a));
}

TEST_F(RelaxedSetInversion, BudgetBoundsTheBisections) {
  observer o = window_observer(20, 6, truth, {2, 5, 9, 13, 17, 19});
  struct budget_case {
    int budget;
    int max_bisections;
    int max_final;
  };
  for (const budget_case& c : {budget_case{0, 1, 2}, {2, 3, 4}, {-1, 0, 1}, {-5, 0, 1}}) {
    paving_report report;
    const box result = relaxed_paving(run, o, start_box(truth), c.budget, &report);
    SCOPED_TRACE(c.budget);
    EXPECT_LE(report.bisections, c.max_bisections);
    EXPECT_LE(report.final_boxes, c.max_final);
    EXPECT_GE(report.final_boxes, 1);
    EXPECT_EQ(report.boxes_taken, 1 + 2 * report.bisections);
    EXPECT_TRUE(holds(result, truth)) << result;
  }
  // Budget 0 bisects exactly once: 0 is not greater than 0.
  paving_report report;
  relaxed_paving(run, o, start_box(truth), 0, &report);
  EXPECT_EQ(report.bisections, 1);
}

TEST_F(RelaxedSetInversion, NegativeBudgetReturnsTheFixedPointOfTheWindowContractor) {
  observer o = window_observer(20, 6, truth, {2, 5, 9, 13, 17, 19});
  box fixed = start_box(truth);
  box before;
  do {
    before = fixed;
    contract_window(run.dt, o, fixed);
  } while (!is_empty(fixed) && !(distance(before, fixed) < 0.1));
  EXPECT_EQ(relaxed_paving(run, o, start_box(truth), -1), fixed);
}

// The estimator's purpose: six wrong readings out of twenty, and the
// paving still finds the vehicle, far more tightly than its bounds.
TEST_F(RelaxedSetInversion, LocalisesAStandingVehicleDespiteOutliers) {
  observer o = window_observer(20, 6, truth, {2, 5, 9, 13, 17, 19});
  const box result = relaxed_paving(run, o, start_box(truth), 20);
  ASSERT_TRUE(holds(result, truth)) << result;
  // A hundredth of the bounds' width or better.
  EXPECT_LT(width(result[1]), 0.1) << result;
  EXPECT_LT(width(result[2]), 0.1) << result;
}

TEST_F(RelaxedSetInversion, ContradictedBoxGivesDimensionZeroAndDrawsOnlyBlue) {
  test_support::test_run drawn(true);
  repere& frame = drawn.frame(set_inversion_pane);
  frame.setup(drawn.panes[set_inversion_pane], 0, 10, 0, 10);
  observer o = window_observer(6, 0, truth, {0, 3});
  const box result = relaxed_paving(drawn.state, o, start_box(truth), 5);
  EXPECT_EQ(result.dim(), 0);

  const QImage& image = drawn.panes[set_inversion_pane].image();
  int blue = 0, red = 0, green = 0;
  for (int r = 0; r < image.height(); ++r) {
    for (int c = 0; c < image.width(); ++c) {
      const QColor p = image.pixelColor(c, r);
      blue += p == QColor(0, 0, 255);
      red += p == QColor(255, 0, 0);
      green += p == QColor(0, 128, 0);
    }
  }
  EXPECT_GT(blue, 0);
  EXPECT_EQ(red, 0);
  EXPECT_EQ(green, 0);
}

TEST_F(RelaxedSetInversion, EmptyStartGivesDimensionZeroWithoutReadingComponents) {
  observer o = window_observer(6, 0, truth);
  paving_report report;
  EXPECT_EQ(relaxed_paving(run, o, box(), 3, &report).dim(), 0);
  EXPECT_EQ(relaxed_paving(run, o, box(4), 3).dim(), 0);
  EXPECT_EQ(report.boxes_taken, 1);
  EXPECT_EQ(report.final_boxes, 0);
}

}  // namespace
}  // namespace psse
