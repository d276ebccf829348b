// A short tour of the interval library: a robust merge of range readings with
// one outlier, and one sonar range imposed on a vehicle state in a square
// basin.
#include <iostream>
#include <vector>

#include "estimation/basin_map.h"
#include "estimation/geometric_contractors.h"
#include "estimation/range_geometry.h"
#include "interval/relaxed_intersection.h"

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

}  // namespace

int main() {
  relaxed_intersection_demo();
  range_contraction_demo();
  return 0;
}
