// The bundled run over the window's size m, with q = 0.7 m tolerated wrong
// readings, headless, on one thread (and on several, for the thread curve):
// how the estimator's cost grows with the window. Only the steps are timed (through the run's
// hooks), split into the start-up steps, which fill the window and localise from the whole basin,
// and the tracking steps after them.
//
// The vector lanes are chosen by the caller's environment, never here:
//   PSSE_SIMD=avx2 psse_bench --benchmark_filter=BM_window_run
// and each row's label names the lanes it ran with ("default" when
// PSSE_SIMD is not set).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/run/run.h"
#include "bench/instruction_counter.h"

using namespace psse;

namespace {

using bench_clock = std::chrono::steady_clock;

// A tracking step of m = 200 takes some 10 ms: this many keeps its run to a
// few seconds, with 399 tracking steps.
constexpr int window_run_steps = 600;

std::string simd_label() {
  const char* simd = std::getenv("PSSE_SIMD");
  return std::string("simd=") + (simd && *simd ? simd : "default");
}

// One phase's steps: their number, wall seconds and instructions.
struct phase_tally {
  int steps = 0;
  double seconds = 0;
  long long instructions = 0;
};

// Each step is timed from the hook asked before it to the hook told after
// it; the instructions between the same two points.
struct step_watch {
  explicit step_watch(bench::instruction_counter& c) : counter(c) {}

  bench::instruction_counter& counter;
  bench_clock::time_point began{};
  long long instructions_before = 0;
  phase_tally startup, tracking;

  void before_step() {
    instructions_before = counter.read();
    began = bench_clock::now();
  }
  void after_step(const step_record& r) {
    const double seconds = std::chrono::duration<double>(bench_clock::now() - began).count();
    const long long instructions = counter.read();
    phase_tally& phase = r.tracking ? tracking : startup;
    ++phase.steps;
    phase.seconds += seconds;
    if (instructions >= 0 && instructions_before >= 0)
      phase.instructions += instructions - instructions_before;
  }
};

run_request window_request(int m, int q, int threads) {
  run_request request;
  request.dir = std::filesystem::path(PSSE_SOURCE_DIR) / "examples" / "basin";
  request.save_results = false;
  request.draw = false;
  request.threads = threads;
  request.max_steps = window_run_steps;
  request.overrides = {{"m", static_cast<double>(m)}, {"q", static_cast<double>(q)}};
  return request;
}

// Per step of a phase, over every iteration; 0 for a phase with no steps.
double per_step(double total, int steps) { return steps > 0 ? total / steps : 0; }

void run_windowed(benchmark::State& state, int threads) {
  const run_request request =
      window_request(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), threads);
  bench::instruction_counter counter;
  phase_tally startup, tracking;
  double estimator_seconds = 0;
  run_end ended = run_end::step_limit;
  for (auto _ : state) {
    step_watch watch(counter);
    run_hooks hooks;
    hooks.cancelled = [&] {
      watch.before_step();
      return false;
    };
    hooks.step = [&](int, const step_record& r) { watch.after_step(r); };
    const run_report report = run(request, hooks);
    state.SetIterationTime(watch.startup.seconds + watch.tracking.seconds);
    startup.steps += watch.startup.steps;
    startup.seconds += watch.startup.seconds;
    startup.instructions += watch.startup.instructions;
    tracking.steps += watch.tracking.steps;
    tracking.seconds += watch.tracking.seconds;
    tracking.instructions += watch.tracking.instructions;
    estimator_seconds += report.starts.front().run.set_seconds;
    ended = report.starts.front().run.reason;
  }
  const int steps = startup.steps + tracking.steps;
  const double seconds = startup.seconds + tracking.seconds;
  const double iterations = static_cast<double>(state.iterations());
  state.counters["steps"] = steps / iterations;
  state.counters["tracking_steps"] = tracking.steps / iterations;
  state.counters["per_step"] = per_step(seconds, steps);
  state.counters["startup_per_step"] = per_step(startup.seconds, startup.steps);
  state.counters["tracking_per_step"] = per_step(tracking.seconds, tracking.steps);
  // Of a run's step time: the start-up's, and the set estimator's own.
  state.counters["startup_share"] = seconds > 0 ? startup.seconds / seconds : 0;
  state.counters["estimator_share"] = seconds > 0 ? estimator_seconds / seconds : 0;
  std::string label = simd_label();
  // A short window can lose the vehicle (an empty estimate) before the
  // step limit: fewer steps, each as dear.
  if (ended != run_end::step_limit) label += std::string(" ended=") + short_name(ended);
  // The run's own thread only: with threads > 1 the others' are not
  // counted, so a count means a whole step on one thread alone.
  if (counter.available()) {
    state.counters["instructions_per_step"] =
        per_step(static_cast<double>(startup.instructions + tracking.instructions), steps);
    state.counters["instructions_per_tracking_step"] =
        per_step(static_cast<double>(tracking.instructions), tracking.steps);
  } else {
    state.counters["instructions_per_step"] = -1;
    label += " instructions=unavailable (" + counter.why_unavailable() + ")";
  }
  state.SetLabel(label);
}

void BM_window_run(benchmark::State& state) { run_windowed(state, 1); }

// m = 25, 50, 100, 200 with q = 0.7 m rounded down, as the bundled 50 / 35.
BENCHMARK(BM_window_run)
    ->ArgNames({"m", "q"})
    ->Args({25, 17})
    ->Args({50, 35})
    ->Args({100, 70})
    ->Args({200, 140})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same runs on more threads: the curve the thread team is judged by.
void BM_window_run_threads(benchmark::State& state) {
  run_windowed(state, static_cast<int>(state.range(2)));
}

BENCHMARK(BM_window_run_threads)
    ->ArgNames({"m", "q", "threads"})
    ->ArgsProduct({{50}, {35}, {1, 2, 4, 8, 14}})
    ->ArgsProduct({{200}, {140}, {1, 2, 4, 8, 14}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
