#include "observer/confidence.h"

#include <gtest/gtest.h>

#include <cmath>

namespace psse {
namespace {

// The closed form is not the error function, but it keeps close to it:
// evaluated in 60-digit arithmetic it lies above erf for 0 < x < 6.4, by at
// most 0.0220724 (at x = 0.621), and beyond that both are 1 to within 1e-18.
constexpr double above_erf_at_most = 0.02208;
// Room for the rounding of two double evaluations, both within a few ulps
// of numbers no larger than 1.
constexpr double rounding = 1e-15;

observer window_of(int m, int q) {
  observer o;
  o.m = m;
  o.q = q;
  return o;
}

TEST(ErfApprox, IsOddAndZeroAtZero) {
  EXPECT_EQ(erf_approx(0.0), 0.0);
  for (double x : {1e-4, 0.3, 0.8944, 1.0, 2.5, 6.0, 40.0, 1e200}) {
    EXPECT_EQ(erf_approx(-x), -erf_approx(x)) << x;
    EXPECT_GT(erf_approx(x), 0.0) << x;
    EXPECT_LE(erf_approx(x), 1.0) << x;
  }
}

// A sigmoid that keeps within its band above the error function; at 1 it
// lies more than a hundredth above erf(1) = 0.8427, so it is not erf.
TEST(ErfApprox, LiesInItsBandAboveTheErrorFunction) {
  for (int i = 1; i <= 6000; ++i) {
    const double x = i * 0.001;
    const double above = erf_approx(x) - std::erf(x);
    ASSERT_GE(above, -rounding) << x;
    ASSERT_LE(above, above_erf_at_most) << x;
  }
  EXPECT_GT(erf_approx(1.0) - std::erf(1.0), 0.01);
  // Far out 1 - exp(...) rounds to 1, as erf does in doubles.
  EXPECT_EQ(erf_approx(10.0), 1.0);
}

// sqrt(1 - exp(x^2 (A / B - 1))) with A = 3 (pi - 4)^2 and
// B = 2 pi (pi - 4) - 8 (pi - 3) x^2, for the double constant pi, evaluated
// in 50-digit arithmetic and rounded to 20 digits. The doubles land within
// a few ulps of these.
TEST(ErfApprox, MatchesTheClosedFormInExtendedPrecision) {
  const struct {
    double x;
    double value;
  } cases[] = {
      {0.01, 0.011873294952125130769}, {0.1, 0.11828441945071261129}, {0.3, 0.34433143773003433382},
      {0.7, 0.69954332878838628434},   {1.0, 0.85896412049744259635}, {2.2, 0.99852065544538212023},
      {2.5, 0.99968110875023737968},
  };
  for (const auto& c : cases) {
    // Near 0, 1 - exp(...) cancels: the relative error grows like 1 / x^2.
    const double tolerance = c.x < 0.3 ? 1e-12 * c.value : 4e-16;
    EXPECT_NEAR(erf_approx(c.x), c.value, tolerance) << c.x;
    EXPECT_NEAR(erf_approx(-c.x), -c.value, tolerance) << c.x;
  }
}

struct certain_case {
  int n;
  double p;
  int k;
  double tail;
};

// With p = 1 no reading is an outlier; with p = 0 every one is, so more
// than k of n are exactly when k < n.
TEST(BinomialTail, CertainReadings) {
  const certain_case cases[] = {
      {10, 1.0, 2, 0.0}, {10, 1.0, 10, 0.0}, {1, 1.0, -1, 0.0},  {10, 0.0, 2, 1.0},
      {10, 0.0, 9, 1.0}, {10, 0.0, 10, 0.0}, {10, 0.0, 12, 0.0}, {0, 0.0, 0, 0.0},
  };
  for (const certain_case& c : cases) {
    EXPECT_EQ(binomial_tail(c.n, c.p, c.k), c.tail) << c.n << " " << c.p << " " << c.k;
  }
}

// The number of outliers among n readings has mean n (1 - p) and standard
// deviation sqrt(n p (1 - p)); more than k of them is the normal law's mass
// above k + 1, with no continuity correction.
double normal_mass_above(double t, double mean, double sd) {
  return 0.5 * std::erfc((t - mean) / (sd * std::sqrt(2.0)));
}

// The exact law: P(more than k outliers among n), each an outlier with
// probability 1 - p, summed term by term in logarithms.
double exact_tail(int n, double p, int k) {
  double sum = 0;
  for (int j = k + 1; j <= n; ++j) {
    const double log_term = std::lgamma(n + 1.0) - std::lgamma(j + 1.0) - std::lgamma(n - j + 1.0) +
                            j * std::log(1 - p) + (n - j) * std::log(p);
    sum += std::exp(log_term);
  }
  return sum;
}

struct tail_case {
  int n;
  double p;
  int k;
};

// n = 50, k = 35 is the bundled observer's window; the others cover small
// and large windows, skewed laws, and tails on both sides of one half.
const tail_case tail_cases[] = {
    {10, 0.5, 2},    {7, 0.3, 1},   {25, 0.9, 3},     {40, 0.55, 20},
    {3, 0.123, 0},   {50, 0.5, 35}, {50, 0.5, 20},    {200, 0.5, 100},
    {400, 0.3, 290}, {100, 0.9, 5}, {1000, 0.5, 520}, {1000, 0.2, 790},
};

// Since the closed form lies above erf on the positive side and below on
// the negative, the tail lies on the far side of the normal mass, by at
// most half the closed form's band.
TEST(BinomialTail, IsTheNormalApproximationWithinTheClosedFormsBand) {
  for (const tail_case& c : tail_cases) {
    const double mean = c.n * (1 - c.p);
    const double sd = std::sqrt(c.n * c.p * (1 - c.p));
    const double normal = normal_mass_above(c.k + 1, mean, sd);
    const double tail = binomial_tail(c.n, c.p, c.k);
    const double beyond = mean >= c.k + 1 ? tail - normal : normal - tail;
    EXPECT_GE(beyond, -rounding) << c.n << " " << c.p << " " << c.k;
    EXPECT_LE(beyond, above_erf_at_most / 2 + rounding) << c.n << " " << c.p << " " << c.k;
  }
}

// Against the exact binomial law, within the Berry-Esseen bound on the
// normal law's error for a sum of n independent readings (constant 0.4748,
// Shevtsova 2011): 0.4748 (p^2 + (1 - p)^2) / sqrt(n p (1 - p)), plus half
// the closed form's band.
TEST(BinomialTail, ApproachesTheExactBinomialLaw) {
  for (const tail_case& c : tail_cases) {
    const double q = 1 - c.p;
    const double berry_esseen = 0.4748 * (c.p * c.p + q * q) / std::sqrt(c.n * c.p * q);
    EXPECT_NEAR(binomial_tail(c.n, c.p, c.k), exact_tail(c.n, c.p, c.k),
                berry_esseen + above_erf_at_most / 2)
        << c.n << " " << c.p << " " << c.k;
  }
}

// m = 10, q = 2, p = 0.5: f = 10 * 0.5 - 2 - 1 = 2, s = sqrt(20 * 0.5 * 0.5)
// = sqrt(5). The figures are the closed form's in 50-digit arithmetic.
TEST(Confidence, WorkedExample) {
  const double F = binomial_tail(10, 0.5, 2);
  EXPECT_EQ(F, (erf_approx(2 / std::sqrt(5.0)) + 1) * 0.5);
  EXPECT_NEAR(F, 0.90640176521309806752, 1e-15);

  observer o = window_of(10, 2);
  compute_confidence(o, 0.5);
  EXPECT_EQ(o.bk, 1 - F);
  EXPECT_NEAR(o.bk, 0.093598234786901932475, 1e-15);
  // bk to the power 1 / m.
  EXPECT_NEAR(o.alpha_bk, 0.78909041089618486488, 1e-15);
  EXPECT_NEAR(std::pow(o.alpha_bk, 10), o.bk, 1e-15);
}

// No cut-off at q >= m: f = 5 - 10 - 1 = -6, far out in the lower tail,
// where F keeps the absolute rounding of numbers near 1.
TEST(Confidence, ToleratingTheWholeWindowLeavesASmallTail) {
  const double F = binomial_tail(10, 0.5, 10);
  EXPECT_EQ(F, (erf_approx(-6 / std::sqrt(5.0)) + 1) * 0.5);
  EXPECT_NEAR(F, 5.7660935599894289615e-05, 2e-16);
  EXPECT_GT(F, 0.0);
}

// Pins the bundled run's start-up figures (m = 50, q = 35, p_inlier = 0.5)
// bit for bit, as the program gives them: any change to the order of the
// arithmetic shows here. In 50-digit arithmetic they are
// 0.99926032772269105948 and 0.99998520119010710720.
TEST(Confidence, GoldenBundledRunFigures) {
  observer o = window_of(50, 35);
  compute_confidence(o, 0.5);
  EXPECT_EQ(o.bk, 0x1.ff9f0cb784b5ep-1);
  EXPECT_EQ(o.alpha_bk, 0x1.fffe0f6f30e42p-1);
}

// F = 1: bk = 0 and alpha_bk = exp(-infinity) = 0, and tracking keeps it 0.
TEST(Confidence, CertainExcessOfOutliersGivesZero) {
  struct {
    int m;
    double p_inlier;
  } const cases[] = {
      {10, 0.0},   // every reading an outlier
      {400, 0.5},  // f / s = 199 / sqrt(200): exp(-198 ...) is 0 beside 1
  };
  for (const auto& c : cases) {
    observer o = window_of(c.m, 0);
    compute_confidence(o, c.p_inlier);
    EXPECT_EQ(o.bk, 0.0) << c.m;
    EXPECT_EQ(o.alpha_bk, 0.0) << c.m;
    decay_confidence(o);
    EXPECT_EQ(o.bk, 0.0) << c.m;
  }
}

TEST(Confidence, EmptyWindowIsCertain) {
  observer o = window_of(0, 0);
  o.bk = 0.3;
  o.alpha_bk = 0.2;
  compute_confidence(o, 0.5);
  EXPECT_EQ(o.bk, 1.0);
  EXPECT_EQ(o.alpha_bk, 1.0);
}

TEST(Confidence, DecayMultipliesOnce) {
  observer o = window_of(10, 2);
  o.bk = 0.75;
  o.alpha_bk = 0.5;
  decay_confidence(o);
  EXPECT_EQ(o.bk, 0.375);
  EXPECT_EQ(o.alpha_bk, 0.5);
  decay_confidence(o);
  EXPECT_EQ(o.bk, 0.1875);
}

}  // namespace
}  // namespace psse
