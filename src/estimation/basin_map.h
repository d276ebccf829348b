// The basin: wall segments, each seen only from its left side, and circles.
#pragma once

#include <vector>

namespace psse {

// Parallel lists: wall i runs from (wall_x1[i], wall_y1[i]) to
// (wall_x2[i], wall_y2[i]); circle i has centre (circle_x[i], circle_y[i])
// and radius circle_r[i].
struct basin_map {
  std::vector<double> wall_x1;
  std::vector<double> wall_y1;
  std::vector<double> wall_x2;
  std::vector<double> wall_y2;
  std::vector<double> circle_x;
  std::vector<double> circle_y;
  std::vector<double> circle_r;

  void add_wall(double x1, double y1, double x2, double y2) {
    wall_x1.push_back(x1);
    wall_y1.push_back(y1);
    wall_x2.push_back(x2);
    wall_y2.push_back(y2);
  }
  void add_circle(double x, double y, double r) {
    circle_x.push_back(x);
    circle_y.push_back(y);
    circle_r.push_back(r);
  }
  int wall_count() const { return static_cast<int>(wall_x1.size()); }
  int circle_count() const { return static_cast<int>(circle_x.size()); }
};

}  // namespace psse
