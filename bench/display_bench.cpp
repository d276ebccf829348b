// Cost of the drawing primitives, on a picture and on a null pane (the
// headless run with drawing switched off).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "display/pane.h"
#include "display/pane_layout.h"
#include "display/repere.h"
#include "interval/box.h"
#include "interval/interval.h"

using namespace psse;

namespace {

constexpr int burst_size = 1000;

struct world_point {
  double x;
  double y;
};

// Fixed points of a 10 x 10 world, so that every run draws the same burst.
std::vector<world_point> burst_points() {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> coordinate(0, 10);
  std::vector<world_point> points(burst_size);
  for (world_point& p : points) p = {coordinate(rng), coordinate(rng)};
  return points;
}

box box_at(const world_point& p) {
  box B(2);
  B[1] = interval(p.x, p.x + 0.7);
  B[2] = interval(p.y, p.y + 0.4);
  return B;
}

// Segments, discs, filled and outlined boxes in turn, as a run draws them.
void draw_burst(repere& frame, const std::vector<world_point>& points) {
  for (int i = 0; i < burst_size; ++i) {
    const world_point& p = points[i];
    const world_point& q = points[(i + 1) % burst_size];
    switch (i % 4) {
      case 0:
        frame.segment(p.x, p.y, q.x, q.y, clBlue, psSolid, 1);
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

void run_burst(benchmark::State& state, pane& picture) {
  repere frame;
  frame.setup(picture, 0, 10, 0, 10);
  const std::vector<world_point> points = burst_points();
  for (auto _ : state) {
    draw_burst(frame, points);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * burst_size);
}

void BM_draw_burst_on_picture(benchmark::State& state) {
  const pane_entry& entry = pane_layout[set_inversion_pane];  // 329 x 313
  pane picture(entry.width, entry.height);
  run_burst(state, picture);
}
BENCHMARK(BM_draw_burst_on_picture)->Unit(benchmark::kMicrosecond);

void BM_draw_burst_on_null_pane(benchmark::State& state) {
  pane null;
  run_burst(state, null);
}
BENCHMARK(BM_draw_burst_on_null_pane)->Unit(benchmark::kMicrosecond);

}  // namespace
