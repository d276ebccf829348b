#include "estimation/range_geometry.h"

#include <cmath>
#include <limits>

namespace psse {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

double det(double vx, double vy, double wx, double wy) { return vx * wy - wx * vy; }

double smaller(double a, double b) { return b < a ? b : a; }

// The running minimum keeps its value only against a value greater or equal.
void take_minimum(double& m, double v) {
  if (!(v >= m)) m = v;
}

double value_if_ahead(double X, double Y, double x, double y, double c, double s) {
  if ((X - x) * c + (Y - y) * s >= 0) return std::sqrt((X - x) * (X - x) + (Y - y) * (Y - y));
  return infinity;
}

// The nearer of two points of the beam's line, among those ahead of (x, y).
double nearer_ahead(double X1, double Y1, double X2, double Y2, double x, double y, double c,
                    double s) {
  return smaller(value_if_ahead(X1, Y1, x, y, c, s), value_if_ahead(X2, Y2, x, y, c, s));
}

// The two points where a line meets a circle, in the line's coordinates.
struct line_crossings {
  bool meet = false;
  double f1 = 0, p1 = 0, f2 = 0, p2 = 0;
};

// The beam's line written p = g + k·f over a free coordinate f, the other
// coordinate p depending on it: (f, p) is (Y, X) for a steep beam and (X, Y)
// for a flat one, so that k = dp / df stays moderate. (f, p) is the origin,
// (df, dp) the direction and (cf, cp) the centre in the same order.
line_crossings line_meets_circle(double f, double p, double df, double dp, double cf, double cp,
                                 double r) {
  const double k = dp / df;
  const double g = p - f * k;
  const double h = k * k + 1;
  const double B = 2 * k * (g - cp) - 2 * cf;
  const double C = (g - cp) * (g - cp) + cf * cf - r * r;
  const double delta = B * B - 4 * h * C;
  line_crossings q;
  if (delta < 0) return q;
  q.meet = true;
  q.f1 = (-B - std::sqrt(delta)) / (2 * h);
  q.p1 = k * q.f1 + g;
  q.f2 = (std::sqrt(delta) - B) / (2 * h);
  q.p2 = k * q.f2 + g;
  return q;
}

}  // namespace

double list_minimum(const std::vector<double>& list) {
  double m = infinity;
  for (double v : list) take_minimum(m, v);
  return m;
}

double list_maximum(const std::vector<double>& list) {
  double m = -infinity;
  for (double v : list) {
    if (v > m) m = v;
  }
  return m;
}

double ray_range_to_segment(double x, double y, double theta, double x1, double y1, double x2,
                            double y2) {
  const double ux = std::cos(theta);
  const double uy = std::sin(theta);
  const double A = det(x1 - x, y1 - y, ux, uy);
  const double B = det(ux, uy, x2 - x, y2 - y);
  const double C = det(x1 - x, y1 - y, x2 - x1, y2 - y1);
  const double E = det(ux, uy, x2 - x1, y2 - y1);
  if (!(A >= 0 && B >= 0 && C >= 0)) return infinity;
  // A beam along the wall's own line sees the wall edge-on: not at all.
  if (!(E > 0)) return infinity;
  return C / E;
}

double ray_range_to_walls(double x, double y, double theta, const std::vector<double>& wall_x1,
                          const std::vector<double>& wall_y1, const std::vector<double>& wall_x2,
                          const std::vector<double>& wall_y2) {
  double m = infinity;
  for (std::size_t i = 0; i < wall_x1.size(); ++i) {
    take_minimum(m,
                 ray_range_to_segment(x, y, theta, wall_x1[i], wall_y1[i], wall_x2[i], wall_y2[i]));
  }
  return m;
}

double ray_range_to_circle(double x, double y, double theta, double cx, double cy, double r) {
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  // Solving over Y divides by s, and the error grows as 1/s²: flat beams
  // solve over X instead (|c| > 0.9999 there, a sine of exactly 0 included).
  if (std::fabs(s) < 0.01) {
    const line_crossings q = line_meets_circle(x, y, c, s, cx, cy, r);
    if (!q.meet) return infinity;
    return nearer_ahead(q.f1, q.p1, q.f2, q.p2, x, y, c, s);
  }
  const line_crossings q = line_meets_circle(y, x, s, c, cy, cx, r);
  if (!q.meet) return infinity;
  return nearer_ahead(q.p1, q.f1, q.p2, q.f2, x, y, c, s);
}

double ray_range_to_circles(double x, double y, double theta, const std::vector<double>& circle_x,
                            const std::vector<double>& circle_y,
                            const std::vector<double>& circle_r) {
  double m = infinity;
  for (std::size_t i = 0; i < circle_x.size(); ++i) {
    take_minimum(m, ray_range_to_circle(x, y, theta, circle_x[i], circle_y[i], circle_r[i]));
  }
  return m;
}

double ray_range_to_map(double x, double y, double theta, const basin_map& map) {
  const double to_walls =
      ray_range_to_walls(x, y, theta, map.wall_x1, map.wall_y1, map.wall_x2, map.wall_y2);
  const double to_circles =
      ray_range_to_circles(x, y, theta, map.circle_x, map.circle_y, map.circle_r);
  // A tie is the same number either way but for its sign: from a point of
  // a wall's own line the walls can give -0 where a circle gives +0.
  return to_circles <= to_walls ? to_circles : to_walls;
}

}  // namespace psse
