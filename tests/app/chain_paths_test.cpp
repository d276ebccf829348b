// Every path of the window's chains that this processor has, forced by
// PSSE_SIMD, gives the bundled run the scalar path's trace and info.txt
// byte for byte; a path it lacks, or no path at all, is refused.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/command_process.h"
#include "app/run/scenario_folder.h"
#include "observer/simd_dispatch.h"

namespace psse {
namespace {

using test_support::read_file;
using test_support::run_psse;
using test_support::scenario_folder;
using test_support::test_folder;

// Asks the same list that the refusal message is checked against, so a path counts as here only if
// the program's own detection offers it.
bool here(chain_path path) {
  const std::vector<chain_path> paths = chain_paths_here();
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

struct run_output {
  int exit_status;
  std::string err, trace, info;
};

// The bundled run's first few hundred steps under PSSE_SIMD=simd.
run_output bundled_run(const std::string& simd) {
  scenario_folder dir;
  dir.copy_bundled();
  test_folder out;
  // The child takes its environment from this process, so the variable must be set before the
  // spawn. It is cleared again once the child has ended, so a later test does not inherit a forced
  // path.
  setenv("PSSE_SIMD", simd.c_str(), 1);
  const test_support::process_result r =
      run_psse({"run", "--dir", dir.path().string(), "--out", out.path().string(), "--no-draw",
                "--max-steps", "300", "--trace", (out.path() / "trace.csv").string()},
               out.path() / "err.txt");
  unsetenv("PSSE_SIMD");
  return {r.exit_status, r.err, read_file(out.path() / "trace.csv"),
          read_file(out.path() / "info.txt")};
}

class ChainPaths : public ::testing::TestWithParam<chain_path> {};

TEST_P(ChainPaths, GiveTheScalarPathsBundledRun) {
  const char* name = chain_path_name(GetParam());
  // Forcing a path the processor lacks ends in exit status 2, so such a case is skipped before any
  // run is made.
  if (!here(GetParam())) GTEST_SKIP() << "this processor has no " << name << " path";
  const run_output scalar = bundled_run("scalar");
  const run_output lanes = bundled_run(name);
  ASSERT_EQ(scalar.exit_status, 0) << scalar.err;
  ASSERT_EQ(lanes.exit_status, 0) << lanes.err;
  // Two empty traces would compare equal, so the scalar one must hold something before the
  // comparison means anything.
  ASSERT_FALSE(scalar.trace.empty());
  // Compared with == inside EXPECT_TRUE, so that a mismatch prints one short line and not both
  // whole traces.
  EXPECT_TRUE(lanes.trace == scalar.trace) << name << ": the trace differs";
  EXPECT_TRUE(lanes.info == scalar.info) << name << ": info.txt differs";
}

INSTANTIATE_TEST_SUITE_P(, ChainPaths,
                         ::testing::Values(chain_path::sse2, chain_path::avx2, chain_path::avx512),
                         [](const auto& p) { return std::string(chain_path_name(p.param)); });

// Joined in the order of chain_paths_here(), since the test below looks for the list in the
// message as one unbroken piece of text.
std::string paths_here_text() {
  std::string text;
  for (const chain_path p : chain_paths_here()) {
    text += (text.empty() ? "" : ", ") + std::string(chain_path_name(p));
  }
  return text;
}

TEST(ChainPathRefused, ANameOfNoPathExitsTwoNamingThePathsHere) {
  // An unknown name, a known one in the wrong case and a known one with a trailing space: the name
  // must match exactly, with no folding or trimming.
  for (const char* wrong : {"avx9", "SSE2", "scalar "}) {
    const run_output r = bundled_run(wrong);
    EXPECT_EQ(r.exit_status, 2) << wrong;
    EXPECT_NE(r.err.find(std::string("PSSE_SIMD=") + wrong), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the paths here are " + paths_here_text()), std::string::npos) << r.err;
  }
}

TEST(ChainPathRefused, APathThisProcessorLacksExitsTwo) {
  for (const chain_path p : {chain_path::avx2, chain_path::avx512}) {
    if (here(p)) continue;
    const run_output r = bundled_run(chain_path_name(p));
    EXPECT_EQ(r.exit_status, 2) << chain_path_name(p);
    // One lacking path is enough, so the skip below is reached only when the processor has both
    // AVX2 and AVX-512.
    return;
  }
  GTEST_SKIP() << "this processor has every path";
}

}  // namespace
}  // namespace psse
