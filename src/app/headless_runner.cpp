#include "app/headless_runner.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "config/config_reader.h"
#include "app/experiment.h"
#include "app/interrupt_watch.h"
#include "app/trace_csv.h"
#include "app/trace_output.h"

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
  for (int i = from; i < to && i < ctrl.nb_entries; ++i) n += ctrl.kind[i] == entry_kind::waypoint;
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

// Each warning once, however often the files are read again.
class warning_printer {
 public:
  explicit warning_printer(std::ostream& err) : err_(err) {}
  void print(const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings) {
      if (printed_.insert(w).second) err_ << w << "\n";
    }
  }

 private:
  std::ostream& err_;
  std::set<std::string> printed_;
};

struct run_outcome {
  int status = 0;
  bool interrupted = false;
};

run_outcome run_all(const headless_options& options, const experiment_folders& folders,
                    trace_output* trace, std::ostream& out, std::ostream& err) {
  // First, so that any thread a library starts later holds Ctrl-C back too.
  interrupt_watch interrupt;
  run_context ctx(options.draw);
  ctx.rng.state = options.seed;
  experiment ex(ctx, folders);
  progress_line progress(err);
  warning_printer warnings(err);
  run_outcome outcome;
  bool warned_open_basin = false;
  warnings.print(ex.open());
  for (int run = 1; run <= options.starts; ++run) {
    run_tally tally;
    const int first_entry = ctx.ctrl.current;
    start_options start;
    start.png = options.png;
    start.run.max_steps = options.max_steps;
    start.run.on_step = [&](const step_record& r) {
      tally.add(r);
      if (trace != nullptr) {
        write_trace_row(trace->stream(), run, r);
        trace->check();
      }
      progress.update(run, r, ctx.ctrl);
    };
    start.run.cancelled = [&] { return interrupt.interrupted(); };
    const auto began = wall_clock::now();
    const start_result result = ex.start(start);
    const std::chrono::duration<double> took = wall_clock::now() - began;
    progress.clear();
    warnings.print(result.warnings);
    if (result.run.reason == run_end::cancelled) {
      err << "Run " << run << " stopped by Ctrl-C at step " << result.run.k << ": nothing saved.\n";
      outcome.interrupted = true;
      return outcome;
    }
    print_summary(out, run, result, tally, ctx.ctrl, first_entry, took.count());
    if (result.run.unbounded_range && !warned_open_basin) {
      err << "warning: a sonar beam met no wall: the basin of auv.txt is not closed\n";
      warned_open_basin = true;
    }
    for (const std::string& e : result.write_errors) {
      err << e << "\n";
      outcome.status = 1;
    }
    // An interrupt during the save lets it finish, then stops.
    if (interrupt.interrupted()) {
      outcome.interrupted = true;
      return outcome;
    }
  }
  return outcome;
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
  std::optional<trace_output> trace;
  if (options.trace) {
    trace.emplace(options.trace->string(), out);
    if (!trace->is_open()) {
      err << trace->error() << "\n";
      return 1;
    }
    write_trace_header(trace->stream());
  }
  // With the trace on standard output, the summary goes beside the errors.
  std::ostream& summary = trace && trace->to_standard_output() ? err : out;

  run_outcome outcome;
  try {
    outcome = run_all(options, folders, trace ? &*trace : nullptr, summary, err);
  } catch (const config_error& e) {
    err << e.what() << "\n";
    return 2;  // the trace's temporary goes with it
  }
  if (outcome.interrupted) return interrupted_exit_status;
  if (trace && !trace->commit()) {
    err << trace->error() << "\n";
    return 1;
  }
  if (outcome.status == 0) {
    summary << (options.draw ? "Pictures and info.txt are in " : "info.txt is in ")
            << std::filesystem::absolute(folders.output).lexically_normal().string() << "\n";
  }
  return outcome.status;
}

}  // namespace psse
