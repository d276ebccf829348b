// Which code carries the window's chains: the scalar steps, or a lane kernel
// of simd_chain.h. Every path gives the same bits; the widest the processor
// has is taken (but SSE2, which is slower than the scalar steps) unless the
// environment variable PSSE_SIMD names another.
#pragma once

#include <string>
#include <vector>

namespace psse {

enum class chain_path { scalar, sse2, avx2, avx512 };

// "scalar", "sse2", "avx2", "avx512": PSSE_SIMD's values.
const char* chain_path_name(chain_path path);

// The chains a path carries at once: 1 for scalar.
int chain_lane_width(chain_path path);

// The paths this build and this processor can take, scalar first, widest
// last.
std::vector<chain_path> chain_paths_here();

// The path taken when PSSE_SIMD is unset, of the paths `here` (scalar
// first, widest last): the widest, but scalar rather than SSE2.
chain_path default_chain_path(const std::vector<chain_path>& here);

// What PSSE_SIMD asks for, or the widest path here (scalar rather than
// SSE2) when it is unset or empty. Throws failure(bad_input) naming the paths here when it names a
// path this processor lacks, or none at all.
chain_path requested_chain_path();

// requested_chain_path(), read once for the whole process. Runs check the
// variable where they start; should it name no path here after all, the
// chains take the scalar path.
chain_path chain_path_in_use();

}  // namespace psse
