#include "particles/weighted_quantile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace psse {
namespace {

struct weighted_set {
  std::vector<double> values, weights;
};

// The definition: sort (value, weight) pairs, accumulate, and take the
// first value, all of its copies counted, at which the total reaches p.
double brute_force_quantile(const weighted_set& s, double p) {
  std::vector<std::pair<double, double>> pairs;
  for (std::size_t i = 0; i < s.values.size(); ++i) pairs.emplace_back(s.values[i], s.weights[i]);
  std::sort(pairs.begin(), pairs.end());
  double cumulative = 0, largest_with_weight = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    cumulative += pairs[k].second;
    if (pairs[k].second > 0) largest_with_weight = pairs[k].first;
    const bool last_copy = k + 1 == pairs.size() || pairs[k + 1].first != pairs[k].first;
    if (last_copy && cumulative >= p && largest_with_weight == pairs[k].first) {
      return pairs[k].first;
    }
  }
  return largest_with_weight;
}

void normalise(weighted_set& s) {
  const double total = std::accumulate(s.weights.begin(), s.weights.end(), 0.0);
  for (double& w : s.weights) w /= total;
}

// The hull of the values of positive weight, as the filter passes it.
std::pair<double, double> weighted_hull(const weighted_set& s) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    if (s.weights[i] > 0) {
      lo = std::min(lo, s.values[i]);
      hi = std::max(hi, s.values[i]);
    }
  }
  return {lo, hi};
}

void expect_both_agree(const weighted_set& s, double p_lo, double p_hi) {
  const double q_lo = brute_force_quantile(s, p_lo), q_hi = brute_force_quantile(s, p_hi);
  EXPECT_EQ(weighted_quantile(s.values, s.weights, p_lo), q_lo);
  EXPECT_EQ(weighted_quantile(s.values, s.weights, p_hi), q_hi);
  quantile_selector selector(s.values.size());
  const auto [lo, hi] = weighted_hull(s);
  const interval q = selector.select(s.values, s.weights, lo, hi, p_lo, p_hi);
  EXPECT_EQ(q.inf, q_lo);
  EXPECT_EQ(q.sup, q_hi);
}

TEST(ParticleQuantile, HandComputedCases) {
  // Four equal weights: the total reaches 0.5 exactly at the second value.
  const weighted_set even{{4, 1, 3, 2}, {0.25, 0.25, 0.25, 0.25}};
  EXPECT_EQ(weighted_quantile(even.values, even.weights, 0.5), 2);
  EXPECT_EQ(weighted_quantile(even.values, even.weights, 0.51), 3);
  EXPECT_EQ(weighted_quantile(even.values, even.weights, 0.025), 1);
  EXPECT_EQ(weighted_quantile(even.values, even.weights, 0.975), 4);
  // Ties count together; a weightless value is never the answer.
  const weighted_set ties{{2, 1, 2, 5, 3}, {0.2, 0.1, 0.3, 0.4, 0}};
  EXPECT_EQ(weighted_quantile(ties.values, ties.weights, 0.15), 2);
  EXPECT_EQ(weighted_quantile(ties.values, ties.weights, 0.59), 2);
  EXPECT_EQ(weighted_quantile(ties.values, ties.weights, 0.61), 5);
  quantile_selector selector(5);
  EXPECT_EQ(selector.select(ties.values, ties.weights, 1, 5, 0.15, 0.61), interval(2, 5));
}

TEST(ParticleQuantile, TotalShortOfPGivesTheLargestWeightedValue) {
  const weighted_set short_total{{1, 2, 3, 9}, {0.25, 0.25, 0.4999999, 0}};
  EXPECT_EQ(weighted_quantile(short_total.values, short_total.weights, 1), 3);
  quantile_selector selector(4);
  EXPECT_EQ(selector.select(short_total.values, short_total.weights, 1, 3, 0.5, 1).sup, 3);
}

TEST(ParticleQuantile, NoWeightGivesNaN) {
  EXPECT_TRUE(
      std::isnan(weighted_quantile(std::vector<double>{1, 2}, std::vector<double>{0, 0}, 0.5)));
}

TEST(ParticleQuantile, SelectionMatchesBruteForceOnRandomSets) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> unit(0, 1);
  std::normal_distribution<double> normal(0, 1);
  for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{17}, std::size_t{64},
                        std::size_t{300}, std::size_t{5000}, std::size_t{10000}}) {
    for (int trial = 0; trial < 12; ++trial) {
      SCOPED_TRACE(testing::Message() << "n " << n << " trial " << trial);
      weighted_set s;
      for (std::size_t i = 0; i < n; ++i) {
        double v = 0;
        switch (trial % 4) {
          case 0:
            v = normal(rng);
            break;
          // Clones: runs of equal values, as resampling leaves them.
          case 1:
            v = i % 5 != 0 && !s.values.empty() ? s.values.back() : 4 + 0.02 * normal(rng);
            break;
          // Few distinct values, heavy ties.
          case 2:
            v = static_cast<double>(rng() % 4);
            break;
          // Spread over many orders of magnitude: the histograms' bins fill unevenly.
          default:
            v = std::exp(8 * normal(rng));
            break;
        }
        s.values.push_back(v);
        s.weights.push_back(unit(rng) < 0.25 ? 0 : unit(rng));
      }
      s.weights[rng() % n] = 0.5;  // some weight
      normalise(s);
      expect_both_agree(s, 0.025, 0.975);
      expect_both_agree(s, 0.3, 0.5);
    }
  }
}

TEST(ParticleQuantile, WeightlessValuesOutsideTheHullAreIgnored) {
  // Particles that left the heading bound keep their values but weigh 0.
  std::mt19937_64 rng(6);
  std::normal_distribution<double> normal(5, 0.1);
  weighted_set s;
  for (int i = 0; i < 10000; ++i) {
    const bool out = i % 3 == 0;
    s.values.push_back(out ? (i % 2 ? 1e6 : -1e6) * (1 + i) : normal(rng));
    s.weights.push_back(out ? 0 : 1 + i % 7);
  }
  normalise(s);
  expect_both_agree(s, 0.025, 0.975);
}

TEST(ParticleQuantile, WeightTheSampleMissesIsStillFound) {
  // The selector brackets the quantiles from every ninth value of 10 000;
  // here all of the weight lies on the others.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  weighted_set s;
  for (int i = 0; i < 10000; ++i) {
    s.values.push_back(unit(rng));
    s.weights.push_back(i % 9 == 0 ? 0 : unit(rng));
  }
  normalise(s);
  expect_both_agree(s, 0.025, 0.975);
  // And weight the sample sees in one place, the rest elsewhere.
  for (int i = 0; i < 10000; ++i) s.weights[i] = i % 9 == 0 ? 1 : (i < 5000 ? 0 : 20);
  normalise(s);
  expect_both_agree(s, 0.025, 0.975);
}

TEST(ParticleQuantile, OneWeightedValueIsEveryQuantile) {
  weighted_set s{std::vector<double>(3000, 2.5), std::vector<double>(3000, 1.0 / 3000)};
  s.values[10] = 7;
  s.weights[10] = 0;
  quantile_selector selector(s.values.size());
  EXPECT_EQ(selector.select(s.values, s.weights, 2.5, 2.5, 0.025, 0.975), interval(2.5));
}

}  // namespace
}  // namespace psse
