#include "vehicle/basin_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace psse {
namespace {

constexpr double error = 0.5;
constexpr int seeds = 2000;

// A closed square outline, a free wall inside it whose first end lies on
// the square's corner (0, 0) (so three walls share that end), a second
// circle small enough that a shrink by E would end it.
basin_map fixture() {
  basin_map m;
  m.add_wall(0, 0, 10, 0);
  m.add_wall(10, 0, 10, 10);
  m.add_wall(10, 10, 0, 10);
  m.add_wall(0, 10, 0, 0);
  m.add_wall(0, 0, 4, 3);
  m.add_circle(6.5, 6.5, 2);
  m.add_circle(3, 7, 0.2);
  return m;
}

bool same(const basin_map& a, const basin_map& b) {
  return a.wall_x1 == b.wall_x1 && a.wall_y1 == b.wall_y1 && a.wall_x2 == b.wall_x2 &&
         a.wall_y2 == b.wall_y2 && a.circle_x == b.circle_x && a.circle_y == b.circle_y &&
         a.circle_r == b.circle_r;
}

struct moments {
  double min = 1e9, max = -1e9, sum = 0, sum_sq = 0;
  int n = 0;
  void add(double v) {
    min = std::min(min, v);
    max = std::max(max, v);
    sum += v;
    sum_sq += v * v;
    ++n;
  }
  double mean() const { return sum / n; }
};

// Uniform on [-E, E]: standard deviation E / sqrt(3). Over n draws the
// mean's is that / sqrt(n); five of them bound it.
double mean_bound(int n) { return 5 * error / std::sqrt(3.0) / std::sqrt(n); }

TEST(MoveBasin, FollowsItsLawOverManySeeds) {
  const basin_map before = fixture();
  moments corner_move, centre_dx, centre_dy, centre_distance, radius_move;
  double xy = 0;  // sum of dx * dy over the corners, for their correlation
  for (std::uint32_t seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE(seed);
    basin_map m = fixture();
    move_basin(m, error, seed);
    ASSERT_EQ(m.wall_count(), before.wall_count());
    ASSERT_EQ(m.circle_count(), before.circle_count());

    // The outline stays closed, and the corner (0, 0) that three walls
    // share moved once for all three.
    for (int i = 0; i < 4; ++i) {
      const int next = (i + 1) % 4;
      ASSERT_EQ(m.wall_x2[i], m.wall_x1[next]);
      ASSERT_EQ(m.wall_y2[i], m.wall_y1[next]);
    }
    ASSERT_EQ(m.wall_x1[4], m.wall_x1[0]);
    ASSERT_EQ(m.wall_y1[4], m.wall_y1[0]);

    // The four square corners and the free wall's far end, each once.
    for (int i = 0; i < 4; ++i) {
      const double dx = m.wall_x1[i] - before.wall_x1[i];
      const double dy = m.wall_y1[i] - before.wall_y1[i];
      corner_move.add(dx);
      corner_move.add(dy);
      xy += dx * dy;
    }
    const double dx = m.wall_x2[4] - before.wall_x2[4];
    const double dy = m.wall_y2[4] - before.wall_y2[4];
    corner_move.add(dx);
    corner_move.add(dy);
    xy += dx * dy;

    const double cx = m.circle_x[0] - before.circle_x[0];
    const double cy = m.circle_y[0] - before.circle_y[0];
    centre_dx.add(cx);
    centre_dy.add(cy);
    centre_distance.add(std::hypot(cx, cy));
    radius_move.add(m.circle_r[0] - before.circle_r[0]);

    // The small circle shrinks by up to E, but to no less than half.
    const double r = m.circle_r[1];
    ASSERT_GE(r, 0.1);
    ASSERT_LE(r, 0.2 + error);
  }

  // Within ±E, and reaching both ends: 10 000 draws all missing the outer
  // 1 % of either end has odds of 0.99^5000 per end.
  EXPECT_GE(corner_move.min, -error);
  EXPECT_LE(corner_move.max, error);
  EXPECT_LT(corner_move.min, -0.99 * error);
  EXPECT_GT(corner_move.max, 0.99 * error);
  EXPECT_NEAR(corner_move.mean(), 0, mean_bound(corner_move.n));
  // x and y are drawn apart: their correlation is near 0 (its standard
  // deviation 1 / sqrt(n) for independent draws), not 1.
  const int pairs = corner_move.n / 2;
  const double variance = corner_move.sum_sq / corner_move.n;
  EXPECT_NEAR(xy / pairs / variance, 0, 5 / std::sqrt(pairs));

  EXPECT_LE(centre_distance.max, error * (1 + 1e-12));
  EXPECT_GT(centre_distance.max, 0.99 * error);
  // A uniform distance in [0, E]: mean E / 2, standard deviation E / sqrt(12).
  EXPECT_NEAR(centre_distance.mean(), error / 2, 5 * error / std::sqrt(12.0 * seeds));
  // A uniform direction: every way about as often, so the moves average out
  // (each coordinate's standard deviation is below E) and reach far both
  // ways: a move beyond 0.9 E along x needs the distance past 0.9 E and the
  // direction within about 0.3 rad of the axis, about 1 % of the seeds.
  EXPECT_NEAR(centre_dx.mean(), 0, 5 * error / std::sqrt(seeds));
  EXPECT_NEAR(centre_dy.mean(), 0, 5 * error / std::sqrt(seeds));
  EXPECT_LT(centre_dx.min, -0.9 * error);
  EXPECT_GT(centre_dx.max, 0.9 * error);
  EXPECT_LT(centre_dy.min, -0.9 * error);
  EXPECT_GT(centre_dy.max, 0.9 * error);

  EXPECT_GE(radius_move.min, -error);
  EXPECT_LE(radius_move.max, error);
  EXPECT_LT(radius_move.min, -0.99 * error);
  EXPECT_GT(radius_move.max, 0.99 * error);
  EXPECT_NEAR(radius_move.mean(), 0, mean_bound(seeds));
}

TEST(MoveBasin, ZeroErrorLeavesTheMapAsItIs) {
  basin_map m = fixture();
  move_basin(m, 0, 7);
  EXPECT_TRUE(same(m, fixture()));
}

// A run of a campaign replayed alone gets the same basin from its seed; the
// corners are drawn before the circles, so adding a circle, or a wall after
// the others, leaves the moves of the walls that were there.
TEST(MoveBasin, IsReplayedFromItsSeedInItsOrder) {
  basin_map a = fixture();
  basin_map b = fixture();
  move_basin(a, error, 42);
  move_basin(b, error, 42);
  EXPECT_TRUE(same(a, b));
  basin_map other = fixture();
  move_basin(other, error, 43);
  EXPECT_FALSE(same(a, other));

  basin_map more = fixture();
  more.add_circle(8, 2, 1);
  more.add_wall(7, 7, 8, 8);
  move_basin(more, error, 42);
  for (auto list :
       {&basin_map::wall_x1, &basin_map::wall_y1, &basin_map::wall_x2, &basin_map::wall_y2}) {
    const std::vector<double>& moved = more.*list;
    EXPECT_EQ(std::vector<double>(moved.begin(), moved.begin() + a.wall_count()), a.*list);
  }
}

}  // namespace
}  // namespace psse
