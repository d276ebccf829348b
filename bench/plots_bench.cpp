// Cost of the window's live plots for a run of the bundled scenario's size:
// a whole run flushed at once (the end of a run) on a plot widget shown or
// hidden, and a run flushed as it goes at the window's frame rate. A shown
// widget is painted after each flush, so the time is what the window spends
// before the plots are on screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/window/run_plots.h"

using namespace psse;

namespace {

constexpr int rows_in_a_run = 1200;
constexpr double step_time = 0.5;
constexpr int window_length = 50;  // m: the first steps have no paving
constexpr int tolerated = 35;      // q

// A run shaped like the bundled one: a vehicle circling (so its heading
// crosses +-pi), one reading in three wrong, no boxes while the window
// fills and during two lost stretches.
std::vector<trace_row> run_rows() {
  std::vector<trace_row> rows(rows_in_a_run);
  for (int k = 0; k < rows_in_a_run; ++k) {
    trace_row& r = rows[k];
    r.k = k;
    r.t = k * step_time;
    const double a = 0.01 * k;
    r.x = 20 * std::cos(a);
    r.y = 20 * std::sin(a);
    r.theta = std::remainder(a + std::numbers::pi / 2, 2 * std::numbers::pi);
    r.v = 1 + 0.1 * std::sin(0.05 * k);
    r.flag = k % 3 == 0 ? 0 : 1;
    r.d = r.flag ? 5 + std::sin(0.1 * k) : 2 + (k * 7 % 11);
    r.outliers = k % 40;
    r.bk = 0.5 + 0.5 * std::cos(0.02 * k);
    const bool boxed = k >= window_length && !(k >= 400 && k < 420) && !(k >= 800 && k < 810);
    r.status = boxed ? estimate_status::ok : estimate_status::filling;
    const double truth[4] = {r.x, r.y, r.theta, r.v};
    for (int i = 0; i < 4; ++i) {
      const double w = boxed ? 0.2 + 0.05 * i : absent_value;
      r.pav[2 * i] = truth[i] - w;
      r.pav[2 * i + 1] = truth[i] + w;
      r.est[2 * i] = truth[i] - 2 * w;
      r.est[2 * i + 1] = truth[i] + 2 * w;
    }
  }
  return rows;
}

// What the window does after a flush: the event loop runs (queued work),
// then a shown widget is painted.
void settle(run_plots& plots) {
  QCoreApplication::processEvents();
  if (plots.isVisible()) plots.repaint();
}

void BM_plots_flush_whole_run(benchmark::State& state) {
  const bool shown = state.range(0) != 0;
  const std::vector<trace_row> rows = run_rows();
  run_plots plots;
  plots.resize(1000, 700);
  if (shown) plots.show();
  settle(plots);
  for (auto _ : state) {
    plots.reset(window_length, tolerated);
    for (const trace_row& r : rows) plots.add(r);
    plots.flush();
    settle(plots);
  }
  state.counters["rows"] = rows_in_a_run;
}

BENCHMARK(BM_plots_flush_whole_run)
    ->ArgName("shown")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// A flush every `rows per flush` steps: at the bundled run's pace of about
// 1200 steps a second, 40 rows is one frame of 30 a second.
void BM_plots_live_run(benchmark::State& state) {
  const int rows_per_flush = static_cast<int>(state.range(0));
  const std::vector<trace_row> rows = run_rows();
  run_plots plots;
  plots.resize(1000, 700);
  plots.show();
  settle(plots);
  for (auto _ : state) {
    plots.reset(window_length, tolerated);
    for (int k = 0; k < rows_in_a_run; ++k) {
      plots.add(rows[k]);
      if ((k + 1) % rows_per_flush == 0) {
        plots.flush();
        settle(plots);
      }
    }
    plots.flush();
    settle(plots);
  }
  state.counters["flushes"] = (rows_in_a_run + rows_per_flush - 1) / rows_per_flush;
}

BENCHMARK(BM_plots_live_run)->ArgName("rows_per_flush")->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace

// Qt needs its application object before any widget; no display is needed.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
