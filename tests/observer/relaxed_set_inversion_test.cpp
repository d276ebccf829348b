#include "observer/relaxed_set_inversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <span>
#include <vector>

#include "estimation/range_geometry.h"
#include "estimation/test_basins.h"
#include "interval/interval_checks.h"
#include "vehicle/test_run.h"

namespace psse {
namespace {

using test_support::holds;
using test_support::holds_up_to_rounding;
using test_support::inside;
using test_support::square_basin;

constexpr double inf = std::numeric_limits<double>::infinity();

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

bool holds(const box& B, const standing_vehicle& s) { return holds(B, {s.x, s.y, s.theta, s.v}); }

// The readings of the window that a standing vehicle at (x, y, theta)
// agrees with. With zero controls and zero speed the model keeps it where
// it is through the whole window, so reading i is genuine for it when the
// range along theta + alpha_i lies in the reading's interval (strictly
// inside: the intervals carry no outward rounding).
int agreeing_readings(const observer& o, double x, double y, double theta) {
  int agreeing = 0;
  for (int i = 0; i < o.m; ++i) {
    const double d = ray_range_to_walls(x, y, theta + o.window_alpha[i], o.map.wall_x1,
                                        o.map.wall_y1, o.map.wall_x2, o.map.wall_y2);
    agreeing += o.window_range[i].inf < d && d < o.window_range[i].sup;
  }
  return agreeing;
}

// Bounds may land a few ulps of the basin's size inside the exact ones.
bool holds_nearly(const box& B, const double (&state)[4]) {
  if (B.dim() != 4 || is_empty(B)) return false;
  for (int c = 0; c < 4; ++c) {
    if (!holds_up_to_rounding(B[c + 1], state[c], 10)) return false;
  }
  return true;
}

// n + 1 points from I.inf to I.sup, both ends included.
int grid_intervals(const interval& I, double step) {
  return std::max(1, static_cast<int>(std::lround((I.sup - I.inf) / step)));
}
double grid_point(const interval& I, int i, int n) { return I.inf + (I.sup - I.inf) * i / n; }

struct grid_steps {
  double xy;
  double theta;
};

// The standing states on a grid over B's x, y and heading that agree with
// at least m - q readings: how many, their hull, and how many of them the
// box `contracted` lost. Contractors may only remove states that no
// admissible choice of readings allows, so none may be lost.
struct agreeing_grid {
  int count = 0;
  int lost = 0;
  double lo[3] = {inf, inf, inf};
  double hi[3] = {-inf, -inf, -inf};
};

agreeing_grid agreeing_states(const observer& o, const box& B, grid_steps step,
                              const box& contracted) {
  agreeing_grid g;
  const int nx = grid_intervals(B[1], step.xy);
  const int ny = grid_intervals(B[2], step.xy);
  const int nt = grid_intervals(B[3], step.theta);
  for (int i = 0; i <= nx; ++i) {
    for (int j = 0; j <= ny; ++j) {
      for (int k = 0; k <= nt; ++k) {
        const double state[4] = {grid_point(B[1], i, nx), grid_point(B[2], j, ny),
                                 grid_point(B[3], k, nt), 0};
        if (agreeing_readings(o, state[0], state[1], state[2]) < o.m - o.q) continue;
        ++g.count;
        if (!holds_nearly(contracted, state)) ++g.lost;
        for (int c = 0; c < 3; ++c) {
          g.lo[c] = std::min(g.lo[c], state[c]);
          g.hi[c] = std::max(g.hi[c], state[c]);
        }
      }
    }
  }
  return g;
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
    state_prediction(run.dt, o, xn, yn, thn, vn, interval(x), interval(y), interval(th),
                     interval(v), u1, u2);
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
  state_prediction(run.dt, o, xn, yn, thn, vn, interval(1), interval(2), interval(0.5),
                   interval(0.8), 0.1, 0.3);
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
  state_prediction(run.dt, o, xn, yn, thn, vn, interval(1, 2), interval(1, 2), theta,
                   interval(0, 1), 0.1, 0.1);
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

// With a single reading the window is one range contraction at the
// current time: it keeps every state of the box that the reading allows,
// removes what lies far from them, leaves the speed alone (a range says
// nothing of it), and reads neither the controls, nor the model, nor dt.
TEST_F(RelaxedSetInversion, SingleMeasurementKeepsTheStatesItAllowsAndLittleElse) {
  const struct {
    const char* name;
    interval x, y, theta;
    grid_steps step;
  } cases[] = {
      // Beams between 0.75 and 1.15 rad: an L of states 3 from the top or
      // the right wall.
      {"the whole basin", interval(0, 10), interval(0, 10), interval(0.5, 0.9), {0.05, 0.05}},
      // 2.9 to 3.1 below the top wall: only steep beams meet it that far.
      {"a heading to find", interval(5, 5.5), interval(6.9, 7.1), interval(0, 2), {0.02, 0.01}},
  };
  for (const auto& c : cases) {
    const grid_steps& step = c.step;
    SCOPED_TRACE(c.name);
    observer o = window_observer(1, 0, truth);
    o.window_alpha[0] = 0.25;
    o.window_range[0] = interval(2.9, 3.1);
    box start = start_box(truth);
    start[1] = c.x;
    start[2] = c.y;
    start[3] = c.theta;
    box B = start;
    contract_window(run.dt, o, B);
    ASSERT_FALSE(is_empty(B));
    EXPECT_EQ(o.window_range[0], interval(2.9, 3.1));  // the measurement itself is untouched
    EXPECT_EQ(B[4], start[4]);

    const agreeing_grid g = agreeing_states(o, start, step, B);
    ASSERT_GT(g.count, 100);
    EXPECT_EQ(g.lost, 0);
    // Between grid points the states allowed reach at most a step further.
    for (int k = 0; k < 3; ++k) {
      const double margin = k < 2 ? step.xy : step.theta;
      EXPECT_GE(B[k + 1].inf, g.lo[k] - margin) << k;
      EXPECT_LE(B[k + 1].sup, g.hi[k] + margin) << k;
    }

    observer other = o;
    other.window_u1[0] = 0.7;
    other.window_u2[0] = -0.4;
    other.p2 = 3;
    other.p3 = 5;
    other.p4 = 2;
    box C = start;
    contract_window(0.3, other, C);
    EXPECT_EQ(C, B);
  }
}

// Against a grid of standing states: those agreeing with at least m - q
// readings all stay, the true one among them once q covers the wrong
// readings.
TEST_F(RelaxedSetInversion, WindowContractionKeepsTheAgreeingStatesAndNeverWidens) {
  for (int q : {0, 3, 5}) {
    SCOPED_TRACE(q);
    observer o = window_observer(12, q, truth, {1, 6, 10});
    const box before = start_box(truth);
    box B = before;
    contract_window(run.dt, o, B);
    EXPECT_TRUE(inside(B, before)) << B;
    if (q >= 3) {
      EXPECT_TRUE(holds(B, truth)) << B;
    }
    const agreeing_grid g = agreeing_states(o, before, {0.1, 0.0005}, B);
    EXPECT_EQ(g.lost, 0);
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

// No bisection: the start box, contracted until a pass of the window moves
// no bound by 0.1, is the only final box.
TEST_F(RelaxedSetInversion, NegativeBudgetContractsTheStartBoxToAFixedPoint) {
  observer o = window_observer(20, 6, truth, {2, 5, 9, 13, 17, 19});
  const box start = start_box(truth);
  paving_report report;
  const box result = relaxed_paving(run, o, start, -1, &report);
  EXPECT_EQ(report.bisections, 0);
  EXPECT_EQ(report.boxes_taken, 1);
  EXPECT_EQ(report.final_boxes, 1);
  ASSERT_TRUE(holds(result, truth)) << result;
  EXPECT_EQ(agreeing_states(o, start, {0.1, 0.0005}, result).lost, 0);

  // Two passes are not yet a fixed point here, so the paving goes on past
  // them.
  box once = start;
  contract_window(run.dt, o, once);
  box twice = once;
  contract_window(run.dt, o, twice);
  ASSERT_GE(distance(once, twice), 0.1);
  EXPECT_TRUE(inside(result, twice)) << result;
  // It stops once a pass moves less than 0.1.
  box again = result;
  contract_window(run.dt, o, again);
  EXPECT_LT(distance(result, again), 0.1);
}

// The contraction ends with the first pass that moves no bound by 0.1.
// Starting from the window's fixed point with the heading widened on both
// sides, the first pass takes back most of the widening and the second a
// few thousandths, so which pass the paving kept shows.
TEST_F(RelaxedSetInversion, ContractionEndsWithThePassThatMovesLessThanATenth) {
  observer o = window_observer(20, 6, truth, {2, 5, 9, 13, 17, 19});
  const box fixed_point = relaxed_paving(run, o, start_box(truth), -1);
  ASSERT_TRUE(holds(fixed_point, truth)) << fixed_point;
  const struct {
    double widening;
    int passes;
  } cases[] = {{0.098, 1}, {0.108, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.widening);
    box start = fixed_point;
    start[3] = interval(start[3].inf - c.widening, start[3].sup + c.widening);
    box once = start;
    contract_window(run.dt, o, once);
    box twice = once;
    contract_window(run.dt, o, twice);
    // The fixture: the first pass moves the box by a tenth or more only
    // when widened by 0.108, and the second by well under a tenth but more
    // than rounding.
    ASSERT_EQ(distance(start, once) >= 0.1, c.passes == 2);
    ASSERT_LT(distance(once, twice), 0.1);
    ASSERT_GT(distance(once, twice), 0.001);

    EXPECT_EQ(relaxed_paving(run, o, start, -1), c.passes == 1 ? once : twice);
  }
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

// A moving vehicle's window: the controls change the model's terms from
// one step to the next.
observer steered_window(const standing_vehicle& truth) {
  observer o = window_observer(20, 6, truth, {2, 5, 9, 13, 17, 19});
  for (int i = 0; i < o.m; ++i) {
    o.window_u1[i] = 0.05 * (i % 3);
    o.window_u2[i] = 0.1;
  }
  return o;
}

// Threads and storage kept from earlier contractions (of another window)
// change nothing: the same box, the same paving and the same picture.
TEST_F(RelaxedSetInversion, ThreadsAndReusedStorageGiveTheOneThreadResults) {
  const observer standing = window_observer(20, 6, truth, {2, 5, 9, 13, 17, 19});
  const observer steered = steered_window(truth);
  std::vector<window_workspace> storage(3);
  thread_team team(3);
  window_model model;
  struct window_case {
    const observer* o;
    double dt;
  };
  for (const window_case w :
       {window_case{&standing, run.dt}, {&standing, 0.3}, {&steered, run.dt}}) {
    const observer* o = w.o;
    box alone = start_box(truth);
    contract_window(w.dt, *o, alone);
    load_window(w.dt, *o, model);
    box shared = start_box(truth);
    contract_window(model, shared, storage, &team);
    EXPECT_EQ(shared, alone);
    box single = start_box(truth);
    contract_window(model, single, std::span(storage).first(1));
    EXPECT_EQ(single, alone);
  }

  test_support::test_run one(true), three(true);
  three.state.threads = 3;
  for (test_support::test_run* r : {&one, &three}) {
    r->frame(set_inversion_pane).setup(r->panes[set_inversion_pane], 0, 10, 0, 10);
  }
  paving_workspace kept;
  for (const observer* o : {&standing, &steered}) {
    paving_report report_one, report_three;
    const box a = relaxed_paving(one.state, *o, start_box(truth), 6, &report_one);
    const box b = relaxed_paving(three.state, *o, start_box(truth), 6, kept, &report_three);
    EXPECT_EQ(a, b);
    EXPECT_EQ(report_one.boxes_taken, report_three.boxes_taken);
    EXPECT_EQ(report_one.bisections, report_three.bisections);
    EXPECT_EQ(report_one.final_boxes, report_three.final_boxes);
    EXPECT_GE(report_one.bisections, 1);  // a level of two boxes or more was shared out
  }
  EXPECT_EQ(one.panes[set_inversion_pane].image(), three.panes[set_inversion_pane].image());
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
