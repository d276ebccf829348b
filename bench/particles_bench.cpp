// The particle filter over the bundled experiment's readings (made in
// memory, as its tests make them), at 1 000 and 10 000 particles: the time
// per particle and step, against about 60 ns that match the set estimator's
// time a step at 10 000; and the weighted quantiles a step computes, by
// selection and by sorting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <random>
#include <vector>

#include "bench/allocation_counter.h"
#include "particles/particle_filter.h"
#include "particles/weighted_quantile.h"
#include "tests/particles/basin_scenario.h"

using namespace psse;

namespace {

// The bundled run's length.
constexpr int run_steps = 1168;

void BM_particle_filter_run(benchmark::State& state) {
  const std::vector<test_support::scenario_step> readings =
      test_support::bundled_readings(run_steps);
  particle_settings settings;
  settings.count = state.range(0);
  const int threads = static_cast<int>(state.range(1));
  double allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    particle_filter filter(settings, test_support::bundled_model(), 7, threads);
    const std::size_t before = bench::allocations_so_far();
    state.ResumeTiming();
    for (const test_support::scenario_step& r : readings) {
      benchmark::DoNotOptimize(filter.step(r.d, r.alpha, r.H, r.u1, r.u2));
    }
    allocations = static_cast<double>(bench::allocations_so_far() - before);
  }
  const double particle_steps =
      static_cast<double>(run_steps) * static_cast<double>(state.range(0));
  state.counters["ns_per_particle_step"] =
      benchmark::Counter(particle_steps * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
  state.counters["ms_per_step"] =
      benchmark::Counter(run_steps * 1e-3, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
  state.counters["allocs_per_step"] = allocations / run_steps;
}
// Wall-clock time: the main thread's processor time leaves out the other
// threads' share of a run on several.
BENCHMARK(BM_particle_filter_run)
    ->ArgsProduct({{1000, 10000}, {1}})
    ->Args({10000, 4})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A cloud like the tracking phase's: clones of a few thousand values, some
// weights zero.
struct weighted_cloud {
  std::vector<double> values, weights;
  double lo = 0, hi = 0;
};

weighted_cloud make_cloud(std::size_t n) {
  std::mt19937_64 rng(3);
  std::normal_distribution<double> value(4, 0.02);
  std::uniform_real_distribution<double> weight(0, 1);
  weighted_cloud c;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = i % 3 == 0 || c.values.empty() ? value(rng) : c.values.back();
    c.values.push_back(v);
    c.weights.push_back(i % 7 == 0 ? 0 : weight(rng));
  }
  const double total = std::accumulate(c.weights.begin(), c.weights.end(), 0.0);
  for (double& w : c.weights) w /= total;
  c.lo = *std::min_element(c.values.begin(), c.values.end());
  c.hi = *std::max_element(c.values.begin(), c.values.end());
  return c;
}

void BM_central_interval_by_selection(benchmark::State& state) {
  const weighted_cloud c = make_cloud(static_cast<std::size_t>(state.range(0)));
  quantile_selector selector(c.values.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(selector.select(c.values, c.weights, c.lo, c.hi, 0.025, 0.975));
  }
}
BENCHMARK(BM_central_interval_by_selection)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_central_interval_by_sorting(benchmark::State& state) {
  const weighted_cloud c = make_cloud(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(weighted_quantile(c.values, c.weights, 0.025));
    benchmark::DoNotOptimize(weighted_quantile(c.values, c.weights, 0.975));
  }
}
BENCHMARK(BM_central_interval_by_sorting)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
