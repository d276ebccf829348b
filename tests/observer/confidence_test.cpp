#include "observer/confidence.h"

#include <gtest/gtest.h>

#include <cmath>

#include "interval/interval.h"

namespace psse {
namespace {

// The closed form, step by step in its own operation order.
double closed_form(double x) {
  const double c = x * x;
  const double A = ((pi - 4) * 3) * (pi - 4);
  const double B = (2 * pi) * (pi - 4) - ((pi - 3) * 8) * c;
  const double r = std::sqrt(1 - std::exp(c * (A / B - 1)));
  return x >= 0 ? r : -r;
}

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

// Its own values, not the error function's: at 1 it lies more than a
// hundredth above erf(1) = 0.8427.
TEST(ErfApprox, IsTheClosedFormNotTheErrorFunction) {
  EXPECT_NEAR(erf_approx(1.0), 0.8589641204974425, 1e-15);
  EXPECT_GT(erf_approx(1.0) - std::erf(1.0), 0.01);
  EXPECT_EQ(erf_approx(0.7), closed_form(0.7));
  EXPECT_EQ(erf_approx(-2.2), closed_form(-2.2));
  EXPECT_EQ(erf_approx(10.0), 1.0);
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

// m = 10, q = 2, p = 0.5: f = 10 * 0.5 - 2 - 1 = 2, s = sqrt(20 * 0.5 * 0.5).
TEST(Confidence, WorkedExample) {
  const double s = std::sqrt(20 * 0.5 * (1 - 0.5));
  const double F = (closed_form(2 / s) + 1) * 0.5;
  EXPECT_EQ(binomial_tail(10, 0.5, 2), F);
  EXPECT_NEAR(F, 0.906401765213098, 1e-14);

  observer o = window_of(10, 2);
  compute_confidence(o, 0.5);
  EXPECT_EQ(o.bk, 1 - F);
  EXPECT_EQ(o.alpha_bk, std::exp(std::log(1 - F) / 10));
  EXPECT_NEAR(o.bk, 0.09359823478690199, 1e-14);
  EXPECT_NEAR(o.alpha_bk, 0.7890904108961849, 1e-14);
}

// Off the worked example's p = 0.5 the operation order shows in the last
// bits.
TEST(BinomialTail, FollowsTheNormalApproximationInOrder) {
  struct {
    int n;
    double p;
    int k;
  } const cases[] = {{7, 0.3, 1}, {25, 0.9, 3}, {40, 0.55, 20}, {3, 0.123, 0}};
  for (const auto& c : cases) {
    const double f = c.n * (1 - c.p) - c.k - 1;
    const double s = std::sqrt((2 * c.n) * c.p * (1 - c.p));
    EXPECT_EQ(binomial_tail(c.n, c.p, c.k), (closed_form(f / s) + 1) * 0.5) << c.n;
  }
}

// No cut-off at q >= m: f = 5 - 10 - 1 = -6.
TEST(Confidence, ToleratingTheWholeWindowLeavesASmallTail) {
  const double F = binomial_tail(10, 0.5, 10);
  EXPECT_EQ(F, (closed_form(-6 / std::sqrt(5.0)) + 1) * 0.5);
  EXPECT_NEAR(F, 5.766093559989027e-05, 1e-17);
  EXPECT_GT(F, 0.0);
}

// F = 1: bk = 0 and alpha_bk = exp(-infinity) = 0, and tracking keeps it 0.
TEST(Confidence, CertainExcessOfOutliersGivesZero) {
  struct {
    int m;
    double p_inlier;
  } const cases[] = {
      {10, 0.0},   // every reading an outlier
      {400, 0.5},  // f / s = 199 / sqrt(200): the closed form is 1 in doubles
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
