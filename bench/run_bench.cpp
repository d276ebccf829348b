// A whole experiment of the bundled scenario, headless, with and without
// drawing: the figures a user waits for.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/experiment.h"

using namespace psse;

namespace {

void run_bundled(benchmark::State& state, bool drawing) {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / (drawing ? "psse_bench_drawn" : "psse_bench_plain");
  std::filesystem::create_directories(out);
  int steps = 0;
  double simulated = 0;
  for (auto _ : state) {
    run_context ctx(drawing);
    experiment ex(ctx, {std::filesystem::path(PSSE_SOURCE_DIR) / "examples" / "basin", out});
    ex.open();
    const start_result result = ex.start();
    steps = result.run.k;
    simulated = ctx.state.t;
  }
  state.counters["steps"] = steps;
  state.counters["time_per_step"] = benchmark::Counter(
      steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["realtime_factor"] =
      benchmark::Counter(simulated, benchmark::Counter::kIsIterationInvariantRate);
  std::filesystem::remove_all(out);
}

void BM_bundled_run_drawn(benchmark::State& state) { run_bundled(state, true); }
void BM_bundled_run_without_drawing(benchmark::State& state) { run_bundled(state, false); }

BENCHMARK(BM_bundled_run_drawn)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_bundled_run_without_drawing)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
