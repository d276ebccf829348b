// Checks shared by the tests of intervals and of the boxes built on them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <limits>

#include "interval/box.h"
#include "interval/interval.h"

namespace psse::test_support {

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kEps = std::numeric_limits<double>::epsilon();

// A non-empty interval with exactly these bounds.
inline void ExpectBounds(const interval& X, double lo, double hi) {
  EXPECT_FALSE(X.empty);
  EXPECT_EQ(X.inf, lo);
  EXPECT_EQ(X.sup, hi);
}

// Whether B, not empty and of the point's dimension, holds the point,
// bounds included.
inline bool holds(const box& B, std::initializer_list<double> point) {
  if (B.dim() != static_cast<int>(point.size()) || is_empty(B)) return false;
  int i = 1;
  for (double value : point) {
    if (!(B[i].inf <= value && value <= B[i].sup)) return false;
    ++i;
  }
  return true;
}

// Whether every component of `inner` lies within the same component of
// `outer`; an empty component lies within anything.
inline bool inside(const box& inner, const box& outer) {
  if (inner.dim() != outer.dim()) return false;
  for (int i = 1; i <= outer.dim(); ++i) {
    if (inner[i].empty) continue;
    if (outer[i].empty || inner[i].inf < outer[i].inf || inner[i].sup > outer[i].sup) return false;
  }
  return true;
}

}  // namespace psse::test_support
