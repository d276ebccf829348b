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
struct sine_memo {
  static constexpr int size = 4;
  // Filled with sin 0 = 0, which is exact.
  std::array<std::uint64_t, size> keys{};
  std::array<double, size> values{};
  int next = 0;  // the entry replaced on a miss, in turn
};

inline double remembered_sin(sine_memo& memo, double a) {
  const std::uint64_t key = std::bit_cast<std::uint64_t>(a);
  for (int e = 0; e < sine_memo::size; ++e) {
    if (memo.keys[e] == key) return memo.values[e];
  }
  const double s = std::sin(a);
  memo.keys[memo.next] = key;
  memo.values[memo.next] = s;
  memo.next = (memo.next + 1) % sine_memo::size;
  return s;
}

// sin(X) and cos(X) exactly as interval.h computes them, each bound's sine
// taken from its memo.
struct interval_sine_memo {
  sine_memo lower;
  sine_memo upper;
};

inline interval sin(const interval& X, interval_sine_memo& memo) {
  return sin_with(
      X, [&](double a) { return remembered_sin(memo.lower, a); },
      [&](double a) { return remembered_sin(memo.upper, a); });
}

inline interval cos(const interval& X, interval_sine_memo& memo) {
  if (X.empty) return interval();
  return sin(X + interval(half_pi), memo);
}

}  // namespace psse
