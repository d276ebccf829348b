#include "particles/beam_range.h"

namespace psse {

beam_map::beam_map(const basin_map& map) {
  for (int i = 0; i < map.wall_count(); ++i) {
    const double x1 = map.wall_x1[i], y1 = map.wall_y1[i];
    const double x2 = map.wall_x2[i], y2 = map.wall_y2[i];
    walls.push_back({x1, y1, x2, y2, x2 - x1, y2 - y1});
  }
  for (int i = 0; i < map.circle_count(); ++i) {
    circles.push_back({map.circle_x[i], map.circle_y[i], map.circle_r[i]});
  }
}

}  // namespace psse
