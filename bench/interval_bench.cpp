// Costs of the estimator's innermost operations.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/allocation_counter.h"
#include "interval/box.h"
#include "interval/interval.h"
#include "interval/relaxed_intersection.h"

using namespace psse;

namespace {

// A fixed pool of operands, so that the sign cases vary from call to call.
std::vector<interval> random_intervals(std::size_t n, double spread) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> centre(-spread, spread), half(0, spread / 4);
  std::vector<interval> out;
  for (std::size_t i = 0; i < n; ++i) {
    const double c = centre(rng), h = half(rng);
    out.emplace_back(c - h, c + h);
  }
  return out;
}

// Headings as the estimator meets them: anywhere on the circle, a few
// milliradians wide (narrow enough that no call takes the whole-turn
// shortcut).
std::vector<interval> narrow_headings(std::size_t n) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> centre(-pi, pi), half(0.0005, 0.005);
  std::vector<interval> out;
  for (std::size_t i = 0; i < n; ++i) {
    const double c = centre(rng), h = half(rng);
    out.emplace_back(c - h, c + h);
  }
  return out;
}

std::vector<double> lower_bounds(const std::vector<interval>& xs) {
  std::vector<double> out;
  for (const interval& x : xs) out.push_back(x.inf);
  return out;
}

void BM_interval_product(benchmark::State& state) {
  const std::vector<interval> xs = random_intervals(1024, 10);
  std::size_t i = 0;
  for (auto _ : state) {
    interval r = xs[i & 1023] * xs[(i + 511) & 1023];
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
BENCHMARK(BM_interval_product);

// The yardstick of the interval product: one product of two doubles.
void BM_double_product(benchmark::State& state) {
  const std::vector<double> xs = lower_bounds(random_intervals(1024, 10));
  std::size_t i = 0;
  for (auto _ : state) {
    double r = xs[i & 1023] * xs[(i + 511) & 1023];
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
BENCHMARK(BM_double_product);

void BM_interval_sin(benchmark::State& state) {
  const std::vector<interval> xs = narrow_headings(1024);
  std::size_t i = 0;
  for (auto _ : state) {
    interval r = sin(xs[i & 1023]);
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
BENCHMARK(BM_interval_sin);

// The yardstick of the interval sine, which calls it twice.
void BM_std_sin(benchmark::State& state) {
  const std::vector<double> xs = lower_bounds(narrow_headings(1024));
  std::size_t i = 0;
  for (auto _ : state) {
    double r = std::sin(xs[i & 1023]);
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
BENCHMARK(BM_std_sin);

void BM_box_relaxed_intersect_40(benchmark::State& state) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> jitter(-0.5, 0.5);
  box window(4);
  for (int k = 1; k <= 4; ++k) window[k] = interval(-10, 10);
  std::vector<box> members(40, box(4));
  for (box& m : members) {
    for (int k = 1; k <= 4; ++k) m[k] = interval(-2 + jitter(rng), 2 + jitter(rng));
  }
  const std::size_t before = psse::bench::allocations_so_far();
  for (auto _ : state) {
    box X = window;
    relaxed_intersect(X, 30, members);
    benchmark::DoNotOptimize(X);
  }
  state.counters["allocs_per_call"] =
      benchmark::Counter(static_cast<double>(psse::bench::allocations_so_far() - before),
                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_box_relaxed_intersect_40);

}  // namespace
