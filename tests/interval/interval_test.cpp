#include "interval/interval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "interval/interval_checks.h"

namespace psse {
namespace {

using test_support::ExpectBounds;
using test_support::kEps;
using test_support::kInf;

TEST(IntervalConstants, DerivedFromStoredHalfPiByMultiplication) {
  EXPECT_EQ(pi, 3.141592653589793);
  EXPECT_EQ(half_pi, 1.5707963267948966);
  EXPECT_EQ(three_half_pi, 3 * half_pi);
  EXPECT_EQ(five_half_pi, 5 * half_pi);
  EXPECT_EQ(seven_half_pi, 7 * half_pi);
  EXPECT_EQ(two_pi, 4 * half_pi);
}

TEST(IntervalConstruction, DefaultIsEmptyWithSentinelBounds) {
  const interval E;
  EXPECT_TRUE(E.empty);
  EXPECT_EQ(E.inf, -999.0);
  EXPECT_EQ(E.sup, -999.0);
  EXPECT_EQ(width(E), -1.0);
  EXPECT_EQ(center(E), kInf);
}

TEST(IntervalConstruction, PointAndTwoBoundForms) {
  ExpectBounds(interval(2.5), 2.5, 2.5);
  ExpectBounds(interval(1, 3), 1, 3);
  // The two-bound form orders its arguments and never builds an empty set.
  ExpectBounds(interval(3, 1), 1, 3);
  ExpectBounds(interval(2, 2), 2, 2);
  ExpectBounds(interval(-kInf, kInf), -kInf, kInf);
}

TEST(IntervalConstruction, CopyKeepsFlagAndBounds) {
  const interval E = inflate(interval(), 0.5);
  const interval copy = E;
  EXPECT_TRUE(copy.empty);
  EXPECT_EQ(copy.inf, E.inf);
  EXPECT_EQ(copy.sup, E.sup);
}

TEST(IntervalEquality, EmptyIntervalsAreEqualWhateverTheirBounds) {
  EXPECT_TRUE(interval() == inflate(interval(), 3.0));
  EXPECT_FALSE(interval() == interval(-999.0));
  EXPECT_TRUE(interval(1, 2) == interval(2, 1));
  EXPECT_FALSE(interval(1, 2) == interval(1, 3));
}

TEST(IntervalText, EmptyAndBoundedForms) {
  std::ostringstream empty_text;
  empty_text << interval();
  EXPECT_EQ(empty_text.str(), "EmptyInterval");

  // The number format is free; the frame around the two bounds is not.
  std::ostringstream text;
  text << interval(-1.5, 2.25);
  const std::string s = text.str();
  ASSERT_GE(s.size(), 6u);
  EXPECT_EQ(s.front(), '[');
  EXPECT_EQ(s.substr(s.size() - 2), "] ");
  const std::size_t comma = s.find(", ");
  ASSERT_NE(comma, std::string::npos);
  EXPECT_EQ(std::stod(s.substr(1, comma - 1)), -1.5);
  EXPECT_EQ(std::stod(s.substr(comma + 2, s.size() - comma - 4)), 2.25);
}

TEST(IntervalArithmetic, SumDifferenceNegationAndScalarMultiple) {
  ExpectBounds(interval(1, 2) + interval(10, 20), 11, 22);
  ExpectBounds(-interval(1, 2), -2, -1);
  // X - Y is X + (-Y): the upper bound of Y lowers the lower bound.
  ExpectBounds(interval(1, 2) - interval(10, 20), -19, -8);
  ExpectBounds(-3 * interval(1, 2), -6, -3);
  ExpectBounds(0.5 * interval(-4, 2), -2, 1);
  ExpectBounds(0 * interval(-4, 2), 0, 0);
}

TEST(IntervalArithmetic, EmptyOperandGivesEmptyResult) {
  using BinaryOp = std::function<interval(const interval&, const interval&)>;
  const std::vector<std::pair<const char*, BinaryOp>> ops = {
      {"+", [](const interval& X, const interval& Y) { return X + Y; }},
      {"-", [](const interval& X, const interval& Y) { return X - Y; }},
      {"*", [](const interval& X, const interval& Y) { return X * Y; }},
      {"/", [](const interval& X, const interval& Y) { return X / Y; }},
      {"intersect", [](const interval& X, const interval& Y) { return intersect(X, Y); }},
  };
  const interval E;
  // The divisor straddles zero so that "/" cannot fall back on the whole line.
  const interval X(-1, 2);
  for (const auto& [name, op] : ops) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(op(E, X).empty);
    EXPECT_TRUE(op(X, E).empty);
    EXPECT_TRUE(op(E, E).empty);
  }
  EXPECT_TRUE((-E).empty);
  EXPECT_TRUE((2 * E).empty);
  EXPECT_TRUE(sqr(E).empty);
  EXPECT_TRUE(sqrt(E).empty);
  EXPECT_TRUE(sin(E).empty);
  EXPECT_TRUE(cos(E).empty);
}

struct BinaryCase {
  double a, b, c, d;  // X = [a, b], Y = [c, d]
  double lo, hi;
};

TEST(IntervalArithmetic, ProductSignCases) {
  // One row per sign case, in the order X is classified, then Y; values are
  // chosen so that any other row's formula would give a different result.
  const std::vector<BinaryCase> cases = {
      {2, 3, 5, 7, 10, 21},      // X >= 0, Y >= 0: [a*c, b*d]
      {2, 3, -7, -5, -21, -10},  // X >= 0, Y <= 0: [b*c, a*d]
      {2, 3, -5, 7, -15, 21},    // X >= 0, Y straddles: [b*c, b*d]
      {-3, -2, 5, 7, -21, -10},  // X <= 0, Y >= 0: [a*d, b*c]
      {-3, -2, -7, -5, 10, 21},  // X <= 0, Y <= 0: [b*d, a*c]
      {-3, -2, -5, 7, -21, 15},  // X <= 0, Y straddles: [a*d, a*c]
      {-2, 3, 5, 7, -14, 21},    // X straddles, Y >= 0: [a*d, b*d]
      {-2, 3, -7, -5, -21, 14},  // X straddles, Y <= 0: [b*c, a*c]
      {-2, 3, -1, 4, -8, 12},    // both straddle: min a*d, max b*d
      {-3, 2, -4, 1, -8, 12},    // both straddle: min b*c, max a*c
      {1, 2, -3, -1, -6, -1},    //
      {0, 2, -3, -1, -6, 0},     // a = 0 counts as X >= 0
      {-2, 0, 3, 4, -8, 0},      // b = 0 counts as X <= 0
      {-2, 3, 0, 4, -8, 12},     // c = 0 counts as Y >= 0
      {-2, 3, -4, 0, -12, 8},    // d = 0 counts as Y <= 0
      {0, 0, -5, 7, 0, 0},       //
      {0.5, 0.5, 4, 4, 2, 2},    // points
  };
  for (const BinaryCase& k : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "[" << k.a << ", " << k.b << "] * [" << k.c << ", " << k.d << "]");
    ExpectBounds(interval(k.a, k.b) * interval(k.c, k.d), k.lo, k.hi);
  }
}

