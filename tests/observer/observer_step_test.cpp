#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "config/number_text.h"
#include "display/pane_checks.h"
#include "estimation/range_geometry.h"
#include "estimation/test_basins.h"
#include "interval/box.h"
#include "interval/interval.h"
#include "interval/interval_checks.h"
#include "observer/confidence.h"
#include "observer/observer.h"
#include "observer/status_report.h"
#include "vehicle/test_run.h"

namespace psse {
namespace {

using test_support::color_near;
using test_support::holds;
using test_support::square_basin;

// The model error added to each side of every component at a step.
constexpr double model_error = 0.01 * 0.0001;

box state_box(interval x, interval y, interval theta, interval v) {
  box B(4);
  B[1] = x;
  B[2] = y;
  B[3] = theta;
  B[4] = v;
  return B;
}

bool within(const interval& inner, const interval& outer) {
  return !inner.empty && outer.inf <= inner.inf && inner.sup <= outer.sup;
}

// The frames a run sets up over the eleven panes.
void set_up_frames(test_support::test_run& ctx) {
  struct window {
    pane_id id;
    double x_min, x_max, y_min, y_max;
  };
  const window windows[] = {
      {set_inversion_pane, 0, 10, 0, 10},
      {true_view_pane, -0.2, 10.2, -0.2, 10.2},
      {tube_pane, -0.2, 10.2, -0.2, 10.2},
      {diagram_pane, -10, 10, -10, 10},
      {range_pane, 0, 16.3, 0, 16},
      {x_pane, 0, 16.3, 0, 10},
      {y_pane, 0, 16.3, 0, 10},
      {heading_pane, 0, 20.6, -3, 3},
      {speed_pane, 0, 16.3, -1, 5},
      {plane_pane, -0.2, 10.2, -0.2, 10.2},
      {curves_pane, 0, 16.3, 0, 100},
  };
  for (const window& w : windows) {
    ctx.frame(w.id).setup(ctx.panes[w.id], w.x_min, w.x_max, w.y_min, w.y_max);
  }
}

// A vehicle standing at (3, 4) with heading 0.7 in the 10 x 10 square
// basin; its sonar turns by 0.3 a step.
class ObserverStep : public ::testing::Test {
 protected:
  static constexpr double x = 3, y = 4, theta = 0.7;

  ObserverStep() {
    set_up_frames(ctx);
    ctx.vehicle.map = square_basin();
    o.m = 3;
    o.q = 0;
    o.budget_startup = 3;
    o.budget_tracking = 3;
    o.p2 = 1;
    o.p3 = 2;
    o.p4 = 1;
    o.map = square_basin();
    o.bounds = state_box(interval(0, 10), interval(0, 10), interval(-pi, pi), interval(0, 1));
    o.reset();
  }

  double alpha(int i) const { return 0.3 * i; }

  interval genuine_range(int i) const {
    const double d = ray_range_to_walls(x, y, theta + alpha(i), o.map.wall_x1, o.map.wall_y1,
                                        o.map.wall_x2, o.map.wall_y2);
    return d * interval(0.999, 1.001);
  }

  // Step i of the run (from 0), with both controls 0.
  step_outcome startup(int i, interval R) {
    ctx.state.t = ctx.state.t + ctx.state.dt;
    return o.startup_step(ctx.state, ctx.world(), 0, 0, R, alpha(i), 1,
                          interval(theta - 0.001, theta + 0.001));
  }
  step_outcome startup(int i) { return startup(i, genuine_range(i)); }

  step_outcome tracking(int i, interval R) {
    ctx.state.t = ctx.state.t + ctx.state.dt;
    return o.tracking_step(ctx.state, ctx.world(), 0, 0, R, alpha(i), 1,
                           interval(theta - 0.001, theta + 0.001));
  }
  step_outcome tracking(int i) { return tracking(i, genuine_range(i)); }

  bool holds_vehicle(const box& B) const { return holds(B, {x, y, theta, 0}); }

  // Windows emptied and the estimate back to the bounds, as a new run has them.
  void restart() {
    o.window_u1.clear();
    o.window_u2.clear();
    o.window_alpha.clear();
    o.window_range.clear();
    o.window_flag.clear();
    o.reset();
  }

