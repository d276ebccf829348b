// Counts heap allocations made by the benchmarks' own thread, so that a
// benchmark can report how many one call of the estimator's operations makes.
#pragma once

#include <cstddef>

namespace psse::bench {

std::size_t allocations_so_far();

}  // namespace psse::bench
