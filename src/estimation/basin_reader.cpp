/*
 * Appends circles, then walls, to whatever the map already holds; the circles must be read first,
 * because the wall loop runs until no line is left.
 */
#include "estimation/basin_reader.h"

#include <string>

namespace psse {

namespace {
constexpr int max_circles = 100000;
}

void read_basin(config_reader& in, basin_map& map) {
  const int circles = in.read_int("nb_circles", 0, max_circles);
  // Storage grows with the lines actually read, never from the count.
  for (int i = 1; i <= circles; ++i) {
    const auto [x, y, r] = in.read_doubles("circle " + std::to_string(i), {"x", "y", "r"});
    map.add_circle(x, y, r);
  }
  while (in.next_line()) {
    std::size_t pos = 0;
    // Counts the walls already stored, so the first one added to an empty map is named wall 1.
    const std::string what = "wall " + std::to_string(map.wall_count() + 1);
    const double x1 = in.scan_double(pos, what + " x1");
    const double y1 = in.scan_double(pos, what + " y1");
    const double x2 = in.scan_double(pos, what + " x2");
    const double y2 = in.scan_double(pos, what + " y2");
    map.add_wall(x1, y1, x2, y2);
  }
}

}  // namespace psse
