// The probability that the estimate has not been lost by step k, predicted
// from the outlier process alone: the relaxed intersection keeps the true
// state as long as no window of m consecutive readings holds more than q
// wrong ones, and each reading is wrong independently with probability p.
// Unlike the decay of bk, every step's window is a new chance to fail.
#pragma once

#include <cstdint>
#include <vector>

namespace psse {

struct survival_curve {
  std::vector<double> survival;        // index k = 0 … n
  std::vector<double> standard_error;  // 0 where the value is exact
};

// Windows up to this length are followed exactly, over all 2^m contents.
inline constexpr int exact_window_limit = 16;

// Exact, for m ≤ exact_window_limit.
survival_curve window_survival_exact(int m, int q, double p, int n);

// From `samples` simulated reading sequences, drawn from a 64-bit Mersenne
// twister seeded with `seed` (the same curve on every machine).
survival_curve window_survival_monte_carlo(int m, int q, double p, int n, int samples,
                                           std::uint64_t seed);

// Exact where tractable, else the Monte Carlo.
survival_curve window_survival(int m, int q, double p, int n, int samples, std::uint64_t seed);

}  // namespace psse
