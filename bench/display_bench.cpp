// Cost of the drawing primitives: drawn on a picture that is looked at after
// each burst, kept on a picture cleared before each burst (so that all but
// the last burst stay hidden), and on a null pane (the headless run with
// drawing switched off). The allocation counters are taken once the picture
// has been drawn on a first time.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/allocation_counter.h"
#include "display/pane.h"
#include "display/pane_layout.h"
#include "display/repere.h"
#include "interval/box.h"
#include "interval/interval.h"

using namespace psse;

namespace {

constexpr int most_primitives = 1000;

struct world_point {
  double x;
  double y;
};

// Fixed points of a 10 x 10 world, so that every run draws the same burst.
std::vector<world_point> burst_points() {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> coordinate(0, 10);
  std::vector<world_point> points(most_primitives);
  for (world_point& p : points) p = {coordinate(rng), coordinate(rng)};
  return points;
}

box box_at(const world_point& p) {
  box B(2);
  B[1] = interval(p.x, p.x + 0.7);
  B[2] = interval(p.y, p.y + 0.4);
  return B;
}

// Segments one to three pixels wide (the beams and hull bars), discs,
// filled and outlined boxes in turn, as a run draws them.
void draw_burst(repere& frame, const std::vector<world_point>& points, int primitives) {
  for (int i = 0; i < primitives; ++i) {
    const world_point& p = points[i];
    const world_point& q = points[(i + 1) % most_primitives];
    switch (i % 4) {
      case 0:
        frame.segment(p.x, p.y, q.x, q.y, clBlue, psSolid, 1 + i / 4 % 3);
        break;
      case 1:
        frame.disc(p.x, p.y, clBlack, 1.0);
        break;
      case 2:
        frame.fill_rect(box_at(p), clGray, clBlack, bsSolid);
        break;
      default:
        frame.outline_rect(box_at(p), clRed, psSolid, 1);
        break;
    }
  }
}

// The picture's pixels, as a window showing it or a file saving it reads them.
void look_at(const pane& picture) { benchmark::DoNotOptimize(picture.image().constBits()); }

struct bench_picture {
  pane picture;
  repere frame;
  std::vector<world_point> points = burst_points();

  bench_picture() {
    const pane_entry& entry = pane_layout[set_inversion_pane];  // 329 x 313
    picture = pane(entry.width, entry.height);
    frame.setup(picture, 0, 10, 0, 10);
    draw_burst(frame, points, most_primitives);
    look_at(picture);
  }
};

double allocations_since(std::size_t before) {
  return static_cast<double>(psse::bench::allocations_so_far() - before);
}

void BM_draw_burst_and_look(benchmark::State& state) {
  bench_picture b;
  const int primitives = static_cast<int>(state.range(0));
  const std::size_t before = psse::bench::allocations_so_far();
  for (auto _ : state) {
    draw_burst(b.frame, b.points, primitives);
    look_at(b.picture);
  }
  // The same for every burst size: none is made per primitive.
  state.counters["allocs_per_look"] =
      benchmark::Counter(allocations_since(before), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * primitives);
}
BENCHMARK(BM_draw_burst_and_look)->Arg(250)->Arg(most_primitives)->Unit(benchmark::kMicrosecond);

void BM_burst_hidden_by_next_clear(benchmark::State& state) {
  bench_picture b;
  const std::size_t before = psse::bench::allocations_so_far();
  for (auto _ : state) {
    b.frame.clear();
    draw_burst(b.frame, b.points, most_primitives);
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_primitive"] = benchmark::Counter(
      allocations_since(before) / most_primitives, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * most_primitives);
  look_at(b.picture);
}
BENCHMARK(BM_burst_hidden_by_next_clear)->Unit(benchmark::kMicrosecond);

void BM_draw_burst_on_null_pane(benchmark::State& state) {
  pane null;
  repere frame;
  frame.setup(null, 0, 10, 0, 10);
  const std::vector<world_point> points = burst_points();
  for (auto _ : state) {
    draw_burst(frame, points, most_primitives);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * most_primitives);
}
BENCHMARK(BM_draw_burst_on_null_pane)->Unit(benchmark::kMicrosecond);

}  // namespace
