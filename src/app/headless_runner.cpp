#include "app/headless_runner.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <ostream>

#include "app/config_reader.h"
#include "app/experiment.h"
#include "app/trace_csv.h"

namespace psse {

namespace {

using wall_clock = std::chrono::steady_clock;

// What the summary of one run reports, gathered step by step.
struct run_tally {
  int estimating_steps = 0;
  int steps_holding_truth = 0;
  long long boxes = 0;
  double t = 0;

  void add(const step_record& r) {
    t = r.t;
    if (r.outcome.status == estimate_status::filling) return;
    ++estimating_steps;
    boxes += r.outcome.boxes_taken;
    if (r.outcome.status == estimate_status::ok && holds_true_state(r.outcome.paving, r)) {
      ++steps_holding_truth;
    }
  }
};

int waypoints_between(const controller& ctrl, int from, int to) {
  int n = 0;
  for (int i = from; i < to && i < ctrl.nb_entries; ++i) n += ctrl.kind[i] == 'g';
  return n;
}

int waypoint_count(const controller& ctrl) { return waypoints_between(ctrl, 0, ctrl.nb_entries); }

// A progress line on a terminal, rewritten a few times a second.
class progress_line {
 public:
  explicit progress_line(std::ostream& err) : err_(err), shown_(isatty(STDERR_FILENO) == 1) {}

  void update(int run, const step_record& r, const controller& ctrl) {
    if (!shown_) return;
    const auto now = wall_clock::now();
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    err_ << "\rrun " << run << "  step " << r.k << "  t = " << std::fixed << std::setprecision(2)
         << r.t << std::defaultfloat << "  entry " << r.waypoint << "/" << ctrl.nb_entries << "   "
         << std::flush;
  }
  void clear() {
    if (shown_) err_ << "\r" << std::string(60, ' ') << "\r" << std::flush;
  }

 private:
  std::ostream& err_;
  bool shown_;
  wall_clock::time_point last_{};
};

void print_summary(std::ostream& out, int run, const start_result& result, const run_tally& tally,
                   const controller& ctrl, int first_entry, double seconds) {
  out << "Run " << run << ": " << result.run.k << " steps, t = " << tally.t << " s; "
      << describe(result.run.reason) << ".\n";
  out << "  waypoints reached: " << waypoints_between(ctrl, first_entry, ctrl.current) << " (of "
      << waypoint_count(ctrl) << ", " << ctrl.current << "/" << ctrl.nb_entries
      << " entries done)\n";
  if (tally.estimating_steps > 0) {
    out << "  true state inside the paving's box: " << tally.steps_holding_truth << " of "
        << tally.estimating_steps << " estimating steps (" << std::fixed << std::setprecision(1)
        << 100.0 * tally.steps_holding_truth / tally.estimating_steps << " %)" << std::defaultfloat
        << "\n";
    out << "  boxes examined by the pavings: " << tally.boxes << " (" << std::fixed
        << std::setprecision(1) << static_cast<double>(tally.boxes) / tally.estimating_steps
        << " a step)" << std::defaultfloat << "\n";
  }
  out << "  wall time: " << std::fixed << std::setprecision(2) << seconds << " s"
      << std::defaultfloat << "\n";
}

}  // namespace

int run_headless(const headless_options& options, std::ostream& out, std::ostream& err) {
  experiment_folders folders{options.dir, options.out.value_or(options.dir)};
  std::error_code ec;
  std::filesystem::create_directories(folders.output, ec);
  if (ec) {
    err << folders.output.string() << ": cannot create the output folder: " << ec.message() << "\n";
    return 1;
  }
  std::ofstream trace;
  std::filesystem::path trace_partial;
  if (options.trace) {
    trace_partial = *options.trace;
    trace_partial += ".partial";
    trace.open(trace_partial, std::ios::binary | std::ios::trunc);
    if (!trace) {
      err << options.trace->string() << ": cannot be written\n";
      return 1;
    }
    write_trace_header(trace);
  }

  run_context ctx(options.draw);
  ctx.rng.state = options.seed;
  experiment ex(ctx, folders);
  progress_line progress(err);
  int status = 0;
  bool warned_open_basin = false;
  try {
    ex.open();
    for (int run = 1; run <= options.starts; ++run) {
      run_tally tally;
      const int first_entry = ctx.ctrl.current;
      start_options start;
      start.png = options.png;
      start.run.max_steps = options.max_steps;
      start.run.on_step = [&](const step_record& r) {
        tally.add(r);
        if (trace.is_open()) write_trace_row(trace, run, r);
        progress.update(run, r, ctx.ctrl);
      };
      const auto began = wall_clock::now();
      const start_result result = ex.start(start);
      const std::chrono::duration<double> took = wall_clock::now() - began;
      progress.clear();
      print_summary(out, run, result, tally, ctx.ctrl, first_entry, took.count());
      if (result.run.unbounded_range && !warned_open_basin) {
        err << "warning: a sonar beam met no wall: the basin of auv.txt is not closed\n";
        warned_open_basin = true;
      }
      for (const std::string& e : result.write_errors) {
        err << e << "\n";
        status = 1;
      }
    }
  } catch (const config_error& e) {
    progress.clear();
    err << e.what() << "\n";
    status = 2;
  }
  if (trace.is_open()) {
    trace.close();
    if (!trace || status == 2) {
      if (!trace) err << options.trace->string() << ": cannot be written\n";
      std::filesystem::remove(trace_partial, ec);
      return status == 0 ? 1 : status;
    }
    std::filesystem::rename(trace_partial, *options.trace, ec);
    if (ec) {
      err << options.trace->string() << ": cannot be written: " << ec.message() << "\n";
      return 1;
    }
  }
  if (status == 0) {
    out << (options.draw ? "Pictures and info.txt are in " : "info.txt is in ")
        << std::filesystem::absolute(folders.output).lexically_normal().string() << "\n";
  }
  return status;
}

}  // namespace psse
