#include "estimation/geometric_contractors.h"

#include <limits>

#include "interval/contractors.h"

namespace psse {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

interval at_least(double a) { return interval(a, infinity); }
interval at_most(double a) { return interval(-infinity, a); }

// Either coordinate (or either part of a sign pair) empty means there is no
// solution at all: flag both. True when the pair was emptied.
bool empty_both_if_either(interval& A, interval& B) {
  if (!A.empty && !B.empty) return false;
  A.empty = true;
  B.empty = true;
  return true;
}

void drop_pair(interval& A, interval& B) {
  A.empty = true;
  B.empty = true;
}

// Narrows A, then B with the A just narrowed; the bounds of an empty part
// mean nothing, so an emptied part empties its partner at once.
template <class BoundOfA, class BoundOfB>
void narrow_pair(interval& A, interval& B, BoundOfA bound_of_a, BoundOfB bound_of_b) {
  narrow(A, bound_of_a());
  if (empty_both_if_either(A, B)) return;
  narrow(B, bound_of_b());
  empty_both_if_either(A, B);
}

// Z > 0: the positive parts pair together, and so do the negative parts.
void contract_positive_product(const interval& Z, interval& X, interval& Y, interval& Xp,
                               interval& Xn, interval& Yp, interval& Yn) {
  if (!empty_both_if_either(Xp, Yp)) {
    if (Yp.sup * Xp.sup < Z.inf) {
      drop_pair(Xp, Yp);
    } else if (Yp.sup != 0 && Xp.sup != 0) {
      narrow_pair(
          Yp, Xp, [&] { return at_least(Z.inf / Xp.sup); },
          [&] { return at_least(Z.inf / Yp.sup); });
    }
  }
  if (!empty_both_if_either(Xn, Yn)) {
    if (Yn.inf * Xn.inf < Z.inf) {
      drop_pair(Xn, Yn);
    } else if (Yn.inf != 0 && Xn.inf != 0) {
      narrow_pair(
          Yn, Xn, [&] { return at_most(Z.inf / Xn.inf); }, [&] { return at_most(Z.inf / Yn.inf); });
    }
  }
  narrow(Y, hull(Yp, Yn));
  narrow(X, hull(Xp, Xn));
}

// Z < 0: each positive part pairs with the other operand's negative part.
void contract_negative_product(const interval& Z, interval& X, interval& Y, interval& Xp,
                               interval& Xn, interval& Yp, interval& Yn) {
  if (!empty_both_if_either(Yn, Xp)) {
    if (Yn.inf * Xp.sup > Z.sup) {
      drop_pair(Yn, Xp);
    } else if (Yn.inf != 0 && Xp.sup != 0) {
      narrow_pair(
          Yn, Xp, [&] { return at_most(Z.sup / Xp.sup); },
          [&] { return at_least(Z.sup / Yn.inf); });
    }
  }
  if (!empty_both_if_either(Yp, Xn)) {
    if (Yp.sup * Xn.inf > Z.sup) {
      drop_pair(Yp, Xn);
    } else if (Yp.sup != 0 && Xn.inf != 0) {
      narrow_pair(
          Yp, Xn, [&] { return at_least(Z.sup / Xn.inf); },
          [&] { return at_most(Z.sup / Yp.sup); });
    }
  }
  narrow(Y, hull(Yp, Yn));
  narrow(X, hull(Xp, Xn));
}

}  // namespace

void contract_mul(interval& Z, interval& X, interval& Y, int direction) {
  if (direction == 1) {
    narrow(Z, X * Y);
    return;
  }
  if (direction != -1) return;
  // An empty Z needs no sign analysis: the quotients below empty X and Y.
  if (!Z.empty && !contains(Z, 0)) {
    interval Xn = intersect(X, at_most(0));
    interval Xp = intersect(X, at_least(0));
    interval Yn = intersect(Y, at_most(0));
    interval Yp = intersect(Y, at_least(0));
    if (Z.inf > 0) contract_positive_product(Z, X, Y, Xp, Xn, Yp, Yn);
    if (Z.sup < 0) contract_negative_product(Z, X, Y, Xp, Xn, Yp, Yn);
  }
  narrow(X, Z / Y);
  narrow(Y, Z / X);
}