  std::string outliers_line() const {
    const std::string& text = ctx.state.status.text;
    const std::size_t at = text.find("Number of outliers = ");
    return text.substr(at, text.find(" \r\n ", at) - at);
  }

  test_support::test_run ctx;
  observer o;
};

TEST_F(ObserverStep, WindowFillsThenSlidesOneEntryAStep) {
  for (int i = 0; i < 2; ++i) {
    const step_outcome out = startup(i);
    EXPECT_EQ(out.status, estimate_status::filling);
    EXPECT_EQ(out.paving.dim(), 0);
    EXPECT_EQ(out.boxes_taken, 0);
    EXPECT_EQ(o.window_range.size(), static_cast<std::size_t>(i + 1));
    EXPECT_EQ(o.estimate, o.bounds);  // not predicted while filling
    EXPECT_EQ(outliers_line(), "Number of outliers = " + std::to_string(2 - i));
  }
  EXPECT_EQ(ctx.state.status.text.substr(0, 13), "t = 0.02 \r\n m");

  const step_outcome third = startup(2);
  EXPECT_EQ(third.status, estimate_status::ok);
  EXPECT_GT(third.boxes_taken, 0);
  EXPECT_TRUE(holds(third.paving, {x, y, theta, 0}));
  EXPECT_EQ(outliers_line(), "Number of outliers = 0");

  const step_outcome fourth = startup(3);
  EXPECT_EQ(fourth.status, estimate_status::ok);
  EXPECT_TRUE(holds(fourth.paving, {x, y, theta, 0}));
  EXPECT_EQ(o.window_alpha, (std::deque<double>{alpha(1), alpha(2), alpha(3)}));
  EXPECT_EQ(o.window_range,
            (std::deque<interval>{genuine_range(1), genuine_range(2), genuine_range(3)}));
  EXPECT_EQ(o.window_u1.size(), 3u);
  EXPECT_EQ(o.window_u2.size(), 3u);
  EXPECT_EQ(o.window_flag.size(), 3u);
}

// The traces keep the centres of the last m + 1 estimating steps.
TEST_F(ObserverStep, TracesHoldTheLastFourCentresAfterFiveEstimates) {
  std::vector<box> pavings;
  for (int i = 0; i < 7; ++i) {
    const step_outcome out = i < 4 ? startup(i) : tracking(i);
    if (out.status == estimate_status::ok) pavings.push_back(out.paving);
  }
  ASSERT_EQ(pavings.size(), 5u);
  ASSERT_EQ(o.trace_x.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(o.trace_x[k], center(pavings[k + 1][1]));
    EXPECT_EQ(o.trace_y[k], center(pavings[k + 1][2]));
    EXPECT_EQ(o.trace_theta[k], center(pavings[k + 1][3]));
    EXPECT_EQ(o.trace_alpha[k], alpha(static_cast<int>(k) + 3));
  }
  EXPECT_EQ(o.trace_range.size(), 4u);
}

TEST_F(ObserverStep, EstimatingStepDrawsTubeSquareAndTimeBars) {
  ctx.state.t = 5;
  startup(0);
  startup(1);
  const step_outcome out = startup(2);
  ASSERT_EQ(out.status, estimate_status::ok);
  const box& P = out.paving;
  const double cx = center(P[1]), cy = center(P[2]);
  EXPECT_TRUE(color_near(ctx.frame(plane_pane), cx, cy, clGray));
  EXPECT_TRUE(color_near(ctx.frame(plane_pane), 5, 0, clBlue));  // the map
  EXPECT_TRUE(color_near(ctx.frame(tube_pane), cx, cy, clBlack));
  const pane_id time_panes[] = {x_pane, y_pane, heading_pane, speed_pane};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_TRUE(color_near(ctx.frame(time_panes[i - 1]), ctx.state.t, center(P[i]), clGray)) << i;
  }
  EXPECT_TRUE(color_near(ctx.frame(diagram_pane), 0, 0, clBlack));
  EXPECT_FALSE(color_near(ctx.frame(set_inversion_pane), 9, 9, clPurple));
}

// A reading longer than the basin's diagonal, with no outlier tolerated:
// nothing is consistent.
TEST_F(ObserverStep, EmptyPavingDrawsThePurpleBoundsAndNothingOfTheEstimate) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(startup(i).status, i == 2 ? estimate_status::ok : estimate_status::filling);
  }
  const pane_id untouched[] = {tube_pane, plane_pane, x_pane, y_pane, heading_pane, speed_pane};
  std::vector<QImage> before;
  for (pane_id id : untouched) before.push_back(ctx.panes[id].image().copy());
  const QImage diagram_before = ctx.panes[diagram_pane].image().copy();
  const auto traces_before = o.trace_x;

  const step_outcome out = startup(3, interval(20, 20.02));
  EXPECT_EQ(out.status, estimate_status::empty);
  EXPECT_EQ(out.paving.dim(), 0);
  EXPECT_EQ(o.estimate.dim(), 0);  // left empty, not predicted
  EXPECT_EQ(o.trace_x, traces_before);
  EXPECT_TRUE(color_near(ctx.frame(set_inversion_pane), 9, 9, clPurple));
  EXPECT_TRUE(color_near(ctx.frame(set_inversion_pane), 1, 1, clPurple));
  for (std::size_t k = 0; k < before.size(); ++k) {
    EXPECT_EQ(ctx.panes[untouched[k]].image(), before[k]) << k;
  }
  EXPECT_NE(ctx.panes[diagram_pane].image(), diagram_before);
}

