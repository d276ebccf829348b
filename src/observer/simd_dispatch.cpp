/*
 * Filters the known paths down to those the processor can run, then picks one by environment
 * variable or by default. The process-wide choice is made on first use and kept, with scalar as
 * the fallback when the request fails.
 */
#include "observer/simd_dispatch.h"

#include <cstdlib>

#include "config/failure.h"

namespace psse {

namespace {

bool runs_here(chain_path path) {
#if defined(__x86_64__)
  switch (path) {
    // SSE2 belongs to the x86-64 baseline, so neither case needs a processor query.
    case chain_path::scalar:
    case chain_path::sse2:
      return true;
    case chain_path::avx2:
      return __builtin_cpu_supports("avx2");
    case chain_path::avx512:
      return __builtin_cpu_supports("avx512f");
  }
  return false;
#else
  return path == chain_path::scalar;
#endif
}

// Order matters: chain_paths_here keeps it, and default_chain_path takes the last entry as the
// widest.
constexpr chain_path every_path[] = {chain_path::scalar, chain_path::sse2, chain_path::avx2,
                                     chain_path::avx512};

}  // namespace

int chain_lane_width(chain_path path) {
  switch (path) {
    case chain_path::sse2:
      return 2;
    case chain_path::avx2:
      return 4;
    case chain_path::avx512:
      return 8;
    case chain_path::scalar:
      break;
  }
  return 1;
}

const char* chain_path_name(chain_path path) {
  switch (path) {
    case chain_path::scalar:
      return "scalar";
    case chain_path::sse2:
      return "sse2";
    case chain_path::avx2:
      return "avx2";
    case chain_path::avx512:
      return "avx512";
  }
  return "scalar";
}

std::vector<chain_path> chain_paths_here() {
  std::vector<chain_path> here;
  for (const chain_path p : every_path) {
    if (runs_here(p)) here.push_back(p);
  }
  return here;
}

// SSE2's two lanes cost more in gathering the chains and their sines than
// they save (at m = 50 a step took 1.4 times the scalar one's), so it is
// taken only when asked for.
chain_path default_chain_path(const std::vector<chain_path>& here) {
  // With {scalar, sse2} the last is sse2 and the result scalar; with {scalar, sse2, avx2} it is
  // avx2.
  const chain_path widest = here.empty() ? chain_path::scalar : here.back();
  return widest == chain_path::sse2 ? chain_path::scalar : widest;
}

chain_path requested_chain_path() {
  const std::vector<chain_path> here = chain_paths_here();
  const char* asked = std::getenv("PSSE_SIMD");
  if (asked == nullptr || *asked == '\0') return default_chain_path(here);
  const std::string name(asked);
  // Only runnable paths are searched, so "avx512" on a processor without it fails just as a
  // misspelt name does.
  for (const chain_path p : here) {
    if (name == chain_path_name(p)) return p;
  }
  std::string paths;
  for (const chain_path p : here)
    paths += std::string(paths.empty() ? "" : ", ") + chain_path_name(p);
  throw failure(
      failure_kind::bad_input,
      "PSSE_SIMD=" + name + ": not a path of this processor; the paths here are " + paths);
}

chain_path chain_path_in_use() {
  // A function-local static is initialised once even when threads race here, so later changes to
  // the variable have no effect. The failure is caught inside because an escaping exception would
  // leave it uninitialised and every later call would try again.
  static const chain_path path = [] {
    try {
      return requested_chain_path();
    } catch (const failure&) {
      return chain_path::scalar;
    }
  }();
  return path;
}

}  // namespace psse
