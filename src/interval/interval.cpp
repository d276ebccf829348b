/*
 * Out-of-line interval operations, which settle emptiness before using bounds, since those of an
 * empty interval mean nothing.
 */
#include "interval/interval.h"

#include <cmath>
#include <limits>
#include <ostream>

namespace psse {

double nan_bound_product(double a, double b, double p) {
  return std::isnan(a) || std::isnan(b) ? p : 0.0;
}

// Starts from the empty interval, which the pairwise hull ignores, so an empty list gives an empty
// result.
interval hull(std::span<const interval> list) {
  interval H;
  for (const interval& member : list) H = hull(H, member);
  return H;
}

interval sqr(const interval& X) {
  if (X.empty) return interval();
  const double a = X.inf, b = X.sup;
  if (a >= 0) return interval(a * a, b * b);
  // Across zero the minimum is 0: [-3, 2] gives [0, 9], where X * X would give [-6, 9].
  if (b > 0) return std::fabs(b) >= std::fabs(a) ? interval(0, b * b) : interval(0, a * a);
  return interval(b * b, a * a);
}

interval sqrt(const interval& X) {
  if (X.empty || X.sup < 0) return interval();
  if (X.inf >= 0) return interval(std::sqrt(X.inf), std::sqrt(X.sup));
  // The negative part is cut off: [-4, 9] gives [0, 3].
  return interval(0, std::sqrt(X.sup));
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