// A zero bound is the number 0, whose product with any member of the other
// factor is 0, however large: 0 · ±inf is 0 in every sign case, never NaN.
TEST(IntervalArithmetic, ZeroTimesInfiniteBoundIsZero) {
  const std::vector<BinaryCase> cases = {
      {0, 0, 2, kInf, 0, 0},        // X >= 0, Y >= 0
      {0, 0, -kInf, -2, 0, 0},      // X >= 0, Y <= 0
      {0, 0, -kInf, kInf, 0, 0},    // X >= 0, Y straddles
      {0, 3, 2, kInf, 0, kInf},     // a = 0 against d = +inf
      {0, 3, -kInf, -2, -kInf, 0},  // a = 0 against c = -inf
      {-3, 0, 2, kInf, -kInf, 0},   // b = 0 against d = +inf
      {-3, 0, -kInf, -2, 0, kInf},  // b = 0 against c = -inf
      {-3, 0, -kInf, kInf, -kInf, kInf},
      {-kInf, 3, 0, 2, -kInf, 6},  // X straddles, c = 0
      {-kInf, kInf, -2, 0, -kInf, kInf},
      {2, kInf, 0, 0, 0, 0},  // the zero factor second
      {-kInf, kInf, 0, 0, 0, 0},
  };
  for (const BinaryCase& k : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "[" << k.a << ", " << k.b << "] * [" << k.c << ", " << k.d << "]");
    ExpectBounds(interval(k.a, k.b) * interval(k.c, k.d), k.lo, k.hi);
  }
  ExpectBounds(0.0 * interval(-kInf, 4), 0, 0);
  ExpectBounds(0.0 * interval(-kInf, kInf), 0, 0);
  ExpectBounds(kInf * interval(0, 2), 0, kInf);
}