// An estimate left empty by an earlier step (of dimension 0, or with an
// empty component) has no heading to correct and stays empty.
TEST_F(ObserverStep, EstimatingFromAnEmptyEstimateKeepsItEmpty) {
  box empty_component = o.bounds;
  empty_component[2] = interval();
  for (const box& start : {box(), empty_component}) {
    ctx.frame(set_inversion_pane).clear();
    o.window_u1.clear();
    o.window_u2.clear();
    o.window_alpha.clear();
    o.window_range.clear();
    o.window_flag.clear();
    startup(0);
    startup(1);
    o.estimate = start;
    for (int i = 2; i < 4; ++i) {
      const step_outcome out = startup(i);
      EXPECT_EQ(out.status, estimate_status::empty) << start.dim();
      EXPECT_EQ(o.estimate.dim(), 0);
      EXPECT_TRUE(color_near(ctx.frame(set_inversion_pane), 9, 9, clPurple));
    }
  }
}

TEST_F(ObserverStep, FirstReportOfARunShowsTheConstructionFigures) {
  o.m = 10;
  o.q = 2;
  startup(0);
  EXPECT_EQ(ctx.state.status.text,
            "t = 0.01 \r\n m = 10 \r\n q = 2 \r\n Number of outliers = 9 \r\n alpha_bk = 0 \r\n "
            "bk = 0 \r\n ");
  // Set after the report, the same at every start-up step: the figures of
  // the window's m and q.
  observer figures;
  figures.m = 10;
  figures.q = 2;
  compute_confidence(figures, ctx.state.p_inlier);
  EXPECT_EQ(o.bk, figures.bk);
  EXPECT_EQ(o.alpha_bk, figures.alpha_bk);
  const double bk = o.bk;
  startup(1);
  EXPECT_EQ(o.bk, bk);

  // The tracking step decays first, so its report shows the product.
  tracking(2);
  EXPECT_EQ(o.bk, bk * o.alpha_bk);
  const std::string shown =
      " \r\n alpha_bk = " + format_real(o.alpha_bk) + " \r\n bk = " + format_real(o.bk) + " \r\n ";
  EXPECT_NE(ctx.state.status.text.find(shown), std::string::npos) << ctx.state.status.text;
}

// A budget of -1 allows no bisection: the paving takes its start box only.
TEST_F(ObserverStep, EachPhaseUsesItsOwnBudget) {
  o.budget_startup = -1;
  o.budget_tracking = 2;
  for (int i = 0; i < 3; ++i) startup(i);
  EXPECT_EQ(startup(3).boxes_taken, 1);
  EXPECT_GT(tracking(4).boxes_taken, 1);
  o.budget_startup = 2;
  o.budget_tracking = -1;
  EXPECT_GT(startup(5).boxes_taken, 1);
  EXPECT_EQ(tracking(6).boxes_taken, 1);
}

