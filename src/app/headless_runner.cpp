/*
 * Runs an experiment from the command line: a number of starts on one shared session, with
 * summaries, optional traces and optional figures. run_headless makes the folders and opens the
 * traces, run_starts repeats run_start and report_start, and each step reaches the tally, the
 * traces and the progress line through one callback. The traces are committed only after the last
 * start, and the figures come after that because they read the committed trace. The result is the
 * exit status: 1 for a failure to write or to make figures, 2 for a configuration error, and a
 * separate one for an interrupt.
 */
#include "app/headless_runner.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/experiment.h"
#include "app/fixed_digits.h"
#include "app/interrupt_watch.h"
#include "app/run_tally.h"
#include "app/trace_csv.h"
#include "app/figures/figure_maker.h"
#include "app/trace_output.h"
#include "config/config_reader.h"

namespace psse {

namespace {

using wall_clock = std::chrono::steady_clock;




// A progress line on a terminal, rewritten a few times a second.
class progress_line {
 public:
  // The test is on the process's standard error, whichever stream is passed; when that is no
  // terminal, update and clear write nothing.
  explicit progress_line(std::ostream& err) : err_(err), shown_(isatty(STDERR_FILENO) == 1) {}

  void update(int run, const step_record& r, const controller& ctrl) {
    if (!shown_) return;
    const auto now = wall_clock::now();
    // Steps that come within 100 ms of the last line shown are skipped, which keeps the output to
    // about ten lines a second.
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    // The carriage return rewrites the same line, and the trailing blanks cover up to three
    // characters left by a longer one.
    err_ << "\rrun " << run << "  step " << r.k << "  t = " << fixed_digits(r.t, 2) << "  entry " << r.waypoint << "/" << ctrl.nb_entries << "   "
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

// What run_start hands to report_start. first_entry has to be stored because the controller's
// current entry moves on during the start.
struct finished_start {
  start_result result;
  run_tally tally;
  int first_entry = 0;  // the controller's entry when the start began
  double seconds = 0;
};

// Reads ctrl.current as it is now, so it must be called before another start moves the controller
// on.
void print_summary(std::ostream& out, int run, const finished_start& f, const controller& ctrl) {
  const run_tally& tally = f.tally;
  out << "Run " << run << ": " << f.result.run.k << " steps, t = " << tally.t << " s; "
      << describe(f.result.run.reason) << ".\n";
  out << "  waypoints reached: " << waypoints_between(ctrl, f.first_entry, ctrl.current) << " (of "
      << waypoints_between(ctrl, 0, ctrl.nb_entries) << ", " << ctrl.current << "/" << ctrl.nb_entries
      << " entries done)\n";
  // Guards the divisions below, as a start may have no estimating step. With 190 of 200 steps
  // holding the truth it prints 95.0 %, and 5000 boxes over those 200 steps print as 25.0 a step.
  if (tally.estimating_steps > 0) {
    out << "  true state inside the paving's box: " << tally.steps_holding_truth << " of "
        << tally.estimating_steps << " estimating steps ("
        << fixed_digits(100.0 * tally.steps_holding_truth / tally.estimating_steps, 1) << " %)\n";
    out << "  boxes examined by the pavings: " << tally.boxes << " ("
        << fixed_digits(static_cast<double>(tally.boxes) / tally.estimating_steps, 1)
        << " a step)\n";
  }
  out << "  wall time: " << fixed_digits(f.seconds, 2) << " s\n";
}

// Each warning once, however often the files are read again.
class warning_printer {
 public:
  explicit warning_printer(std::ostream& err) : err_(err) {}
  void print(const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings) {
      // insert reports true only for a text not yet in the set, so a repeated warning prints
      // nothing.
      if (printed_.insert(w).second) err_ << w << "\n";
    }
  }

 private:
  std::ostream& err_;
  std::set<std::string> printed_;
};

// What the starts of one command share. The interrupt watch comes first,
// so that any thread a library starts later holds Ctrl-C back too.
struct headless_session {
  // Members are built in the order they are declared, not in the order of this list, so ctx must
  // stay declared before ex, which is built from it. The options and both streams are held by
  // reference and must outlive the session.
  headless_session(const headless_options& opts, const experiment_folders& folders,
                   std::vector<trace_output*> traces_to, std::ostream& out_to,
                   std::ostream& err_to)
      : options(opts),
        traces(std::move(traces_to)),
        out(out_to),
        err(err_to),
        ctx(opts.draw),
        ex(ctx, folders),
        progress(err_to),
        warnings(err_to) {
    // Set once for the session; run_start does not set it again between starts.
    ctx.rng.state = opts.seed;
  }

