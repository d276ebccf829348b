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

// A beam whose sine vanishes runs along the line Y = y: the general method
// divides by the sine.
double horizontal_range_to_circle(double x, double y, double c, double cx, double cy, double r) {
  const double D = r * r - (y - cy) * (y - cy);
  if (D < 0) return infinity;
  const double X1 = cx - std::sqrt(D);
  const double X2 = cx + std::sqrt(D);
  const double v1 = (X1 - x) * c >= 0 ? std::fabs(X1 - x) : infinity;
  const double v2 = (X2 - x) * c >= 0 ? std::fabs(X2 - x) : infinity;
  return smaller(v1, v2);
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
  // Just short of zero the quotient c / s loses all accuracy.
  if (std::fabs(s) < 1e-9) return horizontal_range_to_circle(x, y, c, cx, cy, r);
  const double k = c / s;
  const double g = x - y * k;
  const double h = k * k + 1;
  const double B = 2 * k * (g - cx) - 2 * cy;
  const double C = (g - cx) * (g - cx) + cy * cy - r * r;
  const double delta = B * B - 4 * h * C;
  if (delta < 0) return infinity;
  const double Y1 = (-B - std::sqrt(delta)) / (2 * h);
  const double X1 = k * Y1 + g;
  const double Y2 = (std::sqrt(delta) - B) / (2 * h);
  const double X2 = k * Y2 + g;
  return smaller(value_if_ahead(X1, Y1, x, y, c, s), value_if_ahead(X2, Y2, x, y, c, s));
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

}  // namespace psse
