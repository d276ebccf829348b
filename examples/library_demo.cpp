// A short tour of the interval library: a robust merge of range readings with
// one outlier, and one sonar range imposed on a vehicle state in a square
// basin.
#include <iostream>
#include <vector>

#include "estimation/basin_map.h"
#include "estimation/geometric_contractors.h"
#include "estimation/range_geometry.h"
#include "interval/relaxed_intersection.h"
#include "observer/relaxed_set_inversion.h"

using namespace psse;

namespace {

void relaxed_intersection_demo() {
  // Five readings of one distance; the fourth is an outlier.
  const std::vector<interval> readings = {interval(4.8, 5.2), interval(4.9, 5.3),
                                          interval(4.7, 5.1), interval(8.0, 8.4),
                                          interval(4.95, 5.25)};
  std::cout << "Five readings of a distance, one of them wrong:\n";
  for (const interval& r : readings) std::cout << "  " << r << "\n";
  for (int q = 0; q <= 2; ++q) {
    interval X(0, 20);
    relaxed_intersect(X, static_cast<int>(readings.size()) - q, readings);
    std::cout << "  agreed on by all but " << q << ": " << X << "\n";
  }
}

basin_map square_basin() {
  basin_map map;
  // Counter-clockwise, so that every wall is seen from inside.
  map.add_wall(0, 0, 10, 0);
  map.add_wall(10, 0, 10, 10);
  map.add_wall(10, 10, 0, 10);
  map.add_wall(0, 10, 0, 0);
  return map;
}

void range_contraction_demo() {
  const basin_map map = square_basin();
  const double true_range =
      ray_range_to_walls(5, 5, -half_pi, map.wall_x1, map.wall_y1, map.wall_x2, map.wall_y2);
  std::cout << "\nSquare basin 10 x 10; a vehicle at (5, 5) looking straight down measures "
            << true_range << ".\n";
  interval D(4.9, 5.1), X(4, 6), Y(4, 6), Theta(-1.6, -1.5);
  std::cout << "Before: D = " << D << " X = " << X << " Y = " << Y << " theta = " << Theta << "\n";
  contract_range(D, X, Y, Theta, map);
  std::cout << "After:  D = " << D << " X = " << X << " Y = " << Y << " theta = " << Theta << "\n";
  std::cout << "The beam can only end on the bottom wall, so y is pinned near the range.\n";
}

// A vehicle standing at (3, 4) heading 0.7 sweeps its sonar over 20
// directions; 6 of the 20 readings are wrong. The paving tolerates 6.
void paving_demo() {
  observer o;
  o.m = 20;
  o.q = 6;
  o.p2 = 1;
  o.p3 = 2;
  o.p4 = 1;
  o.map = square_basin();
  for (int i = 0; i < o.m; ++i) {
    const double alpha = 0.3 * i;
    double d = ray_range_to_walls(3, 4, 0.7 + alpha, o.map.wall_x1, o.map.wall_y1, o.map.wall_x2,
                                  o.map.wall_y2);
    if (i % 3 == 2) d = 0.4;
    o.window_u1.push_back(0);
    o.window_u2.push_back(0);
    o.window_alpha.push_back(alpha);
    o.window_range.push_back(d * interval(0.999, 1.001));
    o.window_flag.push_back(i % 3 == 2 ? 0 : 1);
  }
  box start(4);
  start[1] = interval(0, 10);
  start[2] = interval(0, 10);
  start[3] = interval(0.699, 0.701);
  start[4] = interval(0, 0.5);
  run_state run;  // nothing drawn: its frames are not set up
  paving_report report;
  const box estimate = relaxed_paving(run, o, start, 20, &report);
  std::cout << "\nA vehicle standing at (3, 4) with 6 wrong readings out of 20:\n"
            << "  estimate x = " << estimate[1] << " y = " << estimate[2] << "\n"
            << "  from the whole basin, in " << report.boxes_taken << " boxes and "
            << report.bisections << " bisections.\n";
}

}  // namespace

int main() {
  relaxed_intersection_demo();
  range_contraction_demo();
  paving_demo();
  return 0;
}
