// The estimator's units of work: one range contraction, one contraction of
// a state box by the whole window, and one paving.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "bench/allocation_counter.h"
#include "estimation/basin_map.h"
#include "estimation/geometric_contractors.h"
#include "estimation/range_geometry.h"
#include "observer/relaxed_set_inversion.h"
#include "vehicle/run_state.h"

using namespace psse;

namespace {

// A decagon of walls listed counter-clockwise around (0, 0), and two pillars.
basin_map ten_wall_basin() {
  basin_map map;
  const int n = 10;
  for (int i = 0; i < n; ++i) {
    // Wall i joins the corners at 36i and 36(i + 1) degrees on a circle of radius 20; the last one
    // ends back at the first corner, which closes the ring.
    const double a = two_pi * i / n, b = two_pi * (i + 1) / n;
    map.add_wall(20 * std::cos(a), 20 * std::sin(a), 20 * std::cos(b), 20 * std::sin(b));
  }
  map.add_circle(6, 4, 2);
  map.add_circle(-5, -7, 1.5);
  return map;
}

// A vehicle standing at (1, 2) heading 0.7 whose sonar swept m directions,
// a quarter of the readings wrong.
observer swept_window(int m) {
  observer o;
  o.m = m;
  o.q = m / 4;
  o.p2 = 1;
  o.p3 = 2;
  o.p4 = 1;
  o.map = ten_wall_basin();
  for (int i = 0; i < m; ++i) {
    const double beam = 0.7 + 0.3 * i;
    // The ray is cast along the absolute direction, heading 0.7 plus 0.3 i, while window_alpha
    // keeps only the part relative to the heading. Readings 1, 5, 9 and so on then get a made-up
    // range instead, 1.37 for i = 1 and 2.85 for i = 5, and are flagged 0.
    double d = ray_range_to_map(1, 2, beam, o.map);
    if (i % 4 == 1) d = 1 + 0.37 * i;
    o.window_u1.push_back(0);
    o.window_u2.push_back(0);
    o.window_alpha.push_back(0.3 * i);
    o.window_range.push_back(d * interval(0.999, 1.001));
    o.window_flag.push_back(i % 4 == 1 ? 0 : 1);
  }
  return o;
}

// Centred on the pose that swept_window casts its rays from: 4 either side of x = 1 and y = 2, and
// 0.001 either side of heading 0.7, so the pose behind the true readings lies inside.
box wide_state() {
  box B(4);
  B[1] = interval(-3, 5);
  B[2] = interval(-2, 6);
  B[3] = interval(0.699, 0.701);
  B[4] = interval(0, 0.5);
  return B;
}

void BM_contract_range(benchmark::State& state) {
  const basin_map map = ten_wall_basin();
  const std::size_t before = psse::bench::allocations_so_far();
  for (auto _ : state) {
    // Built anew in each iteration: intervals carried over from one call would give the next a
    // narrower start.
    interval D(11.9, 12.1), X(-1, 1), Y(-1, 1), Theta(0.3, 0.5);
    contract_range(D, X, Y, Theta, map);
    benchmark::DoNotOptimize(D);
    benchmark::DoNotOptimize(X);
    benchmark::DoNotOptimize(Y);
    benchmark::DoNotOptimize(Theta);
  }
  state.counters["allocs_per_call"] =
      benchmark::Counter(static_cast<double>(psse::bench::allocations_so_far() - before),
                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_contract_range);

// Arguments: the window length m, then the threads the measurements share.
void BM_contract_window(benchmark::State& state) {
  const run_state run;
  const observer o = swept_window(static_cast<int>(state.range(0)));
  window_model model;
  load_window(run.dt, o, model);
  const int threads = static_cast<int>(state.range(1));
  std::vector<window_workspace> storage(static_cast<std::size_t>(threads));
  std::optional<thread_team> team;
  // A single thread passes a null team rather than a team of one.
  if (threads > 1) team.emplace(threads);
  thread_team* shared = team ? &*team : nullptr;
  box warm = wide_state();
  contract_window(model, warm, storage, shared);  // the workspaces grow once
  const std::size_t before = psse::bench::allocations_so_far();
  for (auto _ : state) {
    box B = wide_state();
    contract_window(model, B, storage, shared);
    benchmark::DoNotOptimize(B);
  }
  // The allocation count is per thread, so what the team's other threads allocate is left out.
  state.counters["allocs_per_call"] =
      benchmark::Counter(static_cast<double>(psse::bench::allocations_so_far() - before),
                         benchmark::Counter::kAvgIterations);
}
// Nine cases: three window lengths on one thread, then m = 20 and 50 on 2, 4 and 8. Real time is
// used because the main thread's processor time would miss the work of the others.
BENCHMARK(BM_contract_window)
    ->ArgNames({"m", "threads"})
    ->ArgsProduct({{10, 20, 50}, {1}})
    ->ArgsProduct({{20, 50}, {2, 4, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_relaxed_paving_budget_20(benchmark::State& state) {
  run_state run;
  const observer o = swept_window(20);
  paving_report report;
  for (auto _ : state) {
    box result = relaxed_paving(run, o, wide_state(), 20, &report);
    benchmark::DoNotOptimize(result);
  }
  // A plain value, not an average: what the report holds after the last iteration.
  state.counters["boxes"] = report.boxes_taken;
}
BENCHMARK(BM_relaxed_paving_budget_20)->Unit(benchmark::kMillisecond);

}  // namespace
