// The reference pseudo-random generator: a 32-bit linear congruential
// stream of integers 0 to 32767. One stream per run context, never reseeded,
// so that a run's noise and outliers are reproduced number for number.
#pragma once

#include <cstdint>

namespace psse {

struct random_generator {
  static constexpr int max = 32767;
  std::uint32_t state = 1;

  int draw() {
    state = state * 22695477u + 1u;  // modulo 2^32
    return static_cast<int>((state >> 16) & 0x7FFFu);
  }
};

}  // namespace psse