// A range longer than the basin's diagonal: no state agrees with it.
const interval impossible_range(20, 20.02);

// Far from the vehicle: the genuine readings agree with none of it.
box far_box() {
  return state_box(interval(7, 8), interval(7, 8), interval(0.6, 0.8), interval(0, 0.5));
}

// What the motion model makes of a box alone: an observer without a window
// whose paving may not bisect hands its (heading-tied) start box to the
// prediction unchanged.
box prediction_of(const observer& o, const box& start, interval H) {
  test_support::test_run bare(false);
  observer twin;
  twin.m = 0;
  twin.budget_startup = -1;
  twin.p2 = o.p2;
  twin.p3 = o.p3;
  twin.p4 = o.p4;
  twin.bounds = o.bounds;
  twin.estimate = start;
  twin.startup_step(bare.state, bare.world(), 0, 0, interval(1, 2), 0, 1, H);
  return twin.estimate;
}

// The start-up phase ends a run on an empty paving whatever the rule.
TEST_F(ObserverStep, StartUpNeverRecovers) {
  for (recovery_rule rule : {recovery_rule::hold_relocalise, recovery_rule::escalate}) {
    restart();
    o.recovery = rule;
    startup(0);
    startup(1);
    const step_outcome out = startup(2, impossible_range);
    EXPECT_EQ(out.status, estimate_status::empty);
    EXPECT_EQ(out.recovery, recovery_event::none);
    EXPECT_EQ(out.q_used, 0);
    EXPECT_TRUE(is_empty(o.estimate));
  }
}

// m = 3, q = 1: two impossible readings in a row empty the two pavings
// whose windows hold both. Each of those steps carries the box it started
// from; once the window holds one of them only, the paving keeps a box
// again, and the count of empty steps starts over: a second pair is held
// as well, never relocalised.
TEST_F(ObserverStep, HoldCarriesThePriorByTheMotionModel) {
  o.q = 1;
  o.recovery = recovery_rule::hold_relocalise;
  for (int i = 0; i < 3; ++i) startup(i);
  const interval H(theta - 0.001, theta + 0.001);
  for (int first_bad : {3, 7}) {
    int i = first_bad;
    ASSERT_EQ(tracking(i++, impossible_range).status, estimate_status::ok);
    for (int held = 0; held < 2; ++held) {
      const box expected = prediction_of(o, o.estimate, H);
      const int step = i++;
      const step_outcome out = tracking(step, held == 0 ? impossible_range : genuine_range(step));
      EXPECT_EQ(out.status, estimate_status::empty) << i;
      EXPECT_EQ(out.recovery, recovery_event::held) << i;
      EXPECT_EQ(out.q_used, 1);
      EXPECT_EQ(out.paving.dim(), 0);
      EXPECT_EQ(o.estimate, expected) << i;
      EXPECT_TRUE(holds_vehicle(o.estimate)) << i;
    }
    const step_outcome back = tracking(i);
    EXPECT_EQ(back.status, estimate_status::ok) << i;
    EXPECT_EQ(back.recovery, recovery_event::none);
    EXPECT_TRUE(holds_vehicle(back.paving));
  }
}

struct relocalise_case {
  int impossible;  // of the m = 3 readings in the window at the relocalising step
  estimate_status status;
  int q_used;
};

