#include "estimation/geometric_contractors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>

#include "estimation/basin_map.h"
#include "estimation/range_geometry.h"
#include "estimation/test_basins.h"
#include "interval/contractors.h"

namespace psse {
namespace {

using test_support::around;
using test_support::holds_up_to_rounding;
using test_support::log_uniform;
using test_support::square_basin;
using test_support::uniform;
using test_support::within;

constexpr double inf = std::numeric_limits<double>::infinity();
const interval empty_interval;

// ---------------------------------------------------------------- contract_mul

struct mul_case {
  const char* what;
  interval Z, X, Y;
  int direction;
  interval expected_Z, expected_X, expected_Y;
};

void PrintTo(const mul_case& c, std::ostream* os) { *os << c.what; }

class ContractMul : public ::testing::TestWithParam<mul_case> {};

TEST_P(ContractMul, Narrows) {
  const mul_case& c = GetParam();
  SCOPED_TRACE(c.what);
  interval Z = c.Z, X = c.X, Y = c.Y;
  contract_mul(Z, X, Y, c.direction);
  EXPECT_EQ(Z, c.expected_Z);
  EXPECT_EQ(X, c.expected_X);
  EXPECT_EQ(Y, c.expected_Y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContractMul,
    ::testing::Values(
        // Z > 0 and Y > 0 leave only the positive part of X.
        mul_case{"positive product", {2, 4}, {-3, 2}, {1, 2}, -1, {2, 4}, {1, 2}, {1, 2}},
        // 0 lies in Z: no sign analysis, X = Z / Y, and Y / X is the whole
        // line because the new X holds 0.
        mul_case{"zero in the product",
                 {-0.0000005, 1},
                 {-3, 2},
                 {1, 2},
                 -1,
                 {-0.0000005, 1},
                 {-0.0000005, 1},
                 {1, 2}},
        mul_case{"negative product", {-4, -2}, {-3, 2}, {1, 2}, -1, {-4, -2}, {-3, -1}, {1, 2}},
        // Both operands straddle zero, so only the sign analysis can narrow:
        // the negative pair cannot reach 2 (0.5 · 3 = 1.5).
        mul_case{"positive product of straddling operands",
                 {2, 4},
                 {-3, 2},
                 {-0.5, 3},
                 -1,
                 {2, 4},
                 {2.0 / 3.0, 2},
                 {1, 3}},
        // The pair (X+, Y-) cannot reach -2 (2 · -0.5 = -1).
        mul_case{"negative product of straddling operands",
                 {-4, -2},
                 {-3, 2},
                 {-0.5, 3},
                 -1,
                 {-4, -2},
                 {-3, -2.0 / 3.0},
                 {2.0 / 3.0, 3}},
        mul_case{"positive product of negative operands",
                 {2, 4},
                 {-3, -1},
                 {-4, 0.5},
                 -1,
                 {2, 4},
                 {-3, -1},
                 {-4, 2.0 / -3.0}},
        // X- is empty: the pair (X-, Y-) is dropped whole, Y- included.
        mul_case{"empty negative part of X",
                 {2, 4},
                 {0.5, 2},
                 {-3, 1.5},
                 -1,
                 {2, 4},
                 {2.0 / 1.5, 2},
                 {1, 1.5}},
        // X+ is empty: the pair (Y-, X+) is dropped whole.
        mul_case{"empty positive part of X",
                 {-4, -2},
                 {-3, -0.5},
                 {-1, 3},
                 -1,
                 {-4, -2},
                 {-3, -2.0 / 3.0},
                 {2.0 / 3.0, 3}},
        mul_case{"product out of reach",
                 {2, 4},
                 {0.5, 1},
                 {0.5, 1},
                 -1,
                 {2, 4},
                 empty_interval,
                 empty_interval},
        mul_case{"product out of reach of straddling operands",
                 {5, 6},
                 {-1, 1},
                 {-2, 2},
                 -1,
                 {5, 6},
                 empty_interval,
                 empty_interval},
        mul_case{"empty product",
                 empty_interval,
                 {-3, 2},
                 {1, 2},
                 -1,
                 empty_interval,
                 empty_interval,
                 empty_interval},
        mul_case{"empty operand",
                 {2, 4},
                 empty_interval,
                 {1, 2},
                 -1,
                 {2, 4},
                 empty_interval,
                 empty_interval},
        mul_case{"forward", {-10, 10}, {1, 2}, {-3, -1}, 1, {-6, -1}, {1, 2}, {-3, -1}},
        mul_case{
            "forward, disjoint", {0, 10}, {1, 2}, {-3, -1}, 1, empty_interval, {1, 2}, {-3, -1}},
        mul_case{"direction 0 does nothing", {2, 4}, {-3, 2}, {1, 2}, 0, {2, 4}, {-3, 2}, {1, 2}},
        mul_case{"direction 2 does nothing", {2, 4}, {-3, 2}, {1, 2}, 2, {2, 4}, {-3, 2}, {1, 2}}));

// x and y of every sign and of magnitudes 1e-3 to 1e3 (sometimes exactly 0).
double random_factor(std::mt19937_64& rng) {
  if (rng() % 16 == 0) return 0;
  const double magnitude = log_uniform(rng, 1e-3, 1e3);
  return rng() % 2 == 0 ? magnitude : -magnitude;
}

// Margins from far below to far above the value, so that intervals around
// x straddle zero or not, and sometimes a point on one side.
interval random_interval_around(std::mt19937_64& rng, double v) {
  const double scale = std::fabs(v) + 1e-3;
  double below = log_uniform(rng, 1e-9, 1e1) * scale;
  double above = log_uniform(rng, 1e-9, 1e1) * scale;
  if (rng() % 8 == 0) below = 0;
  if (rng() % 8 == 0) above = 0;
  return interval(v - below, v + above);
}

TEST(ContractMul, BackwardNeverRemovesAConsistentPairNorWidens) {
  std::mt19937_64 rng(314159);
  for (int i = 0; i < 20000; ++i) {
    const double x = random_factor(rng), y = random_factor(rng);
    const double z = x * y;
    const interval Z0 = around(rng, z, 1e-9 * (std::fabs(z) + 1e-6), 10 * (std::fabs(z) + 1));
    const interval X0 = random_interval_around(rng, x), Y0 = random_interval_around(rng, y);
    interval Z = Z0, X = X0, Y = Y0;
    contract_mul(Z, X, Y, -1);
    SCOPED_TRACE(::testing::Message() << i << ": Z0 = " << Z0 << " X0 = " << X0 << " Y0 = " << Y0
                                      << " x = " << x << " y = " << y);
    ASSERT_EQ(Z, Z0);
    ASSERT_TRUE(within(X, X0)) << X;
    ASSERT_TRUE(within(Y, Y0)) << Y;
    ASSERT_TRUE(holds_up_to_rounding(X, x, std::fabs(x) + 1)) << X;
    ASSERT_TRUE(holds_up_to_rounding(Y, y, std::fabs(y) + 1)) << Y;
  }
}

TEST(ContractMul, ForwardKeepsTheProduct) {
  std::mt19937_64 rng(2718);
  for (int i = 0; i < 5000; ++i) {
    const double x = random_factor(rng), y = random_factor(rng);
    const double z = x * y;
    const interval X0 = random_interval_around(rng, x), Y0 = random_interval_around(rng, y);
    const interval Z0 = around(rng, z, 1e-9 * (std::fabs(z) + 1e-6), 10 * (std::fabs(z) + 1));
    interval Z = Z0, X = X0, Y = Y0;
    contract_mul(Z, X, Y, 1);
    SCOPED_TRACE(i);
    ASSERT_EQ(X, X0);
    ASSERT_EQ(Y, Y0);
    ASSERT_TRUE(within(Z, Z0)) << Z;
    ASSERT_TRUE(holds_up_to_rounding(Z, z, std::fabs(z) + 1)) << Z;
  }
}

// ------------------------------------------------------------ contract_segment

struct segment_case {
  const char* what;
  interval X, Y;
  double x1, y1, x2, y2;
  interval expected_X, expected_Y;
};

void PrintTo(const segment_case& c, std::ostream* os) { *os << c.what; }

class ContractSegment : public ::testing::TestWithParam<segment_case> {};

TEST_P(ContractSegment, Narrows) {
  const segment_case& c = GetParam();
  SCOPED_TRACE(c.what);
  interval X = c.X, Y = c.Y;
  contract_segment(X, Y, c.x1, c.y1, c.x2, c.y2);
  EXPECT_EQ(X, c.expected_X);
  EXPECT_EQ(Y, c.expected_Y);
  // Inconsistency empties both coordinates.
  EXPECT_EQ(X.empty, Y.empty);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContractSegment,
    ::testing::Values(
        segment_case{"horizontal wall", {0, 10}, {-1, 1}, 0, 0, 10, 0, {0, 10}, {0, 0}},
        segment_case{"diagonal wall", {2, 3}, {0, 10}, 0, 0, 10, 10, {2, 3}, {2, 3}},
        segment_case{
            "diagonal wall listed backwards", {2, 3}, {0, 10}, 10, 10, 0, 0, {2, 3}, {2, 3}},
        segment_case{"slope one half narrows y", {1, 3}, {0, 2}, 0, 0, 4, 2, {1, 3}, {0.5, 1.5}},
        segment_case{"slope one half narrows x", {0, 4}, {0.5, 1}, 0, 0, 4, 2, {1, 2}, {0.5, 1}},
        segment_case{"vertical wall", {9, 11}, {-5, 5}, 10, 0, 10, 10, {10, 10}, {0, 5}},
        segment_case{
            "beyond the end", {20, 30}, {-1, 1}, 0, 0, 10, 0, empty_interval, empty_interval},
        // Inside the wall's bounding box but off its line.
        segment_case{"off the line", {0, 1}, {5, 6}, 0, 0, 10, 10, empty_interval, empty_interval},
        segment_case{"point wall", {-1, 1}, {2, 3}, 0.5, 2.5, 0.5, 2.5, {0.5, 0.5}, {2.5, 2.5}},
        segment_case{"empty argument",
                     empty_interval,
                     {0, 10},
                     0,
                     0,
                     10,
                     10,
                     empty_interval,
                     empty_interval}));

TEST(ContractSegment, NeverRemovesAPointOfTheSegmentNorWidens) {
  std::mt19937_64 rng(1618);
  for (int i = 0; i < 20000; ++i) {
    double x1 = uniform(rng, -20, 20), y1 = uniform(rng, -20, 20);
    double x2 = uniform(rng, -20, 20), y2 = uniform(rng, -20, 20);
    switch (rng() % 8) {  // walls of a basin are often axis-aligned
      case 0:
        y2 = y1;
        break;
      case 1:
        x2 = x1;
        break;
      default:
        break;
    }
    const double t = uniform(rng, 0, 1);
    const double x = x1 + t * (x2 - x1), y = y1 + t * (y2 - y1);
    const interval X0 = around(rng, x, 1e-9, 5), Y0 = around(rng, y, 1e-9, 5);
    interval X = X0, Y = Y0;
    contract_segment(X, Y, x1, y1, x2, y2);
    SCOPED_TRACE(::testing::Message() << i << ": wall (" << x1 << ", " << y1 << ") to (" << x2
                                      << ", " << y2 << "), X0 = " << X0 << " Y0 = " << Y0);
    ASSERT_TRUE(within(X, X0)) << X;
    ASSERT_TRUE(within(Y, Y0)) << Y;
    ASSERT_TRUE(holds_up_to_rounding(X, x, 40)) << X;
    ASSERT_TRUE(holds_up_to_rounding(Y, y, 40)) << Y;
  }
}

// ------------------------------------------------------------- contract_circle

struct circle_case {
  const char* what;
  interval X, Y;
  double cx, cy, r;
  interval expected_X, expected_Y;
};

void PrintTo(const circle_case& c, std::ostream* os) { *os << c.what; }

class ContractCircle : public ::testing::TestWithParam<circle_case> {};

TEST_P(ContractCircle, Narrows) {
  const circle_case& c = GetParam();
  SCOPED_TRACE(c.what);
  interval X = c.X, Y = c.Y;
  contract_circle(X, Y, c.cx, c.cy, c.r);
  EXPECT_EQ(X, c.expected_X);
  EXPECT_EQ(Y, c.expected_Y);
  EXPECT_EQ(X.empty, Y.empty);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContractCircle,
    ::testing::Values(
        // Both branches of the square root survive: their hull.
        circle_case{"both crossings of a line", {-10, 10}, {0, 0}, 0, 0, 5, {-5, 5}, {0, 0}},
        circle_case{"one crossing of a line", {1, 10}, {0, 0}, 0, 0, 5, {5, 5}, {0, 0}},
        circle_case{"off-centre circle", {-10, 10}, {4, 4}, 3, 4, 5, {-2, 8}, {4, 4}},
        circle_case{"quarter", {0, 10}, {0, 10}, 0, 0, 5, {0, 5}, {0, 5}},
        circle_case{
            "strictly inside", {0.1, 0.2}, {0.1, 0.2}, 0, 0, 5, empty_interval, empty_interval},
        circle_case{"outside", {10, 11}, {-100, 100}, 0, 0, 5, empty_interval, empty_interval},
        circle_case{
            "empty argument", {-10, 10}, empty_interval, 0, 0, 5, empty_interval, empty_interval}));

TEST(ContractCircle, NeverRemovesAPointOfTheCircleNorWidens) {
  std::mt19937_64 rng(4242);
  for (int i = 0; i < 20000; ++i) {
    const double cx = uniform(rng, -10, 10), cy = uniform(rng, -10, 10);
    const double r = log_uniform(rng, 0.1, 10);
    const double phi = uniform(rng, -pi, pi);
    const double x = cx + r * std::cos(phi), y = cy + r * std::sin(phi);
    const interval X0 = around(rng, x, 1e-9, 5), Y0 = around(rng, y, 1e-9, 5);
    interval X = X0, Y = Y0;
    contract_circle(X, Y, cx, cy, r);
    SCOPED_TRACE(::testing::Message() << i << ": circle (" << cx << ", " << cy << ", " << r
                                      << "), X0 = " << X0 << " Y0 = " << Y0);
    ASSERT_TRUE(within(X, X0)) << X;
    ASSERT_TRUE(within(Y, Y0)) << Y;
    ASSERT_TRUE(holds_up_to_rounding(X, x, 40)) << X;
    ASSERT_TRUE(holds_up_to_rounding(Y, y, 40)) << Y;
  }
}

// ------------------------------------------------ contract_walls, _circles, _map

TEST(ContractWalls, HullOfTheWallsThatCanHoldThePoint) {
  const basin_map square = square_basin();
  interval X(9, 11), Y(9, 11);
  contract_walls(X, Y, square.wall_x1, square.wall_y1, square.wall_x2, square.wall_y2);
  EXPECT_EQ(X, interval(9, 10));
  EXPECT_EQ(Y, interval(9, 10));

  // The bottom-left corner: the bottom wall, listed first, holds
  // [0, 1] x [0, 0] and the left wall, listed last, [0, 0] x [0, 1].
  interval Xc(-1, 1), Yc(-1, 1);
  contract_walls(Xc, Yc, square.wall_x1, square.wall_y1, square.wall_x2, square.wall_y2);
  EXPECT_EQ(Xc, interval(0, 1));
  EXPECT_EQ(Yc, interval(0, 1));

  interval Xb(2, 3), Yb(-1, 0.5);  // only the bottom wall
  contract_walls(Xb, Yb, square.wall_x1, square.wall_y1, square.wall_x2, square.wall_y2);
  EXPECT_EQ(Xb, interval(2, 3));
  EXPECT_EQ(Yb, interval(0, 0));

  interval Xn(4, 6), Yn(4, 6);  // the middle of the basin
  contract_walls(Xn, Yn, square.wall_x1, square.wall_y1, square.wall_x2, square.wall_y2);
  EXPECT_TRUE(Xn.empty);
  EXPECT_TRUE(Yn.empty);

  interval Xe(4, 6), Ye(4, 6);
  const basin_map none;
  contract_walls(Xe, Ye, none.wall_x1, none.wall_y1, none.wall_x2, none.wall_y2);
  EXPECT_TRUE(Xe.empty);
  EXPECT_TRUE(Ye.empty);
}

TEST(ContractCircles, HullOfTheCirclesThatCanHoldThePoint) {
  basin_map map;
  map.add_circle(0, 0, 1);
  map.add_circle(10, 0, 1);
  map.add_circle(5, 50, 1);  // out of reach
  interval X(-20, 20), Y(0, 0);
  contract_circles(X, Y, map.circle_x, map.circle_y, map.circle_r);
  EXPECT_EQ(X, interval(-1, 11));
  EXPECT_EQ(Y, interval(0, 0));

  interval Xe(-20, 20), Ye(0, 0);
  const basin_map none;
  contract_circles(Xe, Ye, none.circle_x, none.circle_y, none.circle_r);
  EXPECT_TRUE(Xe.empty);
  EXPECT_TRUE(Ye.empty);
}

TEST(ContractMap, CornerOfTheSquareBasin) {
  // The right wall's [10, 10] x [9, 10] and the top wall's [9, 10] x [10, 10].
  interval X(9, 11), Y(9, 11);
  contract_map(X, Y, square_basin());
  EXPECT_EQ(X, interval(9, 10));
  EXPECT_EQ(Y, interval(9, 10));
}

TEST(ContractMap, CirclesStartFromTheReceivedBoxNotFromTheWallsResult) {
  // The walls alone give [10, 10] x [4, 6]; the circle, from the box as
  // received, keeps the whole of [9, 11] x [4, 6]. Starting the circles from
  // the walls' result would give only [10, 10] x [4, 6].
  basin_map map = square_basin();
  map.add_circle(10, 5, 1);
  interval X(9, 11), Y(4, 6);
  contract_map(X, Y, map);
  EXPECT_EQ(X, interval(9, 11));
  EXPECT_EQ(Y, interval(4, 6));
}

TEST(ContractMap, WithoutCirclesItIsTheWallsContractor) {
  const basin_map square = square_basin();
  std::mt19937_64 rng(11);
  for (int i = 0; i < 500; ++i) {
    const interval X0 = around(rng, uniform(rng, -1, 11), 1e-3, 3);
    const interval Y0 = around(rng, uniform(rng, -1, 11), 1e-3, 3);
    interval Xm = X0, Ym = Y0, Xw = X0, Yw = Y0;
    contract_map(Xm, Ym, square);
    contract_walls(Xw, Yw, square.wall_x1, square.wall_y1, square.wall_x2, square.wall_y2);
    ASSERT_EQ(Xm, Xw) << X0 << Y0;
    ASSERT_EQ(Ym, Yw) << X0 << Y0;
  }
}

TEST(ContractMap, EmptyMapHoldsNothing) {
  interval X(0, 10), Y(0, 10);
  contract_map(X, Y, basin_map{});
  EXPECT_TRUE(X.empty);
  EXPECT_TRUE(Y.empty);
}

TEST(ContractMap, CirclesOnlyMap) {
  basin_map map;
  map.add_circle(0, 0, 5);
  interval X(1, 10), Y(0, 0);
  contract_map(X, Y, map);
  EXPECT_EQ(X, interval(5, 5));
  EXPECT_EQ(Y, interval(0, 0));
}

// ------------------------------------------------------------- contract_range

TEST(ContractRange, BeamDownToTheBottomWall) {
  // Heading about -pi/2: the beam can only end on y = 0, which bounds y by
  // the range times the sine. Expected values follow the contractor's own
  // steps: sin([-1.6, -1.5]) is computed on the interval shifted by one turn,
  // it reaches -1 inside and its upper bound is the sine at the shifted
  // -1.5; Q = S·D has upper bound S.sup·D.inf, and Y = Ey - Q with Ey = [0, 0].
  interval D(4.9, 5.1), X(4, 6), Y(4, 6), Theta(-1.6, -1.5);
  contract_range(D, X, Y, Theta, square_basin());
  const double s_sup = std::sin(-1.5 + two_pi);
  EXPECT_EQ(Y, interval(-(s_sup * 4.9), 5.1));
  EXPECT_EQ(X, interval(4, 6));
  EXPECT_EQ(D, interval(4.9, 5.1));
  // The heading goes through cos, i.e. Theta + pi/2 and back.
  EXPECT_EQ(Theta, intersect(interval(-1.6, -1.5),
                             interval((-1.6 + half_pi) - half_pi, (-1.5 + half_pi) - half_pi)));
  // About 4.8877: close to 4.9·sin(1.5).
  EXPECT_NEAR(Y.inf, 4.9 * std::sin(1.5), 1e-14);
}

TEST(ContractRange, BeamAlongXToTheRightWall) {
  // The impact point is pinned to x = 10, so x = 10 - D·cos(Theta): from
  // 10 - 5.1 (cos reaches 1 at Theta = 0) to 10 - 4.9·min cos. The
  // other three stay.
  interval D(4.9, 5.1), X(4, 6), Y(4, 6), Theta(-0.01, 0.01);
  contract_range(D, X, Y, Theta, square_basin());
  const double c_inf = std::min(std::sin(-0.01 + half_pi), std::sin(0.01 + half_pi));
  EXPECT_EQ(X, interval(10 - 5.1, 10 - c_inf * 4.9));
  EXPECT_EQ(Y, interval(4, 6));
  EXPECT_EQ(D, interval(4.9, 5.1));
  EXPECT_NEAR(X.sup, 10 - 4.9 * std::cos(0.01), 1e-14);
}

TEST(ContractRange, RangeNoWallCanExplainEmptiesEverything) {
  // From [4, 6]² along about +x, 20 units end far outside the square.
  interval D(20, 21), X(4, 6), Y(4, 6), Theta(-0.1, 0.1);
  contract_range(D, X, Y, Theta, square_basin());
  EXPECT_TRUE(X.empty);
  EXPECT_TRUE(Y.empty);
  EXPECT_TRUE(D.empty);
  EXPECT_TRUE(Theta.empty);
}

TEST(ContractRange, NeverRemovesTheTrueStateNorWidens) {
  // True vehicle states in the L-shaped basin with its two circles: the
  // range measured along the true beam, then intervals of all widths around
  // range, position and heading (headings over several turns).
  const basin_map map = test_support::l_shaped_basin();
  std::mt19937_64 rng(8128);
  int tested = 0;
  int narrowed = 0;
  while (tested < 20000) {
    const double x = uniform(rng, 0, 20), y = uniform(rng, 0, 20);
    if (!test_support::inside_l_shaped_basin(x, y)) continue;
    ++tested;
    const double theta = uniform(rng, -10, 10);
    const double d = std::min(
        ray_range_to_walls(x, y, theta, map.wall_x1, map.wall_y1, map.wall_x2, map.wall_y2),
        ray_range_to_circles(x, y, theta, map.circle_x, map.circle_y, map.circle_r));
    ASSERT_TRUE(std::isfinite(d));
    const interval D0 = around(rng, d, 1e-6, 0.5);
    const interval X0 = around(rng, x, 1e-6, 1), Y0 = around(rng, y, 1e-6, 1);
    const interval Theta0 = around(rng, theta, 1e-6, 0.2);
    interval D = D0, X = X0, Y = Y0, Theta = Theta0;
    contract_range(D, X, Y, Theta, map);
    SCOPED_TRACE(::testing::Message()
                 << tested << ": x = " << x << " y = " << y << " theta = " << theta << " d = " << d
                 << ", D0 = " << D0 << " X0 = " << X0 << " Y0 = " << Y0 << " Theta0 = " << Theta0);
    ASSERT_TRUE(within(D, D0)) << D;
    ASSERT_TRUE(within(X, X0)) << X;
    ASSERT_TRUE(within(Y, Y0)) << Y;
    ASSERT_TRUE(within(Theta, Theta0)) << Theta;
    // Lengths up to about 50, headings up to 10 plus the quarter turn of cos.
    ASSERT_TRUE(holds_up_to_rounding(D, d, 50)) << D;
    ASSERT_TRUE(holds_up_to_rounding(X, x, 50)) << X;
    ASSERT_TRUE(holds_up_to_rounding(Y, y, 50)) << Y;
    ASSERT_TRUE(holds_up_to_rounding(Theta, theta, 16)) << Theta;
    if (!(D == D0 && X == X0 && Y == Y0 && Theta == Theta0)) ++narrowed;
  }
  // The draw must make the contractor work, not only pass boxes through.
  EXPECT_GT(narrowed, 1000);
}

// ------------------------------------------- shortcuts against the plain steps

// The contractors skip their later steps once a pair is empty; these are
// those steps in full, each bound compared bit for bit (the bounds of an
// empty interval too, which later operations copy).
void plain_segment(interval& X, interval& Y, double x1, double y1, double x2, double y2) {
  narrow(X, hull(interval(x1), interval(x2)));
  narrow(Y, hull(interval(y1), interval(y2)));
  interval P = interval(x1) - X;
  interval Q = interval(y1) - Y;
  interval zero(0.0);
  contract_cross(zero, x2 - x1, y2 - y1, P, Q, -1);
  contract_const_sub(Q, y1, Y, -1);
  contract_const_sub(P, x1, X, -1);
  if (X.empty || Y.empty) X.empty = Y.empty = true;
}

void plain_circle(interval& X, interval& Y, double cx, double cy, double r) {
  interval P = X - interval(cx);
  interval Q = Y - interval(cy);
  interval P2 = sqr(P);
  interval Q2 = sqr(Q);
  interval R(r * r);
  contract_add(R, P2, Q2, -1);
  contract_sqr(P2, P, -1);
  contract_sqr(Q2, Q, -1);
  narrow(X, P + interval(cx));
  narrow(Y, Q + interval(cy));
  if (X.empty || Y.empty) X.empty = Y.empty = true;
}

void plain_range(interval& D, interval& X, interval& Y, interval& Theta, const basin_map& map) {
  interval C = cos(Theta);
  interval S = sin(Theta);
  interval P = C * D;
  interval Q = S * D;
  interval Ex = X + P;
  interval Ey = Y + Q;
  // The map's hull over segments contracted in full.
  interval Xw, Yw;
  for (std::size_t i = 0; i < map.wall_x1.size(); ++i) {
    interval Xi = Ex, Yi = Ey;
    plain_segment(Xi, Yi, map.wall_x1[i], map.wall_y1[i], map.wall_x2[i], map.wall_y2[i]);
    Xw = hull(Xw, Xi);
    Yw = hull(Yw, Yi);
  }
  interval Xc, Yc;
  for (std::size_t i = 0; i < map.circle_x.size(); ++i) {
    interval Xi = Ex, Yi = Ey;
    plain_circle(Xi, Yi, map.circle_x[i], map.circle_y[i], map.circle_r[i]);
    Xc = hull(Xc, Xi);
    Yc = hull(Yc, Yi);
  }
  Ex = hull(Xw, Xc);
  Ey = hull(Yw, Yc);
  contract_add(Ey, Y, Q, -1);
  contract_add(Ex, X, P, -1);
  contract_mul(Q, S, D, -1);
  contract_mul(P, C, D, -1);
  contract_sin(S, Theta, -1);
  contract_cos(C, Theta, -1);
}

bool same_bits(const interval& A, const interval& B) {
  return std::memcmp(&A.inf, &B.inf, sizeof A.inf) == 0 &&
         std::memcmp(&A.sup, &B.sup, sizeof A.sup) == 0 && A.empty == B.empty;
}

TEST(ContractorShortcuts, SegmentCircleAndRangeGiveThePlainStepsBits) {
  // Boxes anywhere around the L-shaped basin, most of them far from a given
  // wall (where the shortcut applies), ranges that fit the map and ones that
  // reach nothing.
  const basin_map map = test_support::l_shaped_basin();
  std::mt19937_64 rng(4099);
  int emptied = 0;
  for (int n = 0; n < 20000; ++n) {
    const double x = uniform(rng, -5, 25), y = uniform(rng, -5, 25);
    const interval X0 = around(rng, x, 1e-9, 3), Y0 = around(rng, y, 1e-9, 3);
    const std::size_t w = static_cast<std::size_t>(n) % map.wall_x1.size();
    interval Xs = X0, Ys = Y0, Xp = X0, Yp = Y0;
    contract_segment(Xs, Ys, map.wall_x1[w], map.wall_y1[w], map.wall_x2[w], map.wall_y2[w]);
    plain_segment(Xp, Yp, map.wall_x1[w], map.wall_y1[w], map.wall_x2[w], map.wall_y2[w]);
    ASSERT_TRUE(same_bits(Xs, Xp) && same_bits(Ys, Yp)) << X0 << " " << Y0 << " wall " << w;
    const std::size_t c = static_cast<std::size_t>(n) % map.circle_x.size();
    Xs = X0, Ys = Y0, Xp = X0, Yp = Y0;
    contract_circle(Xs, Ys, map.circle_x[c], map.circle_y[c], map.circle_r[c]);
    plain_circle(Xp, Yp, map.circle_x[c], map.circle_y[c], map.circle_r[c]);
    ASSERT_TRUE(same_bits(Xs, Xp) && same_bits(Ys, Yp)) << X0 << " " << Y0 << " circle " << c;

    // Every other range is the true one of a vehicle in the basin.
    double theta = uniform(rng, -10, 10), d = uniform(rng, 0, 30);
    if (n % 2 == 1 && test_support::inside_l_shaped_basin(x, y)) {
      d = std::min(
          ray_range_to_walls(x, y, theta, map.wall_x1, map.wall_y1, map.wall_x2, map.wall_y2),
          ray_range_to_circles(x, y, theta, map.circle_x, map.circle_y, map.circle_r));
    }
    const interval D0 = around(rng, d, 1e-9, 2);
    const interval Theta0 = around(rng, theta, 1e-9, 1);
    interval D = D0, X = X0, Y = Y0, Theta = Theta0;
    interval Dp = D0, Xq = X0, Yq = Y0, Thetap = Theta0;
    contract_range(D, X, Y, Theta, map);
    plain_range(Dp, Xq, Yq, Thetap, map);
    ASSERT_TRUE(same_bits(D, Dp) && same_bits(X, Xq) && same_bits(Y, Yq) &&
                same_bits(Theta, Thetap))
        << "D0 = " << D0 << " X0 = " << X0 << " Y0 = " << Y0 << " Theta0 = " << Theta0;
    if (X.empty) ++emptied;
  }
  // Both sides of the shortcut must be drawn often.
  EXPECT_GT(emptied, 2000);
  EXPECT_LT(emptied, 18000);
}

}  // namespace
}  // namespace psse