TEST(IntervalArithmetic, NaNFactorStaysNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan((nan * interval(0, 1)).inf));
  EXPECT_TRUE(std::isnan((interval(nan, 1) * interval(0, 0)).inf));
}

TEST(IntervalArithmetic, QuotientSignCases) {
  const std::vector<BinaryCase> cases = {
      {2, 6, 2, 4, 0.5, 3},      // Y > 0, X >= 0: [a/d, b/c]
      {-6, -2, 2, 4, -3, -0.5},  // Y > 0, X < 0: [a/c, b/d]
      {-2, 6, 2, 4, -1, 3},      // Y > 0, X straddles: [a/c, b/c]
      {-2, 0, 2, 4, -1, 0},      // b = 0 with Y > 0 falls in the straddling row
      {0, 2, 2, 4, 0, 1},        // a = 0 counts as X >= 0
      {1, 2, 2, 4, 0.25, 1},     //
      {2, 6, -4, -2, -3, -0.5},  // Y < 0, X >= 0: [b/d, a/c]
      {-6, -2, -4, -2, 0.5, 3},  // Y < 0, X < 0: [b/c, a/d]
      {-2, 6, -4, -2, -3, 1},    // Y < 0, X straddles: [b/d, a/d]
      {-2, 0, -4, -2, 0, 1},     // b = 0 with Y < 0 falls in the straddling row
  };
  for (const BinaryCase& k : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "[" << k.a << ", " << k.b << "] / [" << k.c << ", " << k.d << "]");
    ExpectBounds(interval(k.a, k.b) / interval(k.c, k.d), k.lo, k.hi);
  }
}

TEST(IntervalArithmetic, DivisorContainingZeroGivesWholeLine) {
  const std::vector<interval> divisors = {interval(0, 1), interval(-1, 0), interval(0, 0),
                                          interval(-1, 1)};
  const std::vector<interval> dividends = {interval(1, 2), interval(-2, -1), interval(-1, 2),
                                           interval(0, 0)};
  for (const interval& Y : divisors) {
    for (const interval& X : dividends) {
      SCOPED_TRACE(::testing::Message() << X << "/ " << Y);
      ExpectBounds(X / Y, -kInf, kInf);
    }
  }
}

TEST(IntervalMeasures, WidthAndCenter) {
  EXPECT_EQ(width(interval(1, 3.5)), 2.5);
  EXPECT_EQ(width(interval(2)), 0.0);
  EXPECT_EQ(center(interval(1, 3.5)), 2.25);
  // Halving the sum rounds differently from inf + (sup - inf) / 2 here.
  EXPECT_EQ(center(interval(0.1, 0.7)), (0.1 + 0.7) * 0.5);
}

