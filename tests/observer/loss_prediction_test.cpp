/*
 * Checks survival curves, whose entry k is the chance that no complete window has yet held too
 * many wrong readings. The exact computation is compared with full enumeration for short sequences
 * and with a plain power when windows hold one reading. The exact curve then serves as the
 * reference for the seeded Monte Carlo estimate at n = 300, far beyond what enumeration can reach.
 * The last test covers tolerances that cannot be exceeded and probabilities of 0 and 1.
 */
#include "observer/loss_prediction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace psse {
namespace {

// Every sequence of n readings with its probability: the chance that no
// window of m consecutive ones held more than q wrong ones by step k.
std::vector<double> brute_force(int m, int q, double p, int n) {
  std::vector<double> alive(static_cast<std::size_t>(n) + 1, 0.0);
  // Bit i of seq set means reading i is wrong. The loop runs 2^n times, so n must stay small; 14
  // gives 16384 sequences.
  for (unsigned seq = 0; seq < (1u << n); ++seq) {
    double probability = 1;
    for (int i = 0; i < n; ++i) probability *= (seq >> i) & 1u ? p : 1 - p;
    // n + 1 stands for never lost. With m = 3, q = 1 and readings 0 and 1 wrong, the window ending
    // at 3 holds two, so the sequence counts for k = 0 to 2 only.
    int lost_at = n + 1;
    for (int end = m; end <= n && lost_at > n; ++end) {
      int wrong = 0;
      for (int i = end - m; i < end; ++i) wrong += (seq >> i) & 1u;
      if (wrong > q) lost_at = end;
    }
    for (int k = 0; k < lost_at && k <= n; ++k) alive[static_cast<std::size_t>(k)] += probability;
  }
  return alive;
}

struct window_case {
  int m, q;
  double p;
  int n;
};

TEST(WindowSurvival, ExactMatchesEveryEnumeratedSequence) {
  const window_case cases[] = {{1, 0, 0.3, 8},  {3, 1, 0.48, 12}, {5, 3, 0.48, 14},
                               {4, 0, 0.1, 10}, {6, 2, 0.7, 14},  {12, 7, 0.48, 14}};
  for (const window_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "m " << c.m << " q " << c.q << " p " << c.p);
    const survival_curve exact = window_survival_exact(c.m, c.q, c.p, c.n);
    const std::vector<double> expected = brute_force(c.m, c.q, c.p, c.n);
    ASSERT_EQ(exact.survival.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_NEAR(exact.survival[k], expected[k], 1e-12) << "k " << k;
      EXPECT_EQ(exact.standard_error[k], 0);
    }
  }
}

TEST(WindowSurvival, OneReadingWindowsSurviveOnlyGenuineReadings) {
  const survival_curve s = window_survival_exact(1, 0, 0.25, 6);
  for (int k = 0; k <= 6; ++k) EXPECT_NEAR(s.survival[k], std::pow(0.75, k), 1e-15);
}

TEST(WindowSurvival, MonteCarloAgreesWithTheExactCurveWithinItsError) {
  const int m = 10, q = 8, n = 300;
  const double p = 0.48;
  const survival_curve exact = window_survival_exact(m, q, p, n);
  ASSERT_GT(exact.survival[n], 0.05);  // a curve with room to miss on both sides
  ASSERT_LT(exact.survival[n], 0.95);
  const survival_curve mc = window_survival_monte_carlo(m, q, p, n, 20000, 7);
  // Step 10 completes the first window; before it nothing can be lost and the standard error could
  // not be positive.
  for (int k : {10, 50, 150, 300}) {
    SCOPED_TRACE(k);
    ASSERT_GT(mc.standard_error[k], 0);
    EXPECT_LT(std::fabs(mc.survival[k] - exact.survival[k]), 4.5 * mc.standard_error[k]);
  }
  // Seeded: the same curve again.
  EXPECT_EQ(window_survival_monte_carlo(m, q, p, n, 2000, 7).survival,
            window_survival_monte_carlo(m, q, p, n, 2000, 7).survival);
}

TEST(WindowSurvival, NoWindowOrATolerantOneIsNeverLost) {
  for (const window_case& c :
       {window_case{0, 0, 0.5, 5}, window_case{4, 4, 0.9, 5}, window_case{30, 31, 0.9, 5}}) {
    EXPECT_EQ(window_survival(c.m, c.q, c.p, c.n, 100, 1).survival, std::vector<double>(6, 1.0));
  }
  // Certain readings: all genuine never overflow, all wrong do at step m.
  EXPECT_EQ(window_survival_exact(3, 1, 0.0, 5).survival.back(), 1.0);
  const survival_curve wrong = window_survival_exact(3, 1, 1.0, 5);
  EXPECT_EQ(wrong.survival[2], 1.0);
  EXPECT_EQ(wrong.survival[3], 0.0);
}

}  // namespace
}  // namespace psse
