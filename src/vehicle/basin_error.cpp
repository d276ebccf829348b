#include "vehicle/basin_error.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "vehicle/random_generator.h"

namespace psse {

namespace {

// Any fixed constant would do; this one is the golden ratio's bits.
constexpr std::uint32_t stream_mix = 0x9E3779B9u;

// Both ends reachable, as in the vehicle's own draws.
double uniform(random_generator& g) {
  return g.draw() / static_cast<double>(random_generator::max);
}

double centred(random_generator& g, double error) { return error * (2 * uniform(g) - 1); }

struct corner {
  double x, y;    // where it was
  double dx, dy;  // its move
};

// A basin has few corners: a linear search, which keeps their order.
corner corner_at(std::vector<corner>& corners, random_generator& g, double error, double x,
                 double y) {
  for (const corner& c : corners) {
    if (c.x == x && c.y == y) return c;
  }
  const double dx = centred(g, error);
  const double dy = centred(g, error);
  corners.push_back({x, y, dx, dy});
  return corners.back();
}

}  // namespace

void move_basin(basin_map& map, double error, std::uint32_t seed) {
  if (error == 0) return;
  random_generator g;
  g.state = seed ^ stream_mix;
  std::vector<corner> corners;
  for (int i = 0; i < map.wall_count(); ++i) {
    const corner first = corner_at(corners, g, error, map.wall_x1[i], map.wall_y1[i]);
    const corner second = corner_at(corners, g, error, map.wall_x2[i], map.wall_y2[i]);
    map.wall_x1[i] += first.dx;
    map.wall_y1[i] += first.dy;
    map.wall_x2[i] += second.dx;
    map.wall_y2[i] += second.dy;
  }
  for (int i = 0; i < map.circle_count(); ++i) {
    const double angle = 2 * std::numbers::pi * uniform(g);
    const double distance = error * uniform(g);
    map.circle_x[i] += distance * std::cos(angle);
    map.circle_y[i] += distance * std::sin(angle);
    const double r = map.circle_r[i];
    map.circle_r[i] = std::max(r + centred(g, error), r / 2);
  }
}

}  // namespace psse
