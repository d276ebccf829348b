#include "estimation/range_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "estimation/test_basins.h"

namespace psse {
namespace {

using test_support::square_basin;
using test_support::uniform;

constexpr double inf = std::numeric_limits<double>::infinity();

double range_to_walls(double x, double y, double theta, const basin_map& m) {
  return ray_range_to_walls(x, y, theta, m.wall_x1, m.wall_y1, m.wall_x2, m.wall_y2);
}

double range_to_circles(double x, double y, double theta, const basin_map& m) {
  return ray_range_to_circles(x, y, theta, m.circle_x, m.circle_y, m.circle_r);
}

TEST(ListExtremes, SmallestAndLargestWithInfiniteDefaults) {
  EXPECT_EQ(list_minimum({3, 1, 2}), 1);
  EXPECT_EQ(list_maximum({3, 1, 2}), 3);
  EXPECT_EQ(list_minimum({-2}), -2);
  EXPECT_EQ(list_maximum({-2}), -2);
  EXPECT_EQ(list_minimum({}), inf);
  EXPECT_EQ(list_maximum({}), -inf);
  // A beam that meets nothing is +infinity and must not hide a finite range.
  EXPECT_EQ(list_minimum({inf, 4, inf}), 4);
  EXPECT_EQ(list_maximum({-inf, -4}), -4);
}

TEST(RayRangeToWalls, EmptyMapSeesNothing) {
  const basin_map empty;
  EXPECT_EQ(range_to_walls(5, 5, 0.3, empty), inf);
  EXPECT_EQ(range_to_circles(5, 5, 0.3, empty), inf);
}

TEST(RayRangeToWalls, SquareBasinFromCentreSeesTheWallAhead) {
  const basin_map square = square_basin();
  for (double theta : {0.0, pi / 2, pi, -pi / 2}) {
    SCOPED_TRACE(theta);
    EXPECT_DOUBLE_EQ(range_to_walls(5, 5, theta, square), 5);
  }
  // From (2, 3) at 45 degrees the beam y = x + 1 leaves through the top wall
  // at (9, 10), 7·√2 away (it would meet x = 10 only at y = 11); at -45
  // degrees the beam y = 5 - x meets y = 0 at (5, 0), 3·√2 away. The
  // rounded cos and sin of the heading move these by a few ulps.
  EXPECT_NEAR(range_to_walls(2, 3, pi / 4, square), 7 * std::sqrt(2.0), 1e-13);
  EXPECT_NEAR(range_to_walls(2, 3, -pi / 4, square), 3 * std::sqrt(2.0), 1e-13);
}

TEST(RayRangeToWalls, ClockwiseWallsAreInvisibleFromInside) {
  const basin_map clockwise = square_basin(false);
  for (int i = 0; i < 64; ++i) {
    const double theta = -pi + i * (2 * pi / 64);
    SCOPED_TRACE(theta);
    EXPECT_EQ(range_to_walls(5, 5, theta, clockwise), inf);
    EXPECT_EQ(range_to_walls(1, 8.5, theta, clockwise), inf);
  }
}

TEST(RayRangeToWalls, NearestVisibleWallWinsWhateverTheListOrder) {
  // Two vertical walls ahead of a beam along +x, the farther listed first.
  basin_map facing;
  facing.add_wall(8, -10, 8, 10);  // seen from x < 8
  facing.add_wall(3, -10, 3, 10);  // seen from x < 3
  EXPECT_EQ(range_to_walls(0, 0, 0, facing), 3);
  EXPECT_EQ(range_to_walls(5, 0, 0, facing), 3);  // the nearer one is behind
  EXPECT_EQ(range_to_walls(0, 0, pi, facing), inf);
  // Listed downwards they face +x: the same beam crosses both from behind.
  basin_map away;
  away.add_wall(8, 10, 8, -10);
  away.add_wall(3, 10, 3, -10);
  EXPECT_EQ(range_to_walls(0, 0, 0, away), inf);
  EXPECT_EQ(range_to_walls(10, 0, pi, away), 2);
}

// Test names from the cases' descriptions.
std::string case_name(const char* what) {
  std::string name;
  for (const char* p = what; *p != 0; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += *p;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

struct segment_case {
  const char* what;
  double x, y, theta, x1, y1, x2, y2;
  double expected;
};

void PrintTo(const segment_case& c, std::ostream* os) { *os << c.what; }

class RayRangeToSegment : public ::testing::TestWithParam<segment_case> {};

TEST_P(RayRangeToSegment, Range) {
  const segment_case& c = GetParam();
  const double r = ray_range_to_segment(c.x, c.y, c.theta, c.x1, c.y1, c.x2, c.y2);
  if (std::isinf(c.expected)) {
    EXPECT_EQ(r, c.expected);
  } else {
    EXPECT_DOUBLE_EQ(r, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RayRangeToSegment,
    ::testing::Values(
        segment_case{"bottom wall straight below", 5, 5, -pi / 2, 0, 0, 10, 0, 5},
        segment_case{"bottom wall listed backwards is seen from outside only", 5, 5, -pi / 2, 10, 0,
                     0, 0, inf},
        segment_case{"wall behind the origin", 5, 5, pi, 10, 0, 10, 10, inf},
        segment_case{"origin on the wall's hidden side", 15, 5, pi, 10, 0, 10, 10, inf},
        segment_case{"beam passing beside the segment", 5, 5, 0, 10, 6, 10, 10, inf},
        segment_case{"beam through the first end point", 0, 0, 0, 10, 0, 10, 10, 10},
        segment_case{"beam through the second end point", 0, 10, 0, 10, 0, 10, 10, 10},
        segment_case{"origin on the wall facing it", 10, 5, 0, 10, 0, 10, 10, 0},
        segment_case{"origin on the wall facing away", 10, 5, pi, 10, 0, 10, 10, inf},
        // A beam along the wall's own line sees it edge-on: A = B = C = E = 0.
        segment_case{"edge-on from before the wall", -5, 0, 0, 0, 0, 10, 0, inf},
        segment_case{"edge-on from the wall itself", 5, 0, 0, 0, 0, 10, 0, inf},
        segment_case{"edge-on from the first end point", 0, 0, 0, 0, 0, 10, 0, inf},
        segment_case{"edge-on, wall listed backwards", -5, 0, 0, 10, 0, 0, 0, inf}),
    [](const auto& test_case) { return case_name(test_case.param.what); });

TEST(RayRangeToSegment, BeamAlongTheWallsLineIsNeverNegativeNorNaN) {
  // Origins on the line of a slanted wall, beams along that line both ways:
  // rounding scatters A, B, C and E around zero.
  std::mt19937_64 rng(20240611);
  for (int i = 0; i < 2000; ++i) {
    const double x1 = uniform(rng, -20, 20), y1 = uniform(rng, -20, 20);
    const double x2 = uniform(rng, -20, 20), y2 = uniform(rng, -20, 20);
    const double t = uniform(rng, -1, 2);
    const double x = x1 + t * (x2 - x1), y = y1 + t * (y2 - y1);
    const double along = std::atan2(y2 - y1, x2 - x1);
    for (double theta : {along, along + pi}) {
      const double r = ray_range_to_segment(x, y, theta, x1, y1, x2, y2);
      ASSERT_FALSE(std::isnan(r)) << i;
      ASSERT_GE(r, 0) << i;
    }
  }
}

TEST(RayRangeToSegment, ImpactPointLiesOnTheSegment) {
  // Beams from the left side of random walls towards a random point of the
  // wall: the range is the distance to that point.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    const double x1 = uniform(rng, -20, 20), y1 = uniform(rng, -20, 20);
    const double x2 = uniform(rng, -20, 20), y2 = uniform(rng, -20, 20);
    const double length = std::hypot(x2 - x1, y2 - y1);
    if (length < 1) continue;
    const double t = uniform(rng, 0.01, 0.99);
    const double px = x1 + t * (x2 - x1), py = y1 + t * (y2 - y1);
    // Left normal of the wall, so the origin sees its visible side.
    const double nx = -(y2 - y1) / length, ny = (x2 - x1) / length;
    const double back = uniform(rng, 0.5, 10);
    const double slant = uniform(rng, -1, 1);
    const double x = px + back * (nx + slant * ny), y = py + back * (ny - slant * nx);
    const double theta = std::atan2(py - y, px - x);
    const double expected = std::hypot(px - x, py - y);
    SCOPED_TRACE(i);
    // Coordinates reach 40 (ulp 7e-15) and the beam meets the wall at 45
    // degrees or more: a few ulps of 40.
    EXPECT_NEAR(ray_range_to_segment(x, y, theta, x1, y1, x2, y2), expected, 5e-14);
    // From the hidden side the same beam does not see it.
    EXPECT_EQ(ray_range_to_segment(x, y, theta, x2, y2, x1, y1), inf);
  }
}

struct circle_case {
  const char* what;
  double x, y, theta, cx, cy, r;
  double expected;
  double tolerance;
};

void PrintTo(const circle_case& c, std::ostream* os) { *os << c.what; }

class RayRangeToCircle : public ::testing::TestWithParam<circle_case> {};

TEST_P(RayRangeToCircle, Range) {
  const circle_case& c = GetParam();
  const double r = ray_range_to_circle(c.x, c.y, c.theta, c.cx, c.cy, c.r);
  if (std::isinf(c.expected)) {
    EXPECT_EQ(r, c.expected);
  } else if (c.tolerance == 0) {
    EXPECT_EQ(r, c.expected);
  } else {
    EXPECT_NEAR(r, c.expected, c.tolerance);
  }
}

// Steep beams (|sin| >= 0.01) divide by sin(theta): their results carry
// rounding errors of a few ulps of the coordinates, hence 1e-13.
INSTANTIATE_TEST_SUITE_P(
    Steep, RayRangeToCircle,
    ::testing::Values(circle_case{"diagonal towards the circle", 0, 0, pi / 4, 3, 3, 1,
                                  3 * std::sqrt(2.0) - 1, 1e-13},
                      circle_case{"circle behind the origin", 0, 0, -3 * pi / 4, 3, 3, 1, inf, 0},
                      circle_case{"origin at the centre", 3, 3, pi / 4, 3, 3, 1, 1, 1e-13},
                      circle_case{"origin inside, off centre", 3, 2.5, pi / 2, 3, 3, 1, 1.5, 1e-13},
                      circle_case{"straight up", 5, 5, pi / 2, 5, 8, 1, 2, 1e-13},
                      circle_case{"straight down", 5, 5, -pi / 2, 5, 1, 1, 3, 1e-13},
                      circle_case{"missing line", 0, 0, pi / 2, 3, 3, 1, inf, 0},
                      circle_case{"tangent line", 0, 0, pi / 2, 1, 5, 1, 5, 1e-13}),
    [](const auto& test_case) { return case_name(test_case.param.what); });

// Flat beams (|sin| < 0.01) solve over X. On small integer data with a sine
// of exactly 0 every step is exact, hence exact comparisons; the sine of pi
// or 2·pi (about 1e-16) moves the exact range by less than 1e-30.
INSTANTIATE_TEST_SUITE_P(
    Horizontal, RayRangeToCircle,
    ::testing::Values(circle_case{"exact zero sine", 0, 0, 0, 5, 0, 1, 4, 0},
                      circle_case{"negative zero heading", 0, 0, -0.0, 5, 0, 1, 4, 0},
                      circle_case{"backwards (sin pi is 1.2e-16)", 10, 0, pi, 5, 0, 1, 4, 0},
                      circle_case{"circle behind", 0, 0, 0, -5, 0, 1, inf, 0},
                      circle_case{"circle behind going backwards", 0, 0, pi, 5, 0, 1, inf, 0},
                      circle_case{"from inside", 5, 0, 0, 5, 0, 1, 1, 0},
                      circle_case{"from inside, backwards", 5.5, 0, pi, 5, 0, 1, 1.5, 0},
                      // A boundary point at the origin is ahead (its product is 0).
                      circle_case{"from the boundary", 4, 0, 0, 5, 0, 1, 0, 0},
                      circle_case{"from the far boundary, backwards", 6, 0, pi, 5, 0, 1, 0, 0},
                      circle_case{"line misses", 0, 0, 0, 5, 3, 1, inf, 0},
                      circle_case{"tangent", 0, 0, 0, 5, 1, 1, 5, 0},
                      circle_case{"two turns, sine -2.4e-16", 0, 0, 2 * pi, 5, 0, 1, 4, 0},
                      // 5 - √0.75 is irrational: a few ulps.
                      circle_case{"centre off the line", 0, 0.5, 0, 5, 0, 1, 5 - std::sqrt(0.75),
                                  1e-14}),
    [](const auto& test_case) { return case_name(test_case.param.what); });

// Flat beams against exact values: the range of the ray from the double
// inputs, with cos and sin of the double heading, solved as
// t² + 2·t·(u·(m − c)) + |m − c|² − r² = 0 in 60-digit arithmetic (Python's
// mpmath) and rounded to 17 digits. Most rows use the bundled basin's pillar
// (6.5, 6.5, 0.8), where solving over Y with sines from 1e-9 to 1e-4 got ranges
// wrong by units or lost them. Solving over X, Δ = B² − 4hC cancels terms up
// to about 170 (ulp 3e-14) and the roots divide that error by about 6,
// hence 1e-14.
INSTANTIATE_TEST_SUITE_P(
    NearlyHorizontal, RayRangeToCircle,
    ::testing::Values(
        circle_case{"sine 1e-8, pillar ahead", 2, 6.5, 1e-8, 6.5, 6.5, 0.8, 3.7000000000000010,
                    1e-14},
        circle_case{"sine 1e-8, pillar behind", 8, 6.5, 1e-8, 6.5, 6.5, 0.8, inf, 0},
        circle_case{"sine 1e-9, pillar close ahead", 5, 6.5, 1e-9, 6.5, 6.5, 0.8,
                    0.69999999999999996, 1e-14},
        circle_case{"sine 1e-8, passing above the pillar", 2, 7.35, 1e-8, 6.5, 6.5, 0.8, inf, 0},
        // The heading is the double nearest atan(0.005).
        circle_case{"slope 0.005, off the centre line", 1, 5.9, 0.0049999583339583225, 6.5, 6.5,
                    0.8, 4.9441361317592972, 1e-14},
        circle_case{"exactly horizontal", 2, 6.5, 0, 6.5, 6.5, 0.8, 3.7, 1e-14},
        circle_case{"exactly horizontal, backwards", 9, 6.5, pi, 6.5, 6.5, 0.8, 1.7, 1e-14},
        circle_case{"backwards, sine 1e-5", 9, 6.4, pi - 1e-5, 6.5, 6.5, 0.8, 1.7062724572510120,
                    1e-14},
        circle_case{"origin inside, negative sine 1e-6", 6.2, 6.6, -1e-6, 6.5, 6.5, 0.8,
                    1.0937255311156231, 1e-14},
        circle_case{"origin inside, backwards, sine 1e-3 below", 6.9, 6.3, pi + 1e-3, 6.5, 6.5, 0.8,
                    1.1742931054316002, 1e-14},
        circle_case{"sine 1e-10", 0, 0.5, 1e-10, 5, 0, 1, 4.1339745964542365, 1e-14},
        circle_case{"negative sine 1e-10", 1, 3, -1e-10, 7, 3.25, 1, 5.0317541635780651, 1e-14},
        circle_case{"sine 1e-12", 1, 3, 1e-12, 7, 3.25, 1, 5.0317541634468466, 1e-14}),
    [](const auto& test_case) { return case_name(test_case.param.what); });

// The method before flat beams were solved over X, kept word for word: for
// |sin| >= 0.01 the range must not change in a single bit.
double range_solved_over_y(double x, double y, double theta, double cx, double cy, double r) {
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const double k = c / s;
  const double g = x - y * k;
  const double h = k * k + 1;
  const double B = 2 * k * (g - cx) - 2 * cy;
  const double C = (g - cx) * (g - cx) + cy * cy - r * r;
  const double delta = B * B - 4 * h * C;
  if (delta < 0) return inf;
  const double Y1 = (-B - std::sqrt(delta)) / (2 * h);
  const double X1 = k * Y1 + g;
  const double Y2 = (std::sqrt(delta) - B) / (2 * h);
  const double X2 = k * Y2 + g;
  double v1 = inf, v2 = inf;
  if ((X1 - x) * c + (Y1 - y) * s >= 0) {
    v1 = std::sqrt((X1 - x) * (X1 - x) + (Y1 - y) * (Y1 - y));
  }
  if ((X2 - x) * c + (Y2 - y) * s >= 0) {
    v2 = std::sqrt((X2 - x) * (X2 - x) + (Y2 - y) * (Y2 - y));
  }
  return v2 < v1 ? v2 : v1;
}

// The heading between flat and steep (|sin(flat)| < 0.01 <= |sin(steep)|,
// |sin| monotone between them) nearest the switch on the steep side.
double steep_edge(double flat, double steep) {
  while (std::nextafter(flat, steep) != steep) {
    const double mid = flat + (steep - flat) / 2;
    (std::fabs(std::sin(mid)) < 0.01 ? flat : steep) = mid;
  }
  return steep;
}

TEST(RayRangeToCircle, SteepBeamsUnchangedToTheBit) {
  std::vector<double> headings = {0.02, -0.05, 0.3,     pi / 4, 1,   pi / 2, 2,
                                  3,    -0.5,  -pi / 2, -2.9,   7.5, -20};
  // The first steep headings next to 0 and pi, either way; asin(0.01) is
  // 0.0100001667.
  for (const double base : {0.0, pi}) {
    headings.push_back(steep_edge(base + 0.0100001, base + 0.0100003));
    headings.push_back(steep_edge(base - 0.0100001, base - 0.0100003));
  }
  // Origins over the bundled basin, the pillar and a larger circle near a
  // corner, so that hits from outside and inside, misses and circles behind
  // all occur.
  const double circles[][3] = {{6.5, 6.5, 0.8}, {2, 8, 1.5}};
  int finite = 0;
  for (const double theta : headings) {
    ASSERT_GE(std::fabs(std::sin(theta)), 0.01) << theta;
    for (const auto& circle : circles) {
      for (double x = 0.25; x < 10; x += 0.5) {
        for (double y = 0.25; y < 10; y += 0.5) {
          const double expected = range_solved_over_y(x, y, theta, circle[0], circle[1], circle[2]);
          const double range = ray_range_to_circle(x, y, theta, circle[0], circle[1], circle[2]);
          ASSERT_EQ(std::bit_cast<std::uint64_t>(range), std::bit_cast<std::uint64_t>(expected))
              << "theta " << theta << " from (" << x << ", " << y << ")";
          if (std::isfinite(range)) ++finite;
        }
      }
    }
  }
  EXPECT_GT(finite, 1000);  // the grid must hit the circles often
}

// Independent oracle: m + t·u on the circle gives
// t² + 2·t·(u·(m − c)) + |m − c|² − r² = 0; the range is the smallest t >= 0.
// Discriminants well away from zero keep both computations well conditioned.
// Returns the number of finite ranges checked.
int check_against_ray_parametrisation(std::mt19937_64& rng,
                                      double (*draw_heading)(std::mt19937_64&), double tolerance) {
  int hits = 0;
  for (int i = 0; i < 4000; ++i) {
    const double x = uniform(rng, -10, 10), y = uniform(rng, -10, 10);
    const double cx = uniform(rng, -10, 10), cy = uniform(rng, -10, 10);
    const double r = uniform(rng, 0.5, 5);
    const double theta = draw_heading(rng);
    const double ux = std::cos(theta), uy = std::sin(theta);
    const double b = ux * (x - cx) + uy * (y - cy);
    const double c = (x - cx) * (x - cx) + (y - cy) * (y - cy) - r * r;
    const double disc = b * b - c;
    if (std::fabs(disc) < 0.25) continue;
    double expected = inf;
    if (disc > 0) {
      const double t1 = -b - std::sqrt(disc), t2 = -b + std::sqrt(disc);
      if (t1 >= 0) {
        expected = t1;
      } else if (t2 >= 0) {
        expected = t2;
      }
    }
    const double range = ray_range_to_circle(x, y, theta, cx, cy, r);
    SCOPED_TRACE(::testing::Message() << i << ": theta " << theta);
    if (std::isinf(expected)) {
      EXPECT_EQ(range, inf);
    } else {
      ++hits;
      EXPECT_NEAR(range, expected, tolerance);
    }
  }
  return hits;
}

TEST(RayRangeToCircle, SteepBeamsMatchTheRayParametrisation) {
  // |sin| >= 0.5 keeps |cos / sin| <= 1.8. The discriminant B² - 4hC cancels
  // terms up to about 2.5e4 (ulp 4e-12); the roots divide that error by
  // 2h·2√Δ >= 4.
  std::mt19937_64 rng(99);
  const int hits = check_against_ray_parametrisation(
      rng,
      [](std::mt19937_64& g) {
        double theta = 0;
        do {
          theta = uniform(g, -7, 7);
        } while (std::fabs(std::sin(theta)) < 0.5);
        return theta;
      },
      1e-12);
  EXPECT_GT(hits, 100);  // the draw must exercise the finite branch
}

TEST(RayRangeToCircle, FlatBeamsMatchTheRayParametrisation) {
  // Headings within 0.01 of 0, pi or -pi, their distance from it spread
  // evenly over the orders of magnitude down to 1e-17, up to the switch at
  // |sin| = 0.01 and just past it. Solving over X, |sin / cos| <= 0.0101
  // and the same bound holds.
  std::mt19937_64 rng(98);
  const int hits = check_against_ray_parametrisation(
      rng,
      [](std::mt19937_64& g) {
        const double bases[] = {0, pi, -pi};
        const double base = bases[static_cast<int>(uniform(g, 0, 3)) % 3];
        const double offset = std::pow(10.0, uniform(g, -17, -1.995));
        return uniform(g, -1, 1) < 0 ? base - offset : base + offset;
      },
      1e-12);
  EXPECT_GT(hits, 100);
}

TEST(RayRangeToCircles, NearestCircleAndNoCircles) {
  basin_map map;
  map.add_circle(10, 0, 1);
  map.add_circle(4, 0, 1);
  map.add_circle(-3, 0, 1);  // behind
  EXPECT_EQ(range_to_circles(0, 0, 0, map), 3);
  EXPECT_EQ(range_to_circles(0, 0, pi, map), 2);
  EXPECT_EQ(range_to_circles(0, 0, 0, basin_map{}), inf);
  EXPECT_EQ(range_to_circles(0, 0, pi / 2, map), inf);
}

TEST(SonarRange, SmallerOfWallsAndCirclesWithTheCirclesValueOnATie) {
  basin_map map;
  map.add_wall(10, -10, 10, 10);  // x = 10, seen from x < 10
  map.add_circle(11, 0, 1);       // touches that wall at (10, 0)
  map.add_circle(0, 5, 1);
  ASSERT_EQ(range_to_walls(0, 0, 0, map), 10);
  ASSERT_EQ(range_to_circles(0, 0, 0, map), 10);
  EXPECT_EQ(ray_range_to_map(0, 0, 0, map), 10);
  // From (0, 0.5) the circle is 11 - √0.75 away; straight up there is no
  // wall.
  EXPECT_EQ(ray_range_to_map(0, 0.5, 0, map), 10);
  EXPECT_NEAR(ray_range_to_map(0, 0, pi / 2, map), 4, 1e-12);
  EXPECT_EQ(ray_range_to_map(0, 0, pi, map), inf);
  EXPECT_EQ(ray_range_to_map(0, 0, pi, basin_map{}), inf);
}

TEST(SonarRange, ATieOfSignedZerosIsPositiveAndAWallNaNIsKept) {
  // From (0, 0), the first end of a wall towards (1, -1) and a point of a
  // circle, the beam straight down: the wall's range is 0 · (-1) - 1 · 0 =
  // -0, the circle's the distance +0.
  basin_map touching;
  touching.add_wall(0, 0, 1, -1);
  ASSERT_TRUE(std::signbit(range_to_walls(0, 0, -pi / 2, touching)));
  EXPECT_TRUE(std::signbit(ray_range_to_map(0, 0, -pi / 2, touching)));  // no circle: -0
  touching.add_circle(0, 1, 1);
  ASSERT_EQ(range_to_circles(0, 0, -pi / 2, touching), 0);
  ASSERT_FALSE(std::signbit(range_to_circles(0, 0, -pi / 2, touching)));
  const double tie = ray_range_to_map(0, 0, -pi / 2, touching);
  EXPECT_EQ(tie, 0);
  EXPECT_FALSE(std::signbit(tie));

  // A wall whose ends lie 2e308 apart overflows C / E to inf / inf: the
  // NaN stands, as the sonar would measure it, even with a circle ahead.
  basin_map overflowing;
  overflowing.add_wall(-1e308, 0, 1e308, 0);
  overflowing.add_circle(0, -4, 1);
  ASSERT_TRUE(std::isnan(range_to_walls(0, 1, -pi / 2, overflowing)));
  ASSERT_TRUE(std::isfinite(range_to_circles(0, 1, -pi / 2, overflowing)));
  EXPECT_TRUE(std::isnan(ray_range_to_map(0, 1, -pi / 2, overflowing)));
}

TEST(SonarRange, WallsAndCirclesOfTheLShapedBasin) {
  // The smaller of the two ranges is the sonar reading; from inside a closed
  // counter-clockwise outline it is always finite, and the impact point lies
  // on the map.
  const basin_map map = test_support::l_shaped_basin();
  std::mt19937_64 rng(5);
  int tested = 0;
  while (tested < 1000) {
    const double x = uniform(rng, 0, 20), y = uniform(rng, 0, 20);
    if (!test_support::inside_l_shaped_basin(x, y)) continue;
    ++tested;
    const double theta = uniform(rng, -10, 10);
    const double d = ray_range_to_map(x, y, theta, map);
    ASSERT_TRUE(std::isfinite(d)) << x << " " << y << " " << theta;
    ASSERT_GT(d, 0);
    const double ex = x + d * std::cos(theta), ey = y + d * std::sin(theta);
    // Distance from the impact point to the nearest object of the map.
    double gap = inf;
    for (int i = 0; i < map.wall_count(); ++i) {
      const double dx = map.wall_x2[i] - map.wall_x1[i], dy = map.wall_y2[i] - map.wall_y1[i];
      const double len = std::hypot(dx, dy);
      const double along = ((ex - map.wall_x1[i]) * dx + (ey - map.wall_y1[i]) * dy) / len;
      const double across = ((ex - map.wall_x1[i]) * dy - (ey - map.wall_y1[i]) * dx) / len;
      if (along >= -1e-9 && along <= len + 1e-9) gap = std::min(gap, std::fabs(across));
    }
    for (int i = 0; i < map.circle_count(); ++i) {
      gap = std::min(
          gap, std::fabs(std::hypot(ex - map.circle_x[i], ey - map.circle_y[i]) - map.circle_r[i]));
    }
    EXPECT_LT(gap, 1e-9) << x << " " << y << " " << theta;
  }
}

}  // namespace
}  // namespace psse
