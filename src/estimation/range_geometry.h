// Sonar range along a beam from (x, y) with heading theta to the walls and
// circles of a basin; +infinity when the beam meets nothing.
#pragma once

#include <vector>

#include "estimation/basin_map.h"

namespace psse {

double list_minimum(const std::vector<double>& list);
double list_maximum(const std::vector<double>& list);

double ray_range_to_segment(double x, double y, double theta, double x1, double y1, double x2,
                            double y2);
double ray_range_to_walls(double x, double y, double theta, const std::vector<double>& wall_x1,
                          const std::vector<double>& wall_y1, const std::vector<double>& wall_x2,
                          const std::vector<double>& wall_y2);
double ray_range_to_circle(double x, double y, double theta, double cx, double cy, double r);
double ray_range_to_circles(double x, double y, double theta, const std::vector<double>& circle_x,
                            const std::vector<double>& circle_y,
                            const std::vector<double>& circle_r);

// The sonar range of the beam in the whole map: the smaller of the ranges to
// its walls and to its circles, the circles' value on a tie. A range to the
// walls that is NaN (a wall so long that its determinants overflow) is kept.
double ray_range_to_map(double x, double y, double theta, const basin_map& map);

}  // namespace psse
