// Contractors that impose "the beam ends on the basin map" on intervals.
// Each makes one pass; empty intervals report inconsistency.
#pragma once

#include <vector>

#include "estimation/basin_map.h"
#include "interval/interval.h"
#include "interval/sine_cache.h"

namespace psse {

// Z = X * Y; direction 1 narrows Z, -1 narrows X and Y.
void contract_mul(interval& Z, interval& X, interval& Y, int direction);

// (X, Y) lies on the segment from (x1, y1) to (x2, y2).
void contract_segment(interval& X, interval& Y, double x1, double y1, double x2, double y2);

// (X - cx)^2 + (Y - cy)^2 = r^2.
void contract_circle(interval& X, interval& Y, double cx, double cy, double r);

// (X, Y) lies on some wall; with no walls both become empty.
void contract_walls(interval& X, interval& Y, const std::vector<double>& wall_x1,
                    const std::vector<double>& wall_y1, const std::vector<double>& wall_x2,
                    const std::vector<double>& wall_y2);

// (X, Y) lies on some circle; with no circles both become empty.
void contract_circles(interval& X, interval& Y, const std::vector<double>& circle_x,
                      const std::vector<double>& circle_y, const std::vector<double>& circle_r);

// (X, Y) lies on some wall or some circle of the map.
void contract_map(interval& X, interval& Y, const basin_map& map);

// The beam of length D from (X, Y) with heading Theta ends on the map.
// Narrows all four, D included: pass a copy of a measurement to keep it.
void contract_range(interval& D, interval& X, interval& Y, interval& Theta, const basin_map& map);

// The bound sines of cos Theta and sin Theta kept from one call to the next:
// the estimator contracts with the same heading again and again.
struct range_sine_cache {
  interval_sine_cache cos_cache;
  interval_sine_cache sin_cache;
};

// The same, with the sines taken from the cache where it has them.
void contract_range(interval& D, interval& X, interval& Y, interval& Theta, const basin_map& map,
                    range_sine_cache& cache);

}  // namespace psse
