#include "observer/loss_prediction.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <random>

namespace psse {

namespace {

// No window can overflow: without readings, or with q of m tolerating all.
bool never_lost(int m, int q) { return m <= 0 || q >= m; }

survival_curve certain(int n) {
  return {std::vector<double>(static_cast<std::size_t>(n) + 1, 1.0),
          std::vector<double>(static_cast<std::size_t>(n) + 1, 0.0)};
}

// A uniform double in [0, 1) from the generator's top 53 bits, the same on
// every standard library (unlike the distributions of <random>).
double uniform(std::mt19937_64& g) { return static_cast<double>(g() >> 11) * 0x1p-53; }

}  // namespace

survival_curve window_survival_exact(int m, int q, double p, int n) {
  if (never_lost(m, q)) return certain(n);
  // mass[w]: the probability of the last m readings being w (bit 0 the
  // newest; readings before the first count as genuine) with no window
  // overflowed so far.
  const std::size_t states = std::size_t{1} << m;
  const std::uint32_t full = static_cast<std::uint32_t>(states - 1);
  std::vector<double> mass(states, 0.0), next(states, 0.0);
  mass[0] = 1;
  survival_curve curve = certain(n);
  for (int k = 1; k <= n; ++k) {
    std::fill(next.begin(), next.end(), 0.0);
    for (std::uint32_t w = 0; w < states; ++w) {
      if (mass[w] == 0) continue;
      const std::uint32_t shifted = (w << 1) & full;
      next[shifted] += mass[w] * (1 - p);
      next[shifted | 1u] += mass[w] * p;
    }
    double alive = 0;
    for (std::uint32_t w = 0; w < states; ++w) {
      if (k >= m && std::popcount(w) > q) next[w] = 0;
      alive += next[w];
    }
    mass.swap(next);
    curve.survival[static_cast<std::size_t>(k)] = alive;
  }
  return curve;
}

survival_curve window_survival_monte_carlo(int m, int q, double p, int n, int samples,
                                           std::uint64_t seed) {
  if (never_lost(m, q) || samples <= 0) return certain(n);
  std::mt19937_64 g(seed);
  // lost_at[k]: the samples whose first overflowing window ends at step k.
  std::vector<int> lost_at(static_cast<std::size_t>(n) + 1, 0);
  std::vector<char> window(static_cast<std::size_t>(m), 0);
  for (int s = 0; s < samples; ++s) {
    std::fill(window.begin(), window.end(), 0);
    int wrong = 0;
    for (int k = 1; k <= n; ++k) {
      char& slot = window[static_cast<std::size_t>(k % m)];
      wrong -= slot;
      slot = uniform(g) < p ? 1 : 0;
      wrong += slot;
      if (k >= m && wrong > q) {
        ++lost_at[static_cast<std::size_t>(k)];
        break;
      }
    }
  }
  survival_curve curve = certain(n);
  int lost = 0;
  for (int k = 1; k <= n; ++k) {
    lost += lost_at[static_cast<std::size_t>(k)];
    const double S = 1 - static_cast<double>(lost) / samples;
    curve.survival[static_cast<std::size_t>(k)] = S;
    curve.standard_error[static_cast<std::size_t>(k)] = std::sqrt(S * (1 - S) / samples);
  }
  return curve;
}

survival_curve window_survival(int m, int q, double p, int n, int samples, std::uint64_t seed) {
  if (m <= exact_window_limit) return window_survival_exact(m, q, p, n);
  return window_survival_monte_carlo(m, q, p, n, samples, seed);
}

}  // namespace psse