// m = 3, q = 0, started from a box far from the vehicle: three empty
// pavings are held; the fourth step, every reading of the window replaced
// since the last box, paves the whole domain, tolerating as many outliers
// as it must.
TEST_F(ObserverStep, RelocalisesAfterMPlusOneEmptyStepsTheFirstQThatKeepsABox) {
  const relocalise_case cases[] = {
      {0, estimate_status::ok, 0},
      {1, estimate_status::ok, 1},
      {2, estimate_status::ok, 2},
      {3, estimate_status::empty, 3},  // nothing left to tolerate: the run ends
  };
  for (const relocalise_case& c : cases) {
    restart();
    o.recovery = recovery_rule::hold_relocalise;
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(startup(i).status, i < 2 ? estimate_status::filling : estimate_status::ok);
    o.estimate = far_box();
    // Steps 4, 5 and 6 make the relocalising step's window.
    const auto range = [&](int i) {
      return i - 4 < c.impossible ? impossible_range : genuine_range(i);
    };
    for (int i = 3; i < 6; ++i) {
      const step_outcome out = tracking(i, range(i));
      EXPECT_EQ(out.recovery, recovery_event::held) << c.impossible << ", step " << i;
      EXPECT_FALSE(is_empty(o.estimate));
    }
    const step_outcome out = tracking(6, range(6));
    EXPECT_EQ(out.recovery, recovery_event::relocalised) << c.impossible;
    EXPECT_EQ(out.status, c.status) << c.impossible;
    EXPECT_EQ(out.q_used, c.q_used) << c.impossible;
    if (c.status == estimate_status::ok) {
      EXPECT_TRUE(holds_vehicle(out.paving)) << c.impossible;
      EXPECT_TRUE(within(out.paving[3], interval(theta - 0.001, theta + 0.001)));
      EXPECT_FALSE(is_empty(o.estimate));
    } else {
      EXPECT_TRUE(is_empty(o.estimate));
    }
  }
}

// A starting box whose heading the measurement rules out leaves nothing
// to carry: the first empty paving relocalises.
TEST_F(ObserverStep, RelocalisesAtOnceWithNothingToCarry) {
  o.recovery = recovery_rule::hold_relocalise;
  for (int i = 0; i < 3; ++i) startup(i);
  o.estimate = state_box(interval(2, 4), interval(3, 5), interval(2, 3), interval(0, 1));
  const step_outcome out = tracking(3);
  EXPECT_EQ(out.recovery, recovery_event::relocalised);
  EXPECT_EQ(out.status, estimate_status::ok);
  EXPECT_EQ(out.q_used, 0);
  EXPECT_TRUE(holds_vehicle(out.paving));
}

// m = 3, q = 0: the paving of the same starting box tolerates just as many
// outliers as the window holds impossible readings, and no more.
TEST_F(ObserverStep, EscalationKeepsTheFirstQThatKeepsABox) {
  o.recovery = recovery_rule::escalate;
  for (int i = 0; i < 3; ++i) startup(i);
  struct step_case {
    bool impossible;
    int q_used;
  };
  // Windows of steps i - 2 … i.
  const step_case steps[] = {{true, 1},  {true, 2}, {false, 2}, {false, 1},
                             {false, 0}, {true, 1}, {true, 2}};
  int i = 3;
  for (const step_case& s : steps) {
    const step_outcome out = tracking(i, s.impossible ? impossible_range : genuine_range(i));
    EXPECT_EQ(out.status, estimate_status::ok) << i;
    EXPECT_EQ(out.q_used, s.q_used) << i;
    EXPECT_EQ(out.recovery, s.q_used > 0 ? recovery_event::escalated : recovery_event::none) << i;
    EXPECT_TRUE(holds_vehicle(out.paving)) << i;
    ++i;
  }
  // Three impossible readings: even q = m keeps nothing.
  const step_outcome out = tracking(i, impossible_range);
  EXPECT_EQ(out.status, estimate_status::empty);
  EXPECT_EQ(out.recovery, recovery_event::escalated);
  EXPECT_EQ(out.q_used, 3);
  EXPECT_TRUE(is_empty(o.estimate));
}

// With m = 0 every step estimates with an empty window, and a budget of -1
// makes the paving hand back the heading-corrected box unchanged: the
// prediction alone is seen.
class ObserverPrediction : public ::testing::Test {
 protected:
  ObserverPrediction() : ctx(false) {
    o.m = 0;
    o.budget_startup = -1;
    o.p2 = 1;
    o.p3 = 2;
    o.p4 = 1;
    o.v_min = 0;
    o.v_max = 5;
    o.bounds = state_box(interval(0, 10), interval(0, 10), interval(-4, 4), interval(0, 5));
  }

