#include "particles/systematic_resampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace psse {
namespace {

std::vector<std::int64_t> parents_of(const std::vector<double>& weights, double U) {
  std::vector<std::int64_t> parents(weights.size(), -1);
  systematic_resample(weights, U, parents);
  return parents;
}

TEST(ParticleResampling, HandComputedParents) {
  // Points 0.05, 0.25, 0.45, 0.65, 0.85 against the cumulative weights
  // 0.1, 0.1, 0.5, 0.75, 1: the empty slot 1 gets no point.
  EXPECT_EQ(parents_of({0.1, 0, 0.4, 0.25, 0.25}, 0.05),
            (std::vector<std::int64_t>{0, 2, 2, 3, 4}));
  // A point on a slot's upper edge belongs to the next slot.
  EXPECT_EQ(parents_of({0.25, 0.25, 0.25, 0.25}, 0.0), (std::vector<std::int64_t>{0, 1, 2, 3}));
  // Trailing empty slots stay empty.
  EXPECT_EQ(parents_of({0.5, 0.5, 0, 0}, 0.2), (std::vector<std::int64_t>{0, 0, 1, 1}));
}

TEST(ParticleResampling, PointsPastTheTotalGoToTheLastWeightedSlot) {
  // The weights add up to 0.9 only, as rounding might leave them short: the
  // point 0.95 lies past the total and goes to slot 2, not to the empty 3.
  EXPECT_EQ(parents_of({0.3, 0.3, 0.3, 0}, 0.2), (std::vector<std::int64_t>{0, 1, 2, 2}));
}

TEST(ParticleResampling, AllWeightsZeroKeepEverySlot) {
  EXPECT_EQ(parents_of({0, 0, 0}, 0.1), (std::vector<std::int64_t>{0, 1, 2}));
}

TEST(ParticleResampling, CountsAreFloorOrCeilOfTheExpectedCopies) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int n : {1, 2, 7, 100, 1000, 4099}) {
    for (int trial = 0; trial < 20; ++trial) {
      SCOPED_TRACE(testing::Message() << "n " << n << " trial " << trial);
      std::vector<double> weights(n);
      for (double& w : weights) w = unit(rng) < 0.3 ? 0 : unit(rng) * unit(rng);
      weights[static_cast<std::size_t>(rng() % n)] = 0.5;  // some weight, and a heavy slot
      const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
      for (double& w : weights) w /= total;
      const double U = unit(rng) / n;
      const std::vector<std::int64_t> parents = parents_of(weights, U);
      std::vector<double> counts(n, 0);
      for (std::int64_t j : parents) {
        ASSERT_GE(j, 0);
        ASSERT_LT(j, n);
        ++counts[j];
      }
      for (int j = 0; j < n; ++j) {
        const double expected = n * weights[j];
        if (weights[j] == 0) {
          EXPECT_EQ(counts[j], 0) << "slot " << j;
        } else {
          EXPECT_TRUE(counts[j] == std::floor(expected) || counts[j] == std::ceil(expected))
              << "slot " << j << ": " << counts[j] << " copies for " << expected;
        }
      }
      // Parents come in slot order, as the points do.
      for (int i = 1; i < n; ++i) EXPECT_LE(parents[i - 1], parents[i]);
    }
  }
}

}  // namespace
}  // namespace psse
