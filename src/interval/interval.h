// Closed intervals of doubles with plain round-to-nearest arithmetic.
//
// There is no outward rounding: a computed bound may lie one rounding error
// inside the exact result. Every formula is written in the operand order the
// results depend on; compile without floating-point contraction.
#pragma once

#include <algorithm>
#include <cmath>
#include <iosfwd>
#include <limits>
#include <span>

namespace psse {

inline constexpr double pi = 3.141592653589793;
inline constexpr double half_pi = 1.5707963267948966;
// Derived from the stored pi/2 by multiplication, never from pi.
inline constexpr double three_half_pi = 3 * half_pi;
inline constexpr double five_half_pi = 5 * half_pi;
inline constexpr double seven_half_pi = 7 * half_pi;
inline constexpr double two_pi = 4 * half_pi;

// The empty flag is authoritative; the bounds of an empty interval carry no
// meaning (they start at -999 and are copied along).
struct interval {
  double inf = -999.0;
  double sup = -999.0;
  bool empty = true;

  constexpr interval() = default;
  constexpr explicit interval(double x) : inf(x), sup(x), empty(false) {}
  // Orders its two bounds, so it never builds an empty interval.
  constexpr interval(double a, double b) : inf(a < b ? a : b), sup(a < b ? b : a), empty(false) {}
};

// The small operations are inline: they are the estimator's innermost loop.

// The operations' cores on operands known to be non-empty, for callers that
// know it already: the operators below are these behind their empty checks.
[[gnu::always_inline]] inline interval add_nonempty(const interval& X, const interval& Y) {
  return interval(X.inf + Y.inf, X.sup + Y.sup);
}

inline interval operator+(const interval& X, const interval& Y) {
  if (X.empty || Y.empty) return interval();
  return add_nonempty(X, Y);
}

inline interval operator-(const interval& X) {
  if (X.empty) return interval();
  return interval(-X.sup, -X.inf);
}

inline interval operator-(const interval& X, const interval& Y) {
  if (X.empty || Y.empty) return interval();
  return X + (-Y);
}

// A bound product p = a * b that came out NaN: 0 · ∞ unless a factor is NaN.
[[gnu::cold, gnu::noinline]] double nan_bound_product(double a, double b, double p);

// The product of two bounds with 0 · ∞ = 0: a zero bound is the number 0,
// whose product with any element of the other set is 0. Only 0 · ∞ turns
// factors that are not NaN into NaN, so the common path costs one
// comparison; NaN factors pass through.
inline double bound_product(double a, double b) {
  const double p = a * b;
  if (std::isnan(p)) [[unlikely]] {
    return nan_bound_product(a, b, p);
  }
  return p;
}

// Scalar multiple.
inline interval operator*(double a, const interval& X) {
  if (X.empty) return interval();
  return interval(bound_product(a, X.inf), bound_product(a, X.sup));
}

[[gnu::always_inline]] inline interval mul_nonempty(const interval& X, const interval& Y) {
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

inline interval operator*(const interval& X, const interval& Y) {
  if (X.empty || Y.empty) return interval();
  return mul_nonempty(X, Y);
}

inline interval operator/(const interval& X, const interval& Y) {
  if (X.empty || Y.empty) return interval();
  const double a = X.inf, b = X.sup, c = Y.inf, d = Y.sup;
  if (c > 0) {
    if (a >= 0) return interval(a / d, b / c);
    if (b < 0) return interval(a / c, b / d);
    return interval(a / c, b / c);
  }
  // A divisor that holds zero gives the whole line, never a split result.
  if (d >= 0) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    return interval(-infinity, infinity);
  }
  if (a >= 0) return interval(b / d, a / c);
  if (b < 0) return interval(b / c, a / d);
  return interval(b / d, a / d);
}

inline double width(const interval& X) { return X.empty ? -1.0 : X.sup - X.inf; }

inline double center(const interval& X) {
  if (X.empty) return std::numeric_limits<double>::infinity();
  return (X.inf + X.sup) * 0.5;
}

inline interval hull(const interval& X, const interval& Y) {
  if (X.empty) return Y;
  if (Y.empty) return X;
  interval H(X);
  H.inf = std::min(X.inf, Y.inf);
  H.sup = std::max(X.sup, Y.sup);
  return H;
}

[[gnu::always_inline]] inline interval intersect_nonempty(const interval& X, const interval& Y) {
  if (X.inf > Y.sup || Y.inf > X.sup) return interval();
  interval I(X);
  I.inf = std::max(X.inf, Y.inf);
  I.sup = std::min(X.sup, Y.sup);
  return I;
}

inline interval intersect(const interval& X, const interval& Y) {
  if (X.empty || Y.empty) return interval();
  return intersect_nonempty(X, Y);
}

// Keeps the flag: inflating the empty interval leaves it empty.
inline interval inflate(const interval& X, double eps) {
  interval R(X.inf - eps, X.sup + eps);
  R.empty = X.empty;
  return R;
}

// How far beyond its bounds an interval still contains a value. It decides
// branches: contract_mul analyses the signs of a product only when Z does
// not contain 0 (a Z ending within 1e-6 of 0 counts as holding it), and the
// backward sine keeps an end of X whose sine lies this close to the
// admitted values.
inline constexpr double membership_slack = 0.000001;

// Tolerant membership: X widened by membership_slack on each side.
inline bool contains(const interval& X, double v) {
  if (X.empty) return false;
  return X.inf - membership_slack <= v && v <= X.sup + membership_slack;
}

interval hull(std::span<const interval> list);

interval sqr(const interval& X);
interval sqrt(const interval& X);

inline interval reduce_to_period(const interval& X, double T) {
  if (0 <= X.inf && X.inf < T) return X;
  // The period count stays a double: it may exceed any integer type.
  const double k = std::floor(X.inf / T);
  return interval(X.inf - k * T, X.sup - k * T);
}

// Strictly between the bounds of a reduced interval, for the extrema of sin.
inline bool strictly_inside_period(const interval& M, double v) { return M.inf < v && v < M.sup; }

// The sine of an interval from the sines of two reals, its lower and its
// upper reduced bound: std::sin, or the same values remembered.
template <class LowerSine, class UpperSine>
interval sin_with(const interval& X, LowerSine&& lower_sine, UpperSine&& upper_sine) {
  if (X.empty) return interval();
  if (X.inf == X.sup) return interval(lower_sine(X.inf));
  const interval M = reduce_to_period(X, two_pi);
  if (width(X) > two_pi) return interval(-1, 1);
  const double s1 = lower_sine(M.inf);
  const double s2 = upper_sine(M.sup);
  const double lower =
      strictly_inside_period(M, three_half_pi) || strictly_inside_period(M, seven_half_pi)
          ? -1
          : std::min(s1, s2);
  const double upper = strictly_inside_period(M, half_pi) || strictly_inside_period(M, five_half_pi)
                           ? 1
                           : std::max(s1, s2);
  return intersect(interval(-1, 1), interval(lower, upper));
}

inline interval sin(const interval& X) {
  const auto libm_sin = [](double a) { return std::sin(a); };
  return sin_with(X, libm_sin, libm_sin);
}

inline interval cos(const interval& X) {
  if (X.empty) return interval();
  return sin(X + interval(half_pi));
}

// Two empty intervals are equal whatever their stored bounds; otherwise the
// bounds are compared.
bool operator==(const interval& X, const interval& Y);

// "EmptyInterval" or "[lower, upper] ".
std::ostream& operator<<(std::ostream& os, const interval& X);

}  // namespace psse
