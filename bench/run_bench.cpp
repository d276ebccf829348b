// A whole experiment of the bundled scenario, headless, with and without
// drawing, on 1 to 8 threads: the figures a user waits for. Only the steps
// are timed: reading the configuration and saving the pictures are not part
// of a step, and nothing is saved.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>

#include "app/run/experiment.h"
#include "bench/allocation_counter.h"

using namespace psse;

namespace {

using bench_clock = std::chrono::steady_clock;

// What the hooks of one run saw: the steps' wall time, and the allocations
// of the tracking phase, when the windows are full.
struct run_watch {
  bench_clock::time_point first_step{}, last_step{};
  bool started = false;
  std::size_t allocations_at_tracking = 0, allocations_at_end = 0, previous = 0;
  int tracking_steps = 0, allocating_steps = 0;
  std::size_t most_in_a_step = 0;

  void before_step() {
    if (started) return;
    started = true;
    first_step = bench_clock::now();
  }
  void after_step(const step_record& r) {
    const std::size_t now = bench::allocations_so_far();
    if (r.tracking) {
      if (tracking_steps == 0) {
        allocations_at_tracking = now;
      } else {
        most_in_a_step = std::max(most_in_a_step, now - previous);
        allocating_steps += now > previous;
      }
      ++tracking_steps;
    }
    previous = allocations_at_end = now;
    last_step = bench_clock::now();
  }
  double seconds() const { return std::chrono::duration<double>(last_step - first_step).count(); }
  // Per tracking step after the first, which fills the last workspaces.
  double allocations_per_step() const {
    if (tracking_steps < 2) return 0;
    return static_cast<double>(allocations_at_end - allocations_at_tracking) / (tracking_steps - 1);
  }
};

void BM_bundled_run(benchmark::State& state) {
  const bool drawing = state.range(0) != 0;
  const int threads = static_cast<int>(state.range(1));
  const std::filesystem::path folder =
      std::filesystem::path(PSSE_SOURCE_DIR) / "examples" / "basin";
  int steps = 0;
  double simulated = 0, allocations = 0, most = 0, allocating = 0;
  for (auto _ : state) {
    run_context ctx(drawing);
    experiment ex(ctx, {folder, folder, false});
    ex.open();
    run_watch watch;
    start_options options;
    options.threads = threads;
    options.run.cancelled = [&] {
      watch.before_step();
      return false;
    };
    options.run.on_step = [&](const step_record& r) { watch.after_step(r); };
    const start_result result = ex.start(options);
    state.SetIterationTime(watch.seconds());
    steps = result.run.k;
    simulated = ctx.state.t;
    allocations = watch.allocations_per_step();
    most = static_cast<double>(watch.most_in_a_step);
    allocating = watch.allocating_steps;
  }
  state.counters["steps"] = steps;
  state.counters["time_per_step"] = benchmark::Counter(
      steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["realtime_factor"] =
      benchmark::Counter(simulated, benchmark::Counter::kIsIterationInvariantRate);
  // Counted on the run's own thread: with threads > 1 the workers' are not.
  // The paving's storage grows on the few steps that need more boxes than
  // any before them: the steps that allocated at all, and the most in one.
  state.counters["allocations_per_step"] = allocations;
  state.counters["most_in_a_step"] = most;
  state.counters["allocating_steps"] = allocating;
}

BENCHMARK(BM_bundled_run)
    ->ArgNames({"drawing", "threads"})
    ->ArgsProduct({{0, 1}, {1, 2, 4, 8}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
