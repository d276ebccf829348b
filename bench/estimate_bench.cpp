// The two estimators over the same recorded readings: the bundled run's
// trace, read back as `psse estimate` reads it, on one thread. Each
// benchmark's time is the seconds spent in its estimator's steps alone (the
// reading of the file and the trace rows are not timed), so the ratio of the
// two is what a comparison campaign pays for the filter.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/run/run.h"
#include "app/run/run_estimate.h"

using namespace psse;

namespace {

const std::filesystem::path bundled_folder =
    std::filesystem::path(PSSE_SOURCE_DIR) / "examples" / "basin";

// The bundled run's trace, made once for every benchmark of this file.
const std::filesystem::path& bundled_trace() {
  static const std::filesystem::path trace = [] {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("psse_bench_trace_" + std::to_string(getpid()) + ".csv");
    run_request request;
    request.dir = bundled_folder;
    request.save_results = false;
    request.draw = false;
    request.trace = path;
    run(request);
    return path;
  }();
  return trace;
}

struct trace_remover {
  ~trace_remover() {
    std::error_code ignored;
    std::filesystem::remove(bundled_trace(), ignored);
  }
};

void BM_estimate_bundled_trace(benchmark::State& state) {
  static trace_remover remover;
  estimate_request request;
  request.run.dir = bundled_folder;
  request.run.save_results = false;
  request.run.draw = false;
  request.run.threads = 1;
  request.run.estimators = state.range(0) == 0 ? run_estimators::set : run_estimators::particles;
  if (state.range(1) > 0) request.run.particles.count = state.range(1);
  request.readings = bundled_trace();
  int steps = 0;
  for (auto _ : state) {
    const estimate_report report = estimate(request);
    const estimated_run& r = report.runs.front();
    steps = r.steps;
    state.SetIterationTime(request.run.estimators == run_estimators::set ? r.set_seconds
                                                                         : r.particle_seconds);
  }
  // Seconds a step.
  state.counters["per_step"] = benchmark::Counter(
      steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// {0, 0}: the set estimator; {1, N}: the particle filter with N particles.
BENCHMARK(BM_estimate_bundled_trace)
    ->Args({0, 0})
    ->Args({1, 1000})
    ->Args({1, 10000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
