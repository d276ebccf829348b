// Checks shared by the interval tests.
#pragma once

#include <gtest/gtest.h>

#include <limits>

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

}  // namespace psse::test_support
