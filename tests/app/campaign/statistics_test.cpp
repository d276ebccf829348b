#include "app/campaign/statistics.h"

#include <gtest/gtest.h>

#include <vector>

namespace psse {
namespace {

struct wilson_case {
  int successes, trials;
  double lower, upper;  // the score formula worked to five digits
};

TEST(WilsonInterval, KnownValuesAndEdges) {
  const wilson_case cases[] = {
      {5, 10, 0.23659, 0.76341},
      {0, 10, 0.0, 0.27753},
      {10, 10, 0.72247, 1.0},
      {76, 1000, 0.06115, 0.09410},
  };
  for (const wilson_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.successes << " of " << c.trials);
    const proportion_interval w = wilson_interval(c.successes, c.trials);
    EXPECT_NEAR(w.lower, c.lower, 1e-5);
    EXPECT_NEAR(w.upper, c.upper, 1e-5);
  }
  // The ends are exact, never a rounding away from 0 or 1.
  for (int n : {1, 7, 10, 1000}) {
    EXPECT_EQ(wilson_interval(0, n).lower, 0.0) << n;
    EXPECT_EQ(wilson_interval(n, n).upper, 1.0) << n;
  }
  const proportion_interval none = wilson_interval(0, 0);
  EXPECT_EQ(none.lower, 0);
  EXPECT_EQ(none.upper, 1);
}

TEST(KaplanMeier, CensoredRunsLeaveTheRiskSetAfterTheEventsOfTheirTime) {
  // Events at 3, 5 and 8; censored at 5 and 10.
  const std::vector<survival_time> runs = {
      {10, false}, {5, true}, {3, true}, {8, true}, {5, false}};
  EXPECT_DOUBLE_EQ(kaplan_meier(runs, 2), 1.0);
  EXPECT_DOUBLE_EQ(kaplan_meier(runs, 3), 0.8);
  EXPECT_DOUBLE_EQ(kaplan_meier(runs, 5), 0.8 * 3 / 4);
  EXPECT_DOUBLE_EQ(kaplan_meier(runs, 8), 0.8 * 3 / 4 * 1 / 2);
  EXPECT_DOUBLE_EQ(kaplan_meier(runs, 100), 0.3);
  EXPECT_DOUBLE_EQ(kaplan_meier({}, 5), 1.0);
  // Without censoring it is the plain fraction still without the event.
  EXPECT_DOUBLE_EQ(kaplan_meier({{1, true}, {2, false}, {2, false}, {4, true}}, 4), 0.0);
}

// Events at 1 and 2 among four runs, two censored at 3. The bands are
// S^exp(±1.96 sqrt(G) / |ln S|) with Greenwood's G = 1/12 at step 1 and
// 1/12 + 1/6 from step 2, worked out apart from the code.
TEST(KaplanMeierCurve, GivesTheRiskSetAndAGreenwoodBandOnTheLogLogScale) {
  const std::vector<survival_time> runs = {{1, true}, {2, true}, {3, false}, {3, false}};
  const std::vector<survival_point> curve = kaplan_meier_curve(runs, 4);
  ASSERT_EQ(curve.size(), 5u);
  const struct {
    int at_risk;
    double survival, lower, upper;
  } expected[] = {{4, 1, 1, 1},
                  {4, 0.75, 0.1279469175951458, 0.9605486422850784},
                  {3, 0.5, 0.05784708299514457, 0.844861281190374},
                  {2, 0.5, 0.05784708299514457, 0.844861281190374},
                  {0, 0.5, 0.05784708299514457, 0.844861281190374}};
  for (std::size_t k = 0; k < curve.size(); ++k) {
    EXPECT_EQ(curve[k].at_risk, expected[k].at_risk) << k;
    EXPECT_DOUBLE_EQ(curve[k].survival, expected[k].survival) << k;
    EXPECT_NEAR(curve[k].lower, expected[k].lower, 1e-12) << k;
    EXPECT_NEAR(curve[k].upper, expected[k].upper, 1e-12) << k;
    EXPECT_EQ(curve[k].survival, kaplan_meier(runs, static_cast<int>(k))) << k;
  }
  // Every run lost: the estimate and its band are 0.
  const survival_point last = kaplan_meier_curve({{1, true}, {1, true}}, 1).back();
  EXPECT_EQ(last.survival, 0.0);
  EXPECT_EQ(last.lower, 0.0);
  EXPECT_EQ(last.upper, 0.0);
}

TEST(Quantile, InterpolatesBetweenOrderStatistics) {
  EXPECT_DOUBLE_EQ(quantile({4, 1, 3, 2}, 0.5), 2.5);
  EXPECT_DOUBLE_EQ(quantile({4, 1, 3, 2}, 0.05), 1.15);
  EXPECT_DOUBLE_EQ(quantile({4, 1, 3, 2}, 0.0), 1);
  EXPECT_DOUBLE_EQ(quantile({4, 1, 3, 2}, 1.0), 4);
  EXPECT_DOUBLE_EQ(quantile({7}, 0.3), 7);
  EXPECT_DOUBLE_EQ(quantile({}, 0.5), 0);
}

}  // namespace
}  // namespace psse
