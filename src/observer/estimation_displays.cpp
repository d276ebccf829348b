#include "observer/estimation_displays.h"

#include <cstddef>

#include "estimation/range_geometry.h"

namespace psse {

namespace {

// The traces keep one entry more than the window once the new one is in.
void drop_oldest_trace_entry_if_full(observer& obs) {
  if (static_cast<long long>(obs.trace_x.size()) <= obs.m) return;
  obs.trace_x.pop_front();
  obs.trace_y.pop_front();
  obs.trace_theta.pop_front();
  obs.trace_alpha.pop_front();
  obs.trace_range.pop_front();
}

void append_trace_entry(observer& obs, double cx, double cy, double ctheta, double alpha,
                        double range) {
  obs.trace_x.push_back(cx);
  obs.trace_y.push_back(cy);
  obs.trace_theta.push_back(ctheta);
  obs.trace_alpha.push_back(alpha);
  obs.trace_range.push_back(range);
}

}  // namespace

void draw_diagram(repere& frame, const observer& obs) {
  frame.clear();
  // The vehicle's heading lies along the horizontal axis.
  for (std::size_t i = 0; i < obs.window_range.size(); ++i) {
    const interval& R = obs.window_range[i];
    const double a = obs.window_alpha[i];
    draw_vehicle(frame, 0, 0, 0, a, R.inf, clGray, 2);
    draw_vehicle(frame, 0, 0, 0, a, R.sup, clGray, 1);
  }
  // The earlier estimating steps' predictions: the traces are not yet
  // updated for this step.
  for (std::size_t i = 0; i < obs.trace_range.size(); ++i) {
    draw_vehicle(frame, 0, 0, 0, obs.trace_alpha[i], obs.trace_range[i], clBlack, 2);
  }
  frame.refresh();
}

void draw_tube(repere& frame, const scene& world, observer& obs, double cx, double cy,
               double ctheta, double alpha) {
  frame.clear();
  draw_map(frame, world.map, world.waypoints);
  drop_oldest_trace_entry_if_full(obs);
  // The range the sonar would measure from the estimate's centre, in the
  // observer's own basin.
  const double b = alpha + ctheta;
  append_trace_entry(obs, cx, cy, ctheta, alpha, ray_range_to_map(cx, cy, b, obs.map));
  for (std::size_t i = 0; i < obs.trace_x.size(); ++i) {
    draw_vehicle(frame, obs.trace_x[i], obs.trace_y[i], obs.trace_theta[i], obs.trace_alpha[i],
                 obs.trace_range[i], clGray, 1);
  }
  frame.refresh();
}

}  // namespace psse
