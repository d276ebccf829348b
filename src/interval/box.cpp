#include "interval/box.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>

namespace psse {

void box::resize_uninitialised(int n) {
  n = std::max(n, 0);
  if (n <= inline_capacity) {
    heap_.reset();
    heap_capacity_ = 0;
  } else if (heap_capacity_ < n) {
    heap_ = std::make_unique<interval[]>(static_cast<std::size_t>(n));
    heap_capacity_ = n;
  }
  n_ = n;
}

box::box(int n) {
  resize_uninitialised(n);
  std::fill_n(data(), n_, interval());
}

box::box(const box& other) {
  resize_uninitialised(other.n_);
  std::copy_n(other.data(), n_, data());
}

box::box(box&& other) noexcept
    : n_(std::exchange(other.n_, 0)),
      heap_capacity_(std::exchange(other.heap_capacity_, 0)),
      local_(other.local_),
      heap_(std::move(other.heap_)) {}

box& box::operator=(const box& other) {
  if (this == &other) return *this;
  resize_uninitialised(other.n_);
  std::copy_n(other.data(), n_, data());
  return *this;
}

box& box::operator=(box&& other) noexcept {
  if (this == &other) return *this;
  n_ = std::exchange(other.n_, 0);
  heap_capacity_ = std::exchange(other.heap_capacity_, 0);
  local_ = other.local_;
  heap_ = std::move(other.heap_);
  return *this;
}

bool is_empty(const box& X) {
  if (X.dim() == 0) return true;
  return std::any_of(X.components().begin(), X.components().end(),
                     [](const interval& c) { return c.empty; });
}

int widest(const box& X) {
  int k = 1;
  double w = width(X[1]);
  for (int i = 2; i <= X.dim(); ++i) {
    if (width(X[i]) > w) {
      k = i;
      w = width(X[i]);
    }
  }
  return k;
}

// Read from the stored bounds, so a box of empty components has width 0.
double width(const box& X) {
  const interval& c = X[widest(X)];
  return c.sup - c.inf;
}

namespace {

// The cut a + (101/201)(b - a), the lower part 1 % wider than the upper
// one. Off-centre on purpose: halving would put the cuts of a symmetric or
// round domain on round numbers (0 for [-1, 1], then its halves and
// quarters), where map coordinates often lie and where the contractors'
// sign tests change branch. Clamped because for a point or one-ulp
// component the rounded cut can fall just outside [a, b].
double off_centre_cut(double a, double b) { return std::clamp((a + 1.01 * b) / 2.01, a, b); }

}  // namespace

void bisect(const box& X, box& L, box& R) { bisect_along(X, L, R, widest(X)); }

void bisect_along(const box& X, box& L, box& R, int k) {
  L = X;
  R = X;
  const double c = off_centre_cut(X[k].inf, X[k].sup);
  L[k].sup = c;
  R[k].inf = c;
}

box operator+(const box& X, const box& Y) {
  box S(X.dim());
  for (int i = 1; i <= X.dim(); ++i) S[i] = X[i] + Y[i];
  return S;
}

double distance(const box& X, const box& Y) {
  double r = 0;
  for (int i = 1; i <= X.dim(); ++i) {
    if (X[i].empty || Y[i].empty) return -1.0;
    r = std::max({r, std::fabs(X[i].inf - Y[i].inf), std::fabs(X[i].sup - Y[i].sup)});
  }
  return r;
}

box hull(const box& X, const box& Y) {
  if (is_empty(X)) return Y;
  if (is_empty(Y)) return X;
  box H(std::max(X.dim(), Y.dim()));
  // Dimensions should match; a missing component counts as empty.
  for (int i = 1; i <= H.dim(); ++i) {
    const interval& x = i <= X.dim() ? X[i] : H[i];
    const interval& y = i <= Y.dim() ? Y[i] : H[i];
    H[i] = hull(x, y);
  }
  return H;
}

box hull(std::span<const box> list) {
  box H;
  for (const box& member : list) H = hull(H, member);
  return H;
}

box empty_box(int n) { return box(n); }

bool operator==(const box& X, const box& Y) {
  return X.dim() == Y.dim() &&
         std::equal(X.components().begin(), X.components().end(), Y.components().begin());
}

std::ostream& operator<<(std::ostream& os, const box& X) {
  os << "{";
  for (const interval& c : X.components()) os << c;
  return os << "}";
}

}  // namespace psse
