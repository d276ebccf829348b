/*
 * Runs an experiment from the command line and reports on it. run_command registers the options,
 * whose values land in its members; its run method turns them into a run_request through request()
 * and passes that to run_headless. There, hooks given to the run route progress, warnings,
 * summaries and cancellation, and exit_status_of supplies the status when something fails. A run
 * that ends normally but did not save everything still gives 1.
 */
#include "app/run_command.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>

#include "app/campaign/grid.h"
#include "app/figures/figure_maker.h"
#include "app/figures_command.h"
#include "app/run/interrupt_watch.h"
#include "app/run/run.h"
#include "app/run/run_summary.h"
#include "config/failure.h"
#include "config/number_text.h"

namespace psse {

namespace {

using wall_clock = std::chrono::steady_clock;

// A progress line on a terminal, rewritten a few times a second.
class progress_line {
 public:
  // The terminal test looks at the process's own standard error, not at the stream passed in, so a
  // caller's other stream does not affect whether the line is shown.
  explicit progress_line(std::ostream& err) : err_(err), shown_(isatty(STDERR_FILENO) == 1) {}

  void update(int run, const step_record& r, int entries) {
    if (!shown_) return;
    const auto now = wall_clock::now();
    // At most ten redraws a second: with steps 1 ms apart, about one in a hundred is drawn. The
    // clock is steady, so changing the system time does not stall the line.
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    // The carriage return goes back to the start of the same row, and the trailing spaces cover
    // what a slightly longer text left there. Without a line end, the flush is what makes it
    // appear.
    err_ << "\rrun " << run << "  step " << r.k << "  t = " << fixed_digits(r.t, 2) << "  entry "
         << r.waypoint << "/" << entries << "   " << std::flush;
  }
  void clear() {
    // Blanks 60 columns and returns to the first, so that the next output starts on an empty row.
    if (shown_) err_ << "\r" << std::string(60, ' ') << "\r" << std::flush;
  }

 private:
  std::ostream& err_;
  bool shown_;
  wall_clock::time_point last_{};
};

void print_where_results_are(std::ostream& out, const run_request& r) {
  out << (r.draw ? "Pictures and info.txt are in " : "info.txt is in ") << results_folder_text(r)
      << "\n";
}

}  // namespace

int run_headless(const run_request& request, std::ostream& out, std::ostream& err) {
  // With the trace on standard output, the summary goes beside the errors.
  std::ostream& summary = request.trace && *request.trace == "-" ? err : out;
  // Two results are kept apart: status is for a run that completed, failed for one that ended in a
  // failure. failed takes precedence at the end.
  int status = 0;
  const int failed = exit_status_of(
      [&] {
        // First, so that any thread a library starts later holds Ctrl-C back too.
        interrupt_watch interrupt;
        progress_line progress(err);
        int entries = 0;
        // The hooks capture interrupt, progress and entries by reference, so they are valid only
        // while this lambda runs.
        run_hooks hooks;
        hooks.out = &out;
        hooks.err = &err;
        hooks.warning = [&](const std::string& w) { err << w << "\n"; };
        hooks.step = [&](int start, const step_record& r) { progress.update(start, r, entries); };
        hooks.start_done = [&](const start_report& s) {
          // Wiped before the summary is written; otherwise its first line would start on the
          // progress row and leave the end of that row showing.
          progress.clear();
          entries = s.entries;
          summary << summary_text(s);
          for (const std::string& p : s.problems) err << p << "\n";
        };
        hooks.cancelled = [&] { return interrupt.interrupted(); };
        const run_report report = run(request, hooks);
        if (!report.saved_everything()) status = 1;
        // Left out after an incomplete save, when the files it points to may not all be there.
        if (status == 0) print_where_results_are(summary, request);
      },
      err);
  return failed != 0 ? failed : status;
}

run_command::run_command(CLI::App& app) {
  // Must come before the option is registered: capture_default_str takes the value held at that
  // moment for the help text.
  max_steps_ = std::to_string(default_max_steps);
  command_ =
      app.add_subcommand("run", "Run the experiment of a folder without a window, as Start does");
  // A folder given here must exist when the options are parsed; --out has no such check.
  command_->add_option("--dir", dir_, "Folder holding auv.txt, controller.txt, observer.txt")
      ->check(CLI::ExistingDirectory);
  command_->add_option("--out", out_, "Folder for info.txt and the bitmaps (default: --dir)");
  command_->add_option("--starts", starts_, "Number of presses of Start")->capture_default_str();
  command_->add_option("--seed", seed_, "Initial state of the random generator")
      ->capture_default_str();
  command_->add_option("--max-steps", max_steps_, "Step limit of the tracking phase")
      ->capture_default_str();
  estimator_options_.add_to(*command_);
  command_
      ->add_option("--map-error", map_error_,
                   "Metres by which the true basin departs from observer.txt's map (drawn "
                   "from the seed)")
      ->capture_default_str();
  command_->add_option("--trace", trace_,
                       "Write a CSV row per simulation step to this file (- for standard output)");
  command_->footer(
      "The trace's columns, their units and which row each box is compared with: docs/trace.md");
  command_->add_flag("--no-draw", no_draw_, "Draw nothing: the same numbers, faster, no pictures");
  command_->add_flag("--png", png_, "Also save each pane as PNG");
  command_->add_option("--figures", figures_,
                       "Folder for the run's figures, made from its trace (kept there)");
  command_->add_option("--figure-format", figure_formats_, "Formats of the figures: png, svg, pdf")
      ->check(figure_format_list())
      ->capture_default_str();
}

run_request run_command::request() const {
  run_request r;
  r.dir = dir_;
  // An empty string stands for an option that was not given and leaves the request's own default;
  // trace and figures work the same way.
  if (!out_.empty()) r.out = out_;
  // Counts stay text until here, so the option parser accepts any text and the conversion has to
  // deal with malformed ones.
  r.starts = count_from_text(starts_);
  r.seed = count_from_text(seed_);
  r.max_steps = count_from_text(max_steps_);
  estimator_options_.fill(r);
  r.map_error = number_from_text(map_error_);
  if (!trace_.empty()) r.trace = trace_;
  if (!figures_.empty()) r.figures = figures_;
  r.figure_formats = split_formats(figure_formats_);
  r.draw = !no_draw_;
  r.png = png_;
  return r;
}

int run_command::run(std::ostream& out, std::ostream& err) {
  run_request r;
  // The options are converted under exit_status_of, so a failure there returns its status before
  // any run begins.
  if (const int status = exit_status_of([&] { r = request(); }, err); status != 0) return status;
  return run_headless(r, out, err);
}

}  // namespace psse