void contract_segment(interval& X, interval& Y, double x1, double y1, double x2, double y2) {
  narrow(X, hull(interval(x1), interval(x2)));
  narrow(Y, hull(interval(y1), interval(y2)));
  // Outside the segment's bounding box: the steps below would carry the
  // empty interval through to both, so they are skipped.
  if (X.empty || Y.empty) {
    X = Y = interval();
    return;
  }
  interval P = interval(x1) - X;
  interval Q = interval(y1) - Y;
  interval zero(0.0);
  contract_cross(zero, x2 - x1, y2 - y1, P, Q, -1);
  contract_const_sub(Q, y1, Y, -1);
  contract_const_sub(P, x1, X, -1);
  empty_both_if_either(X, Y);
}

void contract_circle(interval& X, interval& Y, double cx, double cy, double r) {
  interval P = X - interval(cx);
  interval Q = Y - interval(cy);
  interval P2 = sqr(P);
  interval Q2 = sqr(Q);
  interval R(r * r);
  contract_add(R, P2, Q2, -1);
  // Away from the circle: Q2 is emptied with P2, and the steps below would
  // carry the empty interval through to both.
  if (P2.empty) {
    X = Y = interval();
    return;
  }
  contract_sqr(P2, P, -1);
  contract_sqr(Q2, Q, -1);
  narrow(X, P + interval(cx));
  narrow(Y, Q + interval(cy));
  empty_both_if_either(X, Y);
}

void contract_walls(interval& X, interval& Y, const std::vector<double>& wall_x1,
                    const std::vector<double>& wall_y1, const std::vector<double>& wall_x2,
                    const std::vector<double>& wall_y2) {
  interval hull_x;
  interval hull_y;
  for (std::size_t i = 0; i < wall_x1.size(); ++i) {
    interval Xi = X;
    interval Yi = Y;
    contract_segment(Xi, Yi, wall_x1[i], wall_y1[i], wall_x2[i], wall_y2[i]);
    hull_x = hull(hull_x, Xi);
    hull_y = hull(hull_y, Yi);
  }
  X = hull_x;
  Y = hull_y;
}

void contract_circles(interval& X, interval& Y, const std::vector<double>& circle_x,
                      const std::vector<double>& circle_y, const std::vector<double>& circle_r) {
  interval hull_x;
  interval hull_y;
  for (std::size_t i = 0; i < circle_x.size(); ++i) {
    interval Xi = X;
    interval Yi = Y;
    contract_circle(Xi, Yi, circle_x[i], circle_y[i], circle_r[i]);
    hull_x = hull(hull_x, Xi);
    hull_y = hull(hull_y, Yi);
  }
  X = hull_x;
  Y = hull_y;
}

void contract_map(interval& X, interval& Y, const basin_map& map) {
  interval Xw = X;
  interval Yw = Y;
  contract_walls(Xw, Yw, map.wall_x1, map.wall_y1, map.wall_x2, map.wall_y2);
  interval Xc = X;
  interval Yc = Y;
  contract_circles(Xc, Yc, map.circle_x, map.circle_y, map.circle_r);
  X = hull(Xw, Xc);
  Y = hull(Yw, Yc);
}

namespace {

// C and S are cos Theta and sin Theta.
void contract_range_with(interval& D, interval& X, interval& Y, interval& Theta,
                         const basin_map& map, interval C, interval S) {
  interval P = C * D;
  interval Q = S * D;
  interval Ex = X + P;
  interval Ey = Y + Q;
  contract_map(Ex, Ey, map);
  // A range that meets no part of the map: every backward step would give
  // the empty interval, so they are skipped.
  if (Ex.empty && Ey.empty) {
    D = X = Y = Theta = interval();
    return;
  }
  contract_add(Ey, Y, Q, -1);
  contract_add(Ex, X, P, -1);
  contract_mul(Q, S, D, -1);
  contract_mul(P, C, D, -1);
  contract_sin(S, Theta, -1);
  contract_cos(C, Theta, -1);
}

}  // namespace

void contract_range(interval& D, interval& X, interval& Y, interval& Theta, const basin_map& map) {
  const interval C = cos(Theta);
  const interval S = sin(Theta);
  contract_range_with(D, X, Y, Theta, map, C, S);
}

void contract_range(interval& D, interval& X, interval& Y, interval& Theta, const basin_map& map,
                    range_sine_cache& cache) {
  const interval C = cos(Theta, cache.cos_cache);
  const interval S = sin(Theta, cache.sin_cache);
  contract_range_with(D, X, Y, Theta, map, C, S);
}

}  // namespace psse
