// One range contraction: the unit of work of every window contraction.
#include <benchmark/benchmark.h>

#include <cmath>

#include "estimation/basin_map.h"
#include "estimation/geometric_contractors.h"

using namespace psse;

namespace {

// A decagon of walls listed counter-clockwise around (0, 0), and two pillars.
basin_map ten_wall_basin() {
  basin_map map;
  const int n = 10;
  for (int i = 0; i < n; ++i) {
    const double a = two_pi * i / n, b = two_pi * (i + 1) / n;
    map.add_wall(20 * std::cos(a), 20 * std::sin(a), 20 * std::cos(b), 20 * std::sin(b));
  }
  map.add_circle(6, 4, 2);
  map.add_circle(-5, -7, 1.5);
  return map;
}

void BM_contract_range(benchmark::State& state) {
  const basin_map map = ten_wall_basin();
  for (auto _ : state) {
    interval D(11.9, 12.1), X(-1, 1), Y(-1, 1), Theta(0.3, 0.5);
    contract_range(D, X, Y, Theta, map);
    benchmark::DoNotOptimize(D);
    benchmark::DoNotOptimize(X);
    benchmark::DoNotOptimize(Y);
    benchmark::DoNotOptimize(Theta);
  }
}
BENCHMARK(BM_contract_range);

}  // namespace
