#include "vehicle/scene_drawing.h"

#include <cmath>

namespace psse {

namespace {

// Still to come purple, passed green, the one steered to red and largest.
void draw_waypoint(repere& frame, const controller& ctrl, int i) {
  if (i > ctrl.current) {
    frame.dot(ctrl.val1[i], ctrl.val2[i], clPurple, 6);
  } else if (i < ctrl.current) {
    frame.dot(ctrl.val1[i], ctrl.val2[i], clGreen, 4);
  } else {
    frame.dot(ctrl.val1[i], ctrl.val2[i], clRed, 8);
  }
}

}  // namespace

void draw_map(repere& frame, const basin_map& map, const controller& waypoints) {
  for (int i = 0; i < map.circle_count(); ++i) {
    frame.circle(map.circle_x[i], map.circle_y[i], map.circle_r[i], clWhite, clBlue, 2);
  }
  for (int i = 0; i < map.wall_count(); ++i) {
    frame.segment(map.wall_x1[i], map.wall_y1[i], map.wall_x2[i], map.wall_y2[i], clBlue, psSolid,
                  2);
  }
  for (int i = 0; i < waypoints.nb_entries; ++i) {
    if (waypoints.kind[i] == entry_kind::waypoint) draw_waypoint(frame, waypoints, i);
  }
  frame.refresh();
}

void draw_vehicle(repere& frame, double x, double y, double theta, double alpha, double range,
                  color c, int pen_width) {
  // A run that draws nothing calls this for every trace entry of a step.
  if (!frame.can_draw()) return;
  const double b = theta + alpha;
  frame.segment(x, y, x + range * std::cos(b), y + range * std::sin(b), c, psSolid, pen_width);
  frame.segment(x - 0.2 * std::cos(theta), y - 0.2 * std::sin(theta), x + 0.2 * std::cos(theta),
                y + 0.2 * std::sin(theta), clBlack, psSolid, 3);
}

}  // namespace psse