TEST(IntervalSetOperations, Hull) {
  const interval E;
  ExpectBounds(hull(E, interval(1, 2)), 1, 2);
  ExpectBounds(hull(interval(1, 2), E), 1, 2);
  EXPECT_TRUE(hull(E, E).empty);
  ExpectBounds(hull(interval(1, 2), interval(5, 6)), 1, 6);
  ExpectBounds(hull(interval(-1, 9), interval(2, 3)), -1, 9);
}

TEST(IntervalSetOperations, HullOfList) {
  EXPECT_TRUE(hull(std::vector<interval>{}).empty);
  EXPECT_TRUE(hull(std::vector<interval>{interval(), interval()}).empty);
  const std::vector<interval> list = {interval(), interval(3, 4), interval(), interval(-1, 0),
                                      interval(10)};
  ExpectBounds(hull(list), -1, 10);
}

TEST(IntervalSetOperations, Intersect) {
  // Touching intervals meet in a point.
  ExpectBounds(intersect(interval(1, 2), interval(2, 3)), 2, 2);
  ExpectBounds(intersect(interval(2, 3), interval(1, 2)), 2, 2);
  EXPECT_TRUE(intersect(interval(1, 2), interval(2.5, 3)).empty);
  EXPECT_TRUE(intersect(interval(2.5, 3), interval(1, 2)).empty);
  ExpectBounds(intersect(interval(0, 10), interval(2, 3)), 2, 3);
  ExpectBounds(intersect(interval(0, 5), interval(3, 10)), 3, 5);
  ExpectBounds(intersect(interval(-kInf, kInf), interval(-1, 1)), -1, 1);
}

TEST(IntervalSetOperations, InflateKeepsEmptyFlag) {
  ExpectBounds(inflate(interval(1, 2), 0.5), 0.5, 2.5);
  const interval I = inflate(interval(), 0.5);
  EXPECT_TRUE(I.empty);
  EXPECT_EQ(I.inf, -999.0 - 0.5);
  EXPECT_EQ(I.sup, -999.0 + 0.5);
}

TEST(IntervalSetOperations, ContainsToleratesOneMillionth) {
  const interval X(0, 1);
  EXPECT_TRUE(contains(X, 0.5));
  EXPECT_TRUE(contains(X, 1 + 0.5e-6));
  EXPECT_FALSE(contains(X, 1 + 1e-5));
  EXPECT_TRUE(contains(X, -0.5e-6));
  EXPECT_FALSE(contains(X, -1e-5));
  // The flag decides, not the stored bounds.
  EXPECT_FALSE(contains(interval(), -999.0));
  EXPECT_FALSE(contains(interval(), 0.0));
}

// X = [a, b] and the expected result [lo, hi].
struct UnaryCase {
  double a, b;
  double lo, hi;
};

TEST(IntervalFunctions, SquareCases) {
  const std::vector<UnaryCase> cases = {
      {2, 3, 4, 9},              // a >= 0
      {0, 2, 0, 4},              //
      {-3, 2, 0, 9},             // straddles, |a| > |b|
      {-2, 3, 0, 9},             // straddles, |b| > |a|
      {-3, 3, 0, 9},             // straddles, |a| = |b|
      {-3, -2, 4, 9},            // b <= 0
      {-2, 0, 0, 4},             //
      {-0.5, -0.5, 0.25, 0.25},  //
  };
  for (const UnaryCase& k : cases) {
    SCOPED_TRACE(::testing::Message() << "sqr [" << k.a << ", " << k.b << "]");
    ExpectBounds(sqr(interval(k.a, k.b)), k.lo, k.hi);
  }
}

