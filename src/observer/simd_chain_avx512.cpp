#include "observer/simd_chain.h"

#if defined(__x86_64__)
#include "interval/simd_avx512.h"
#include "observer/simd_chain_kernel.h"
#endif

namespace psse {

#if defined(__x86_64__)
void carry_lanes_avx512(const lane_window& w, lane_chain* chains, int count) {
  carry_lanes<avx512_lanes>(w, chains, count);
}
#else
// Never chosen elsewhere: simd_dispatch.cpp offers the path on x86-64 only.
void carry_lanes_avx512(const lane_window&, lane_chain*, int) {}
#endif

}  // namespace psse
