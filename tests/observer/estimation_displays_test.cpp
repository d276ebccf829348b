#include "observer/estimation_displays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <vector>

#include "display/pane_checks.h"
#include "estimation/test_basins.h"
#include "interval/interval.h"
#include "vehicle/test_run.h"

namespace psse {
namespace {

using psse::test_support::square_basin;

constexpr double inf = std::numeric_limits<double>::infinity();

bool near(const test_support::test_run& ctx, pane_id id, double x, double y, color c) {
  return test_support::color_near(ctx.state.frames[id], x, y, c);
}

bool blank_near(const test_support::test_run& ctx, pane_id id, double x, double y) {
  return !near(ctx, id, x, y, clBlack) && !near(ctx, id, x, y, clGray) &&
         !near(ctx, id, x, y, clBlue) && !near(ctx, id, x, y, clRed);
}

void paint_red(test_support::test_run& ctx, pane_id id) {
  pane& p = ctx.panes[id];
  p.canvas().brush_color = clRed;
  p.canvas().pen_color = clRed;
  p.rectangle(0, 0, p.width(), p.height());
}

// The 10 x 10 square basin on both sides: the observer's map and the
// vehicle's, drawn on the tube pane.
class EstimationDisplays : public ::testing::Test {
 protected:
  EstimationDisplays() {
    ctx.frame(tube_pane).setup(ctx.panes[tube_pane], -0.2, 10.2, -0.2, 10.2);
    ctx.frame(diagram_pane).setup(ctx.panes[diagram_pane], -10, 10, -10, 10);
    ctx.vehicle.map = square_basin();
    obs.m = 3;
    obs.map = square_basin();
  }