  interrupt_watch interrupt;
  const headless_options& options;
  // Pointers not owned here: the trace_output objects belong to run_headless and must outlive the
  // session.
  std::vector<trace_output*> traces;  // --trace, and the figures' own
  std::ostream& out;    // the summaries
  std::ostream& err;
  run_context ctx;
  experiment ex;
  progress_line progress;
  warning_printer warnings;
  bool warned_open_basin = false;
};

// One press of Start: every step tallied, traced and shown in the progress
// line; Ctrl-C stops it at its next step.
finished_start run_start(headless_session& s, int run) {
  finished_start f;
  // Read before the start, which moves the controller on.
  f.first_entry = s.ctx.ctrl.current;
  start_options start;
  start.png = s.options.png;
  start.run.max_steps = s.options.max_steps;
  start.p_inlier = s.options.p_inlier;
  start.threads = s.options.threads;
  // The callback holds f and s by reference, so it is valid only while this call runs.
  start.run.on_step = [&](const step_record& r) {
    f.tally.add(r);
    for (trace_output* trace : s.traces) {
      write_trace_row(trace->stream(), run, r);
      // Checked straight after the row, while errno may still be that of the failed write. A
      // failed trace does not stop the run; commit_trace reports it at the end.
      trace->check();
    }
    s.progress.update(run, r, s.ctx.ctrl);
  };
  start.run.cancelled = [&] { return s.interrupt.interrupted(); };
  // A steady clock, so a change of the system time cannot distort the duration, which covers the
  // whole of ex.start.
  const auto began = wall_clock::now();
  f.result = s.ex.start(start);
  const std::chrono::duration<double> took = wall_clock::now() - began;
  f.seconds = took.count();
  // Wiped before the summary is printed, or the summary would continue on the progress line.
  s.progress.clear();
  return f;
}

// What a finished start says: its summary, the open basin once, the files
// that could not be saved. False when one could not.
bool report_start(headless_session& s, int run, const finished_start& f) {
  print_summary(s.out, run, f, s.ctx.ctrl);
  if (f.result.run.unbounded_range && !s.warned_open_basin) {
    s.err << "warning: a sonar beam met no wall: the basin of auv.txt is not closed\n";
    s.warned_open_basin = true;
  }
  for (const std::string& e : f.result.write_errors) s.err << e << "\n";
  return f.result.write_errors.empty();
}

// status becomes 1 once a start could not save a file; interrupted takes precedence over it in
// run_headless.
struct run_outcome {
  int status = 0;
  bool interrupted = false;
};

// A start whose files could not be saved does not stop the later ones: if the second of three
// fails to save, the third still runs and the status stays 1.
run_outcome run_starts(headless_session& s) {
  run_outcome outcome;
  s.warnings.print(s.ex.open());
  for (int run = 1; run <= s.options.starts; ++run) {
    const finished_start f = run_start(s, run);
    s.warnings.print(f.result.warnings);
    // Returns before report_start, so a cancelled start prints no summary.
    if (f.result.run.reason == run_end::cancelled) {
      s.err << "Run " << run << " stopped by Ctrl-C at step " << f.result.run.k
            << ": nothing saved.\n";
      outcome.interrupted = true;
      return outcome;
    }
    if (!report_start(s, run, f)) outcome.status = 1;
    // An interrupt during the save lets it finish, then stops.
    if (s.interrupt.interrupted()) {
      outcome.interrupted = true;
      return outcome;
    }
  }
  return outcome;
}

bool make_output_folder(const std::filesystem::path& folder, std::ostream& err) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Judged by ec and not by the return value of create_directories, which is also false when the
  // folder already exists.
  if (ec) err << folder.string() << ": cannot create the output folder: " << ec.message() << "\n";
  return !ec;
}

// The trace, opened and given its header; false, the reason printed, when
// it cannot be written.
bool open_trace(const std::filesystem::path& path, std::ostream& out, std::ostream& err,
                std::optional<trace_output>& trace) {
  // Built inside the optional because a trace_output cannot be copied. The optional is filled even
  // when opening fails, which is why is_open is tested next.
  trace.emplace(path.string(), out);
  if (!trace->is_open()) {
    err << trace->error() << "\n";
    return false;
  }
  write_trace_header(trace->stream());
  return true;
}

void print_where_results_are(std::ostream& out, bool draw, const std::filesystem::path& folder) {
  // Made absolute and tidied for reading: from /work, out/../res is shown as /work/res.
  out << (draw ? "Pictures and info.txt are in " : "info.txt is in ")
      << std::filesystem::absolute(folder).lexically_normal().string() << "\n";
}

// The trace the figures of a run are made from, kept beside them.
constexpr const char* figure_trace_name = "trace.csv";

// The pointers lead into the optionals, which must not be refilled or cleared while a session uses
// them.
std::vector<trace_output*> open_traces(std::optional<trace_output>& trace,
                                       std::optional<trace_output>& figure_trace) {
  std::vector<trace_output*> traces;
  if (trace) traces.push_back(&*trace);
  if (figure_trace) traces.push_back(&*figure_trace);
  return traces;
}

bool commit_trace(std::optional<trace_output>& trace, std::ostream& err) {
  // A trace that was not asked for counts as a success.
  if (!trace || trace->commit()) return true;
  err << trace->error() << "\n";
  return false;
}

int make_run_figures(const headless_options& options, std::ostream& out, std::ostream& err) {
  figure_request request;
  request.input = *options.figures / figure_trace_name;
  request.config = options.dir;
  request.out = *options.figures;
  request.formats = options.figure_formats;
  return make_figures(request, out, err) == 0 ? 0 : 1;
}

}  // namespace

int run_headless(const headless_options& options, std::ostream& out, std::ostream& err) {
  // Without an output folder the results go into the folder the configuration is read from.
  const experiment_folders folders{options.dir, options.out.value_or(options.dir)};
  if (!make_output_folder(folders.output, err)) return 1;
  // Made before the traces are opened, since a trace in a missing folder is refused.
  if (options.figures && !make_output_folder(*options.figures, err)) return 1;
  std::optional<trace_output> trace, figure_trace;
  if (options.trace && !open_trace(*options.trace, out, err, trace)) return 1;
  // If this one fails, returning destroys the trace opened above, and its destructor removes the
  // temporary.
  if (options.figures &&
      !open_trace(*options.figures / figure_trace_name, out, err, figure_trace)) {
    return 1;
  }
  // With the trace on standard output, the summary goes beside the errors.
  std::ostream& summary = trace && trace->to_standard_output() ? err : out;

  run_outcome outcome;
  try {
    // The session lives only inside this block, so it is gone before the traces it points to are
    // committed.
    headless_session session(options, folders, open_traces(trace, figure_trace), summary, err);
    outcome = run_starts(session);
  } catch (const config_error& e) {
    err << e.what() << "\n";
    return 2;  // the traces' temporaries go with them
  }
  // Returns before any commit, so a trace staged for a regular file is dropped whole, with the
  // rows of starts that had finished.
  if (outcome.interrupted) return interrupted_exit_status;
  // If the first commit fails the second is not tried, and the figure trace is discarded on
  // return.
  if (!commit_trace(trace, err) || !commit_trace(figure_trace, err)) return 1;
  if (outcome.status == 0) print_where_results_are(summary, options.draw, folders.output);
  // No figures are made after a start that could not save its files, though the traces are
  // committed by then.
  if (outcome.status == 0 && options.figures) return make_run_figures(options, summary, err);
  return outcome.status;
}

}  // namespace psse
