// The sine of an interval with the libm sines of its bounds remembered: the
// estimator's chains of predictions meet the same bound values again and
// again, and each libm sine costs more than the rest of a prediction.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "interval/interval.h"

namespace psse {

// The last few arguments of one bound and their sines, matched by their
// bits (so 0 and -0, whose sines differ, are two arguments).
struct sine_cache {
  static constexpr int size = 4;  // a power of two
  static_assert((size & (size - 1)) == 0);
  // Filled with sin 0 = 0, which is exact.
  std::array<std::uint64_t, size> keys{};
  std::array<double, size> values{};
  int next = 0;  // the entry replaced on a miss, in turn
};

// The keys are compared all at once, one branch for hit or miss: which
// entry holds a key is as good as random. A key is stored only when missing,
// so the first match is the only one (but for the zeros it starts with,
// whose values are all sin 0).
inline double cached_sin(sine_cache& cache, double a) {
  const std::uint64_t key = std::bit_cast<std::uint64_t>(a);
  unsigned hits = 0;
  for (int e = 0; e < sine_cache::size; ++e) {
    hits |= static_cast<unsigned>(cache.keys[e] == key) << e;
  }
  if (hits != 0) return cache.values[std::countr_zero(hits)];
  const double s = std::sin(a);
  cache.keys[cache.next] = key;
  cache.values[cache.next] = s;
  cache.next = (cache.next + 1) & (sine_cache::size - 1);
  return s;
}

// sin(X) and cos(X) exactly as interval.h computes them, each bound's sine
// taken from its cache.
struct interval_sine_cache {
  sine_cache lower;
  sine_cache upper;
};

inline interval sin(const interval& X, interval_sine_cache& cache) {
  return sin_with(
      X, [&](double a) { return cached_sin(cache.lower, a); },
      [&](double a) { return cached_sin(cache.upper, a); });
}

inline interval cos(const interval& X, interval_sine_cache& cache) {
  if (X.empty) return interval();
  return sin(X + interval(half_pi), cache);
}

}  // namespace psse