  test_support::test_run ctx;
  observer obs;
};

TEST_F(EstimationDisplays, TracesSlideBeforeAppendingAndKeepOneMoreThanTheWindow) {
  const std::vector<std::size_t> sizes = {1, 2, 3, 4, 4};
  for (int i = 0; i < 5; ++i) {
    draw_tube(ctx.frame(tube_pane), ctx.world(), obs, 1 + i, 5, 0.1 * i, 0.5 * i);
    EXPECT_EQ(obs.trace_x.size(), sizes[i]);
  }
  EXPECT_EQ(obs.trace_x, (std::deque<double>{2, 3, 4, 5}));
  EXPECT_EQ(obs.trace_y, (std::deque<double>{5, 5, 5, 5}));
  EXPECT_EQ(obs.trace_theta, (std::deque<double>{0.1, 0.2, 0.1 * 3, 0.1 * 4}));
  EXPECT_EQ(obs.trace_alpha, (std::deque<double>{0.5, 1.0, 1.5, 2.0}));
  EXPECT_EQ(obs.trace_range.size(), 4u);
}

struct beam_case {
  double ctheta;
  double alpha;
  double range;
};

// From (3, 4), along alpha + ctheta, to whichever of the observer's walls
// and circles comes first.
TEST_F(EstimationDisplays, PredictedRangeIsTheNearestObstacleOfTheObserversMap) {
  obs.map.add_circle(6, 4, 1);
  const beam_case cases[] = {
      {0, 0, 2},                // the circle before the wall at x = 10
      {half_pi, half_pi, 3},    // heading plus angle: the wall x = 0
      {0.5, half_pi - 0.5, 6},  // the wall y = 10
      {0, -half_pi, 4},         // the wall y = 0
  };
  for (const beam_case& c : cases) {
    draw_tube(ctx.frame(tube_pane), ctx.world(), obs, 3, 4, c.ctheta, c.alpha);
    EXPECT_NEAR(obs.trace_range.back(), c.range, 1e-12) << c.ctheta << " " << c.alpha;
  }
}

// The vehicle's walls are drawn, but the beams know only the observer's.
TEST_F(EstimationDisplays, BeamMeetingNothingIsUnboundedAndNotDrawn) {
  obs.map = basin_map();
  draw_tube(ctx.frame(tube_pane), ctx.world(), obs, 5, 5, 0, half_pi);
  EXPECT_EQ(obs.trace_range.back(), inf);
  EXPECT_TRUE(near(ctx, tube_pane, 5, 5, clBlack));  // the hull bar
  EXPECT_TRUE(blank_near(ctx, tube_pane, 5, 7.5));
  EXPECT_TRUE(near(ctx, tube_pane, 5, 0, clBlue));  // the vehicle's wall
}

// Five centres along y = 5, heading 0, beams straight up to the wall
// y = 10: the oldest mark is gone, the other four show hull and beam.
TEST_F(EstimationDisplays, TubeShowsTheLastMarksOverTheVehiclesMap) {
  paint_red(ctx, tube_pane);
  for (double x : {1.0, 3.0, 5.0, 7.0, 9.0})
    draw_tube(ctx.frame(tube_pane), ctx.world(), obs, x, 5, 0, half_pi);
  EXPECT_TRUE(blank_near(ctx, tube_pane, 1, 5));
  EXPECT_TRUE(blank_near(ctx, tube_pane, 1, 7.5));
  for (double x : {3.0, 5.0, 7.0, 9.0}) {
    EXPECT_TRUE(near(ctx, tube_pane, x, 5, clBlack)) << x;
    EXPECT_TRUE(near(ctx, tube_pane, x, 7.5, clGray)) << x;
  }
  EXPECT_TRUE(near(ctx, tube_pane, 5, 0, clBlue));
  EXPECT_TRUE(blank_near(ctx, tube_pane, 5, 2.5));  // cleared: no red left
}

// Window beams up, left and down, from 0 to [4, 6]; the traces' predicted
// beams at four other angles, black, all seen from the origin.
TEST_F(EstimationDisplays, DiagramShowsWindowBoundsAndEarlierPredictions) {
  for (double a : {half_pi, pi, -half_pi}) {
    obs.window_alpha.push_back(a);
    obs.window_range.push_back(interval(4, 6));
  }
  const double trace_angles[] = {0, pi / 4, 3 * pi / 4, -pi / 4};
  for (double a : trace_angles) {
    obs.trace_alpha.push_back(a);
    obs.trace_range.push_back(3.5);
  }
  paint_red(ctx, diagram_pane);
  draw_diagram(ctx.frame(diagram_pane), obs);
  for (double a : {half_pi, pi, -half_pi}) {
    const double c = std::cos(a), s = std::sin(a);
    EXPECT_TRUE(near(ctx, diagram_pane, 2 * c, 2 * s, clGray)) << a;  // up to R.inf
    EXPECT_TRUE(near(ctx, diagram_pane, 5 * c, 5 * s, clGray)) << a;  // up to R.sup
    EXPECT_TRUE(blank_near(ctx, diagram_pane, 7 * c, 7 * s)) << a;
  }
  for (double a : trace_angles) {
    EXPECT_TRUE(near(ctx, diagram_pane, 2.5 * std::cos(a), 2.5 * std::sin(a), clBlack)) << a;
    EXPECT_TRUE(blank_near(ctx, diagram_pane, 5 * std::cos(a), 5 * std::sin(a))) << a;
  }
  EXPECT_TRUE(blank_near(ctx, diagram_pane, 8, 8));  // cleared
}

// A reading of a basin that is not closed has no end to draw to.
TEST_F(EstimationDisplays, DiagramSkipsUnboundedBeams) {
  obs.window_alpha.push_back(half_pi);
  obs.window_range.push_back(interval(inf, inf));
  obs.trace_alpha.push_back(0);
  obs.trace_range.push_back(inf);
  draw_diagram(ctx.frame(diagram_pane), obs);
  EXPECT_TRUE(near(ctx, diagram_pane, 0, 0, clBlack));  // the hull bar
  EXPECT_TRUE(blank_near(ctx, diagram_pane, 0, 5));
  EXPECT_TRUE(blank_near(ctx, diagram_pane, 5, 0));
}

}  // namespace
}  // namespace psse