TEST(IntervalFunctions, SquareRootOfNonNegativePart) {
  EXPECT_TRUE(sqrt(interval(-4, -1)).empty);
  ExpectBounds(sqrt(interval(-4, 9)), 0, 3);
  ExpectBounds(sqrt(interval(-1, 0)), 0, 0);
  ExpectBounds(sqrt(interval(4, 9)), 2, 3);
  ExpectBounds(sqrt(interval(0, 0)), 0, 0);
  ExpectBounds(sqrt(interval(2, 2)), std::sqrt(2.0), std::sqrt(2.0));
}

TEST(IntervalFunctions, ReduceToPeriod) {
  // Lower bound already in [0, T): unchanged, even when the upper one is not.
  ExpectBounds(reduce_to_period(interval(1, 2), two_pi), 1, 2);
  ExpectBounds(reduce_to_period(interval(0, 10), two_pi), 0, 10);
  ExpectBounds(reduce_to_period(interval(25, 27), 10), 5, 7);
  ExpectBounds(reduce_to_period(interval(-3, -1), 10), 7, 9);
  ExpectBounds(reduce_to_period(interval(10, 12), 10), 0, 2);
  ExpectBounds(reduce_to_period(interval(-20, -15), 10), 0, 5);

  const interval N = reduce_to_period(interval(-0.1, 0.1), two_pi);
  ExpectBounds(N, -0.1 - (-1.0) * two_pi, 0.1 - (-1.0) * two_pi);
}

TEST(IntervalFunctions, ReduceToPeriodBeyondThirtyTwoBitPeriodCounts) {
  // The period count does not fit a 32-bit integer here.
  for (const double x : {1e12, -1e12}) {
    SCOPED_TRACE(x);
    const double k = std::floor(x / two_pi);
    const interval R = reduce_to_period(interval(x, x + 1), two_pi);
    ExpectBounds(R, x - k * two_pi, (x + 1) - k * two_pi);
    EXPECT_GE(R.inf, 0.0);
    EXPECT_LT(R.inf, two_pi);
  }
}

// The lower bound shifted into [0, 2pi) as the sine does before its case
// analysis, applied to either bound of [a, b].
double Shifted(double a, double v) { return v - std::floor(a / two_pi) * two_pi; }

TEST(IntervalFunctions, SineCaseAnalysis) {
  const std::vector<UnaryCase> cases = {
      // Monotone pieces: the ends give both bounds, in either order.
      {0.1, 0.2, std::sin(0.1), std::sin(0.2)},
      {2, 3, std::sin(3.0), std::sin(2.0)},
      // pi/2 strictly inside.
      {1, 2, std::sin(1.0), 1},
      // 3pi/2 strictly inside.
      {4, 5, -1, std::sin(4.0)},
      // 5pi/2 strictly inside, reached without any shift.
      {6, 8, std::sin(6.0), 1},
      // 7pi/2 strictly inside: without that test the lower bound would be sin(11.5).
      {6, 11.5, -1, 1},
      // [0, 2pi] is not wider than 2pi; pi/2 and 3pi/2 lie inside.
      {0, two_pi, -1, 1},
      // An extremum at an end is caught by the sine of that end.
      {half_pi, 2, std::sin(2.0), std::sin(half_pi)},
      // Shifted by one period: [2pi - 0.1, 2pi + 0.1].
      {-0.1, 0.1, std::sin(Shifted(-0.1, -0.1)), std::sin(Shifted(-0.1, 0.1))},
      // Shifted into [4.28, 5.28], which holds 3pi/2.
      {-2, -1, -1, std::sin(Shifted(-2, -1))},
      // Far from zero both bounds are shifted by the lower bound's period count.
      {1e6, 1e6 + 0.5, std::sin(Shifted(1e6, 1e6)), std::sin(Shifted(1e6, 1e6 + 0.5))},
      {-1e6, -1e6 + 0.5, std::sin(Shifted(-1e6, -1e6)), std::sin(Shifted(-1e6, -1e6 + 0.5))},
      // Wider than 2pi.
      {0, 7, -1, 1},
      {-100, 100, -1, 1},
  };
  for (const UnaryCase& k : cases) {
    SCOPED_TRACE(::testing::Message() << "sin [" << k.a << ", " << k.b << "]");
    ExpectBounds(sin(interval(k.a, k.b)), k.lo, k.hi);
  }
}

