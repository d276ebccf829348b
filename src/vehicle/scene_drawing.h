// The scene drawings shared by the true view, the plane pane, the tube and
// the measurement diagram.
#pragma once

#include "display/colors.h"
#include "display/repere.h"
#include "estimation/basin_map.h"
#include "vehicle/controller.h"

namespace psse {

// What the observer's scene drawings show behind its estimate: the true
// basin and the controller's waypoints.
struct scene {
  const basin_map& map;
  const controller& waypoints;
};

// The basin's circles and walls, then the controller's waypoints.
void draw_map(repere& frame, const basin_map& map, const controller& waypoints);
// The beam to `range` along theta + alpha, then the black hull bar.
void draw_vehicle(repere& frame, double x, double y, double theta, double alpha, double range,
                  color c, int pen_width);

}  // namespace psse
