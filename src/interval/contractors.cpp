#include "interval/contractors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace psse {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// First point at or after x where the sine equals sin(a), a in [-pi/2, pi/2];
// the period count stays a double so that no integer conversion can overflow.
double next_crossing(double x, double a) { return a + two_pi * std::ceil((x - a) / two_pi); }
double next_mirror_crossing(double x, double a) {
  return (pi - a) + two_pi * std::ceil((x + a - pi) / two_pi);
}
double previous_crossing(double x, double a) { return a + two_pi * std::floor((x - a) / two_pi); }
double previous_mirror_crossing(double x, double a) {
  return (pi - a) + two_pi * std::floor((x + a - pi) / two_pi);
}

// The sine values admitted for X, beyond Y on each side: neither sin nor
// asin rounds outwards, and near ±1 asin magnifies a rounding error of the
// sine many times, so the exact Y could cut a true angle off.
constexpr double admitted_sine_slack = 0.00001;

void contract_sin_backward(interval& Y, interval& X) {
  narrow(Y, interval(-1, 1));
  if (Y.empty) {
    X = interval();
    return;
  }
  const interval W = intersect(inflate(Y, admitted_sine_slack), interval(-1, 1));
  const double alpha = std::asin(W.inf);
  const double beta = std::asin(W.sup);

  double lo = X.inf;
  if (!contains(W, std::sin(X.inf))) {
    lo = std::min({next_crossing(X.inf, alpha), next_mirror_crossing(X.inf, alpha),
                   next_crossing(X.inf, beta), next_mirror_crossing(X.inf, beta)});
  }
  if (lo > X.sup) {
    X = interval();
    return;
  }
  double hi = X.sup;
  if (!contains(W, std::sin(X.sup))) {
    hi = std::max({previous_crossing(X.sup, alpha), previous_mirror_crossing(X.sup, alpha),
                   previous_crossing(X.sup, beta), previous_mirror_crossing(X.sup, beta)});
  }
  narrow(X, interval(lo, hi));
}

}  // namespace

void contract_add(interval& Z, interval& X, interval& Y, int direction) {
  if (direction == 1) {
    narrow(Z, X + Y);
  } else if (direction == -1) {
    narrow(X, Z - Y);
    narrow(Y, Z - X);
  }
}

void contract_add_const(interval& Z, double a, interval& Y, int direction) {
  if (direction == 1) {
    narrow(Z, interval(a) + Y);
  } else if (direction == -1) {
    narrow(Y, Z - interval(a));
  }
}

void contract_sub(interval& Z, interval& X, interval& Y, int direction) {
  if (direction == 1) {
    narrow(Z, X - Y);
  } else if (direction == -1) {
    narrow(X, Z + Y);
    narrow(Y, X - Z);
  }
}

void contract_const_sub(interval& Z, double a, interval& Y, int direction) {
  if (direction == 1) {
    narrow(Z, interval(a) - Y);
  } else if (direction == -1) {
    narrow(Y, interval(a) - Z);
  }
}

void contract_scale(interval& Z, double a, interval& Y, int direction) {
  if (direction == 1) {
    narrow(Z, a * Y);
  } else if (direction == -1) {
    narrow(Y, Z / interval(a));
  }
}

void contract_sqr(interval& Y, interval& X, int direction) {
  interval Xp = intersect(X, interval(0, infinity));
  interval Xn = intersect(X, interval(-infinity, 0));
  interval A;
  interval B;
  if (!Xp.empty) {
    narrow(Xp, sqrt(Y));
    A = intersect(Y, sqr(Xp));
  }
  if (!Xn.empty) {
    narrow(Xn, -sqrt(Y));
    B = intersect(Y, sqr(Xn));
  }
  if (direction == 1) {
    narrow(Y, hull(A, B));
  } else {
    narrow(X, hull(Xp, Xn));
  }
}

void contract_sin(interval& Y, interval& X, int direction) {
  if (direction == 1) {
    narrow(Y, sin(X));
  } else if (direction == -1) {
    contract_sin_backward(Y, X);
  }
}

void contract_cos(interval& Y, interval& X, int direction) {
  if (direction == 1) {
    narrow(Y, cos(X));
  } else if (direction == -1) {
    interval T = X + interval(half_pi);
    contract_sin(Y, T, -1);
    narrow(X, T - interval(half_pi));
  }
}

void contract_cross(interval& Z, double a, double b, interval& X, interval& Y, int direction) {
  if (direction == 1) {
    narrow(Z, a * Y - b * X);
    return;
  }
  interval P = a * Y;
  interval Q = b * X;
  contract_sub(Z, P, Q, -1);
  // Twice on purpose. Exactly, the first pass leaves the second nothing to
  // do; rounded to nearest, Z + Q from the Q just narrowed can land a
  // rounding inside P when Z is a point other than 0, and the second pass
  // takes it off, which the narrowed X and Y then show. (The estimator's
  // contract_segment passes Z = 0, for which the pass changes nothing.)
  contract_sub(Z, P, Q, -1);
  contract_scale(Q, b, X, -1);
  contract_scale(P, a, Y, -1);
}

}  // namespace psse
