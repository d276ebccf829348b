#include "interval/interval.h"

#include <cmath>
#include <limits>
#include <ostream>

namespace psse {

namespace {
constexpr double infinity = std::numeric_limits<double>::infinity();
}

double nan_bound_product(double a, double b, double p) {
  return std::isnan(a) || std::isnan(b) ? p : 0.0;
}

interval operator*(const interval& X, const interval& Y) {
  if (X.empty || Y.empty) return interval();
  const double a = X.inf, b = X.sup, c = Y.inf, d = Y.sup;
  if (a >= 0) {
    if (c >= 0) return interval(bound_product(a, c), bound_product(b, d));
    if (d <= 0) return interval(bound_product(b, c), bound_product(a, d));
    return interval(bound_product(b, c), bound_product(b, d));
  }
  if (b <= 0) {
    if (c >= 0) return interval(bound_product(a, d), bound_product(b, c));
    if (d <= 0) return interval(bound_product(b, d), bound_product(a, c));
    return interval(bound_product(a, d), bound_product(a, c));
  }
  if (c >= 0) return interval(bound_product(a, d), bound_product(b, d));
  if (d <= 0) return interval(bound_product(b, c), bound_product(a, c));
  return interval(std::min(bound_product(a, d), bound_product(b, c)),
                  std::max(bound_product(a, c), bound_product(b, d)));
}

interval operator/(const interval& X, const interval& Y) {
  if (X.empty || Y.empty) return interval();
  const double a = X.inf, b = X.sup, c = Y.inf, d = Y.sup;
  if (c > 0) {
    if (a >= 0) return interval(a / d, b / c);
    if (b < 0) return interval(a / c, b / d);
    return interval(a / c, b / c);
  }
  // A divisor that holds zero gives the whole line, never a split result.
  if (d >= 0) return interval(-infinity, infinity);
  if (a >= 0) return interval(b / d, a / c);
  if (b < 0) return interval(b / c, a / d);
  return interval(b / d, a / d);
}

interval hull(std::span<const interval> list) {
  interval H;
  for (const interval& member : list) H = hull(H, member);
  return H;
}

interval sqr(const interval& X) {
  if (X.empty) return interval();
  const double a = X.inf, b = X.sup;
  if (a >= 0) return interval(a * a, b * b);
  if (b > 0) return std::fabs(b) >= std::fabs(a) ? interval(0, b * b) : interval(0, a * a);
  return interval(b * b, a * a);
}

interval sqrt(const interval& X) {
  if (X.empty || X.sup < 0) return interval();
  if (X.inf >= 0) return interval(std::sqrt(X.inf), std::sqrt(X.sup));
  return interval(0, std::sqrt(X.sup));
}

interval reduce_to_period(const interval& X, double T) {
  if (0 <= X.inf && X.inf < T) return X;
  // The period count stays a double: it may exceed any integer type.
  const double k = std::floor(X.inf / T);
  return interval(X.inf - k * T, X.sup - k * T);
}

namespace {
bool strictly_inside(const interval& M, double v) { return M.inf < v && v < M.sup; }
}  // namespace

interval sin(const interval& X) {
  if (X.empty) return interval();
  if (X.inf == X.sup) return interval(std::sin(X.inf));
  const interval M = reduce_to_period(X, two_pi);
  if (width(X) > two_pi) return interval(-1, 1);
  const double s1 = std::sin(M.inf);
  const double s2 = std::sin(M.sup);
  const double lower = strictly_inside(M, three_half_pi) || strictly_inside(M, seven_half_pi)
                           ? -1
                           : std::min(s1, s2);
  const double upper =
      strictly_inside(M, half_pi) || strictly_inside(M, five_half_pi) ? 1 : std::max(s1, s2);
  return intersect(interval(-1, 1), interval(lower, upper));
}

interval cos(const interval& X) {
  if (X.empty) return interval();
  return sin(X + interval(half_pi));
}

bool operator==(const interval& X, const interval& Y) {
  if (X.empty || Y.empty) return X.empty == Y.empty;
  return X.inf == Y.inf && X.sup == Y.sup;
}

std::ostream& operator<<(std::ostream& os, const interval& X) {
  if (X.empty) return os << "EmptyInterval";
  return os << "[" << X.inf << ", " << X.sup << "] ";
}

}  // namespace psse