TEST(IntervalFunctions, SineOfSmallSymmetricIntervalIsCloseToClosedForm) {
  // The shift by 2pi costs at most one rounding of a number near 2pi.
  const interval S = sin(interval(-0.1, 0.1));
  EXPECT_NEAR(S.inf, std::sin(-0.1), 2 * kEps * two_pi);
  EXPECT_NEAR(S.sup, std::sin(0.1), 2 * kEps * two_pi);
}

TEST(IntervalFunctions, SineOfPointIsNotShifted) {
  // Far from zero the shift would change the last digits: a point interval
  // takes the sine of its value directly.
  for (const double x : {1e6, -1e6, -0.1, 10.0}) {
    SCOPED_TRACE(x);
    ExpectBounds(sin(interval(x)), std::sin(x), std::sin(x));
  }
}

TEST(IntervalFunctions, CosineIsSineShiftedByStoredHalfPi) {
  // cos x is evaluated as the sine of x + pi/2, not by the library cosine.
  ExpectBounds(cos(interval(1.0)), std::sin(1.0 + half_pi), std::sin(1.0 + half_pi));
  ExpectBounds(cos(interval(0.0)), 1, 1);
  // [-1, 1] + pi/2 holds pi/2.
  ExpectBounds(cos(interval(-1, 1)), std::min(std::sin(-1 + half_pi), std::sin(1 + half_pi)), 1);
  // [2, 4] + pi/2 holds 3pi/2.
  ExpectBounds(cos(interval(2, 4)), -1, std::max(std::sin(2 + half_pi), std::sin(4 + half_pi)));
  ExpectBounds(cos(interval(0, 7)), -1, 1);
}

// Random inclusion checks. There is no outward rounding, so a bound may lie
// one rounding error inside the exact result.

double Slack(double v) { return 4 * kEps * std::max(1.0, std::fabs(v)); }

void ExpectEncloses(const interval& R, double v, double tol) {
  ASSERT_FALSE(R.empty) << "value " << v;
  EXPECT_LE(R.inf - tol, v) << R << "value " << v;
  EXPECT_LE(v, R.sup + tol) << R << "value " << v;
}

class RandomIntervals {
 public:
  explicit RandomIntervals(std::uint64_t seed) : rng_(seed) {}

  // Centres at several magnitudes, widths from a point to very wide.
  interval Draw() {
    static constexpr double kMagnitudes[] = {1.0, 1e3, 1e6};
    static constexpr double kWidths[] = {0.0, 1e-9, 1e-3, 1.0, 100.0};
    const double m = kMagnitudes[Index(3)];
    const double w = kWidths[Index(5)] * Uniform(0, 1);
    const double c = m * Uniform(-1, 1);
    return interval(c - w * Uniform(0, 1), c + w * Uniform(0, 1));
  }

  // Either end, or a point in between (clamped against rounding).
  double PointIn(const interval& X) {
    const std::size_t pick = Index(4);
    if (pick == 0) return X.inf;
    if (pick == 1) return X.sup;
    const double v = X.inf + Uniform(0, 1) * (X.sup - X.inf);
    return std::min(std::max(v, X.inf), X.sup);
  }

  double Uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng_);
  }

  std::size_t Index(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }

 private:
  std::mt19937_64 rng_;
};

constexpr int kDraws = 4000;