  step_outcome step(const box& estimate, interval H = interval(-100, 100)) {
    o.estimate = estimate;
    return o.startup_step(ctx.state, ctx.world(), 0, 0, interval(1, 2), 0, 1, H);
  }

  test_support::test_run ctx;
  observer o;
};

TEST_F(ObserverPrediction, StaysWithinBoundsAndTheFixedSpeedDomain) {
  // Heading between -0.8 and -0.7: moving right and down, speeding past 1.8.
  const step_outcome a =
      step(state_box(interval(9.5, 10), interval(0, 0.5), interval(-0.8, -0.7), interval(1, 5)));
  ASSERT_EQ(a.status, estimate_status::ok);
  const box& A = o.estimate;
  EXPECT_EQ(A[1].sup, 10);
  EXPECT_EQ(A[2].inf, 0);
  EXPECT_EQ(A[4].sup, 1.8);  // not v_max = 5
  EXPECT_TRUE(within(A[1], o.bounds[1]) && within(A[2], o.bounds[2]));
  EXPECT_TRUE(within(A[4], interval(0, 1.8)));

  // Heading between 2.3 and 2.4: moving left and up; the speed may drop
  // below 0.
  const step_outcome b =
      step(state_box(interval(0, 0.5), interval(9.5, 10), interval(2.3, 2.4), interval(0, 0.5)));
  ASSERT_EQ(b.status, estimate_status::ok);
  const box& B = o.estimate;
  EXPECT_EQ(B[1].inf, 0);
  EXPECT_EQ(B[2].sup, 10);
  EXPECT_EQ(B[4].inf, 0);
  EXPECT_TRUE(within(B[1], o.bounds[1]) && within(B[2], o.bounds[2]));
  EXPECT_TRUE(within(B[4], interval(0, 1.8)));
}

// With u1 = u2 = 0 the model leaves the heading alone: only the model
// error widens it, and the heading has no domain.
TEST_F(ObserverPrediction, HeadingGrowsByTheModelErrorOnly) {
  for (interval heading : {interval(0.3, 0.35), interval(-3.9, 3.9), interval(-2, -2)}) {
    const step_outcome out =
        step(state_box(interval(4, 5), interval(4, 5), heading, interval(0, 1)));
    ASSERT_EQ(out.status, estimate_status::ok);
    EXPECT_EQ(o.estimate[3].inf, out.paving[3].inf + -model_error);
    EXPECT_EQ(o.estimate[3].sup, out.paving[3].sup + model_error);
  }
  step(state_box(interval(4, 5), interval(4, 5), interval(-4, 4), interval(0, 1)));
  EXPECT_LT(o.estimate[3].inf, o.bounds[3].inf);
}

struct heading_case {
  interval estimate;
  double lo;
  double hi;
};

// Sine and cosine together tie the heading to its measurement modulo a full
// turn, without folding it into a fixed range.
TEST_F(ObserverPrediction, HeadingCorrectionKeepsTheMeasuredTurns) {
  const interval H(0.699, 0.701);
  const heading_case cases[] = {
      {interval(0, 1), 0.699, 0.701},
      {interval(-10, 10), 0.699 - two_pi, 0.701 + two_pi},
      {interval(6, 7.5), 0.699 + two_pi, 0.701 + two_pi},
  };
  for (const heading_case& c : cases) {
    const step_outcome out =
        step(state_box(interval(4, 5), interval(4, 5), c.estimate, interval(0, 1)), H);
    ASSERT_EQ(out.status, estimate_status::ok);
    // The contractors keep a margin of 1e-5 on the sine.
    EXPECT_NEAR(out.paving[3].inf, c.lo, 1e-4) << c.estimate.inf;
    EXPECT_NEAR(out.paving[3].sup, c.hi, 1e-4) << c.estimate.inf;
  }
  // pi - 0.7 has the measured sine but the opposite cosine.
  EXPECT_EQ(
      step(state_box(interval(4, 5), interval(4, 5), interval(2, 3), interval(0, 1)), H).status,
      estimate_status::empty);
}

}  // namespace
}  // namespace psse
