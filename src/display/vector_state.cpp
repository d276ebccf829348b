/*
 * Clears the upper register halves on x86 processors that report AVX, and does nothing elsewhere.
 */
#include "display/vector_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace psse {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// The attribute confines AVX code to this function; without AVX the instruction would fault.
__attribute__((target("avx"))) void zero_upper_halves() { _mm256_zeroupper(); }

bool processor_has_avx() {
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}

}  // namespace

void leave_vector_registers_clean() {
  if (processor_has_avx()) zero_upper_halves();
}

#else

void leave_vector_registers_clean() {}

#endif

}  // namespace psse