TEST(IntervalInclusion, ArithmeticContainsPointResults) {
  RandomIntervals gen(20240601);
  for (int i = 0; i < kDraws; ++i) {
    const interval X = gen.Draw();
    const interval Y = gen.Draw();
    const double x = gen.PointIn(X);
    const double y = gen.PointIn(Y);
    const double a = gen.Uniform(-10, 10);
    SCOPED_TRACE(::testing::Message() << "X = " << X << "Y = " << Y << "x = " << x << " y = " << y);
    ExpectEncloses(X + Y, x + y, Slack(x + y));
    ExpectEncloses(X - Y, x - y, Slack(x - y));
    ExpectEncloses(-X, -x, Slack(x));
    ExpectEncloses(a * X, a * x, Slack(a * x));
    ExpectEncloses(X * Y, x * y, Slack(x * y));
    ExpectEncloses(sqr(X), x * x, Slack(x * x));
    ExpectEncloses(hull(X, Y), x, 0);
    ExpectEncloses(hull(X, Y), y, 0);
  }
}

TEST(IntervalInclusion, QuotientContainsPointResults) {
  RandomIntervals gen(7);
  for (int i = 0; i < kDraws; ++i) {
    const interval X = gen.Draw();
    interval Y = gen.Draw();
    // Move the divisor off zero, to either side.
    const double gap = gen.Uniform(1e-3, 10);
    Y = gen.Index(2) == 0 ? interval(gap, gap + width(Y)) : interval(-gap - width(Y), -gap);
    const double x = gen.PointIn(X);
    const double y = gen.PointIn(Y);
    SCOPED_TRACE(::testing::Message() << "X = " << X << "Y = " << Y << "x = " << x << " y = " << y);
    ExpectEncloses(X / Y, x / y, Slack(x / y));
  }
}

TEST(IntervalInclusion, QuotientByIntervalAroundZeroIsWholeLine) {
  RandomIntervals gen(8);
  for (int i = 0; i < kDraws; ++i) {
    const interval X = gen.Draw();
    const interval Y(-gen.Uniform(0, 10) * static_cast<double>(gen.Index(2)),
                     gen.Uniform(0, 10) * static_cast<double>(gen.Index(2)));
    SCOPED_TRACE(::testing::Message() << "X = " << X << "Y = " << Y);
    ExpectBounds(X / Y, -kInf, kInf);
  }
}

TEST(IntervalInclusion, SquareRootContainsPointResults) {
  RandomIntervals gen(9);
  for (int i = 0; i < kDraws; ++i) {
    const interval X = gen.Draw();
    SCOPED_TRACE(::testing::Message() << "X = " << X);
    if (X.sup < 0) {
      EXPECT_TRUE(sqrt(X).empty);
      continue;
    }
    const double x = std::max(0.0, gen.PointIn(X));
    ExpectEncloses(sqrt(X), std::sqrt(x), Slack(std::sqrt(x)));
  }
}

TEST(IntervalInclusion, SineAndCosineContainPointResults) {
  RandomIntervals gen(10);
  static constexpr double kCentres[] = {0.0, 10.0, -10.0, 1e6, -1e6, 12345.678};
  static constexpr double kWidths[] = {0.0, 1e-9, 1e-3, 0.5, 3.0, 6.0, 7.0};
  for (int i = 0; i < kDraws; ++i) {
    const double c = kCentres[gen.Index(6)] + gen.Uniform(-10, 10);
    const double w = kWidths[gen.Index(7)] * gen.Uniform(0, 1);
    const interval X(c - w * gen.Uniform(0, 1), c + w * gen.Uniform(0, 1));
    const double x = gen.PointIn(X);
    SCOPED_TRACE(::testing::Message() << "X = " << X << "x = " << x);
    // The shift by a whole number of periods rounds at the magnitude of x;
    // the sine's slope is at most 1.
    const double tol = Slack(x);
    const interval S = sin(X);
    ExpectEncloses(S, std::sin(x), tol);
    EXPECT_GE(S.inf, -1.0);
    EXPECT_LE(S.sup, 1.0);
    ExpectEncloses(cos(X), std::cos(x), tol + Slack(half_pi));
  }
}

}  // namespace
}  // namespace psse
