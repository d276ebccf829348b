// The bytes of short runs, pinned: the trace, "info.txt" and the eleven
// pictures. Work on speed must leave every one of them as it is. The
// digests were taken once, before any such work, from the build of that
// day; a change that is meant to move a number updates them with a reason.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/run/experiment.h"
#include "app/run/scenario_folder.h"
#include "app/run/trace_csv.h"

namespace psse {
namespace {

using psse::test_support::read_file;
using psse::test_support::scenario_folder;

std::string sha256(const std::string& bytes) {
  return QCryptographicHash::hash(
             QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
             QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

// One digest of every picture, each file's name before its bytes.
std::string pictures_digest(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".bmp" || ext == ".png") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& name : names) {
    all += name;
    all += '\0';
    all += read_file(folder / name);
  }
  return std::to_string(names.size()) + ":" + sha256(all);
}

struct golden_case {
  const char* name;
  std::vector<setting_override> overrides;
  double p_inlier;
  int max_steps;
  const char* trace;
  const char* info;
  const char* pictures;
};

struct run_digests {
  std::string trace, info, pictures;
};

run_digests run_and_digest(const golden_case& c, int threads) {
  scenario_folder folder;
  folder.copy_bundled();
  run_context ctx;
  experiment ex(ctx, {folder.path(), folder.path()});
  ex.open();
  start_options options;
  options.png = true;
  options.p_inlier = c.p_inlier;
  options.overrides = c.overrides;
  options.run.max_steps = c.max_steps;
  options.threads = threads;
  std::ostringstream trace;
  write_trace_header(trace);
  options.run.on_step = [&](const step_record& r) { write_trace_row(trace, 1, r); };
  const start_result result = ex.start(options);
  EXPECT_TRUE(result.write_errors.empty());
  EXPECT_EQ(result.run.reason, run_end::step_limit) << c.name;
  return {sha256(trace.str()), sha256(read_file(folder.path() / "info.txt")),
          pictures_digest(folder.path())};
}

// The lanes that PSSE_SIMD names, when this processor lacks them: a run
// that cannot use them has nothing to show.
bool lanes_missing() {
  const char* simd = std::getenv("PSSE_SIMD");
  if (!simd) return false;
  const std::string lanes = simd;
  if (lanes == "sse2") return !__builtin_cpu_supports("sse2");
  if (lanes == "avx2") return !__builtin_cpu_supports("avx2");
  if (lanes == "avx512") return !__builtin_cpu_supports("avx512f");
  return false;
}

// The tests are run once under each PSSE_SIMD too (see CMakeLists.txt).
class GoldenOutputs : public testing::Test {
 protected:
  void SetUp() override {
    if (lanes_missing())
      GTEST_SKIP() << "this processor lacks PSSE_SIMD=" << std::getenv("PSSE_SIMD");
  }
};

// The bundled scenario as shipped, and a short window that tolerates
// fewer wrong readings with more genuine ones.
const golden_case golden_cases[] = {
    {"bundled",
     {},
     0.5,
     200,
     "56041407ccce2728b7855528b379a38341aa44c99f394534660b32d3c5586fc9",
     "4e8de923eeca9689a6e47449c036aef2af668b5247f0d4f71bcb389199cb5676",
     "22:d2fa44a0de6acb5846688550ad425693e2efc345318af9f17bbb97a655fc40bd"},
    {"short window",
     {{"m", 20}, {"q", 12}},
     0.6,
     200,
     "060d3af99fc077833d4ddfa3e69bd24beb0a8e3d09a6d3579dc27b5bd396b016",
     "4e8de923eeca9689a6e47449c036aef2af668b5247f0d4f71bcb389199cb5676",
     "22:aa53362d3d18e0375caa9857ed45b0c2075a2a20d01db40310def307e362c306"},
};

TEST_F(GoldenOutputs, ShortRunsKeepTheirBytes) {
  for (const golden_case& c : golden_cases) {
    const run_digests d = run_and_digest(c, 1);
    EXPECT_EQ(d.trace, c.trace) << c.name;
    EXPECT_EQ(d.info, c.info) << c.name;
    EXPECT_EQ(d.pictures, c.pictures) << c.name;
  }
}

// The estimator's threads share out its work, never change it: 2, 7 and 8
// threads, 7 dividing neither window (20 and 50 measurements) nor a
// level's share of them evenly, 8 taking a level's chains several at a time.
TEST_F(GoldenOutputs, ThreadsKeepTheBytesOfOneThread) {
  for (const golden_case& c : golden_cases) {
    for (const int threads : {2, 7, 8}) {
      const run_digests d = run_and_digest(c, threads);
      EXPECT_EQ(d.trace, c.trace) << c.name << ", " << threads << " threads";
      EXPECT_EQ(d.info, c.info) << c.name << ", " << threads << " threads";
      EXPECT_EQ(d.pictures, c.pictures) << c.name << ", " << threads << " threads";
    }
  }
}

// The longest window the benchmarks time, whose measurement chain runs over
// 200 readings: the most work for vector lanes and threads to share out, on
// 399 tracking steps. Its digests were made by the build before any of that
// work, and must come out on every thread count: 7 does not divide the
// window's 200 measurements, 8 does.
const golden_case long_window = {
    "long window",
    {{"m", 200}, {"q", 140}},
    0.5,
    600,
    "475dcced31bda2a01748641d9e42223c75dd49009275651f40bf34f40b1c5326",
    "708c03917c124016bdd8434ac6e29967abfb19b176b468ba5eeb8166e22e264d",
    "22:ec3eabc21296cfdf34fba84723e9d319401bdf1f703b77d3aeb4181498a1aeb5"};

class GoldenLongWindow : public testing::WithParamInterface<int>, public GoldenOutputs {};

TEST_P(GoldenLongWindow, KeepsTheBytesOfTheFirstBuild) {
  const int threads = GetParam();
  const run_digests d = run_and_digest(long_window, threads);
  EXPECT_EQ(d.trace, long_window.trace) << threads << " threads";
  EXPECT_EQ(d.info, long_window.info) << threads << " threads";
  EXPECT_EQ(d.pictures, long_window.pictures) << threads << " threads";
}

INSTANTIATE_TEST_SUITE_P(GoldenOutputs, GoldenLongWindow, testing::Values(1, 2, 7, 8),
                         [](const testing::TestParamInfo<int>& p) {
                           return "threads_" + std::to_string(p.param);
                         });

}  // namespace
}  // namespace psse
