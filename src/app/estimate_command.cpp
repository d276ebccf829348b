/*
 * Registers the subcommand, turns its texts into an estimate_request, and prints a summary for
 * each run in the report. The constructor binds the options to members, CLI11 fills them while
 * parsing, and only then may run() be called. run() converts the texts first and estimates second,
 * each under exit_status_of, so either failure becomes a message and a status.
 */
#include "app/estimate_command.h"

#include <ostream>

#include "app/run/interrupt_watch.h"
#include "config/number_text.h"

namespace psse {

// CLI11 keeps references to the bound members and writes to them during parsing: the object must
// stay at the same address from here until then.
estimate_command::estimate_command(CLI::App& app) {
  command_ = app.add_subcommand(
      "estimate",
      "Run the estimators alone over recorded readings (a log, or a trace of psse run)");
  command_->add_option("--dir", dir_, "Folder holding observer.txt")
      ->check(CLI::ExistingDirectory)
      ->capture_default_str();
  command_
      ->add_option("--readings", readings_,
                   "CSV with the columns t, d, alpha, u1, u2, theta (the compass); x, y, v "
                   "(and theta_true) for the truth, run to tell runs apart; others ignored")
      ->required();
  command_->add_option("--trace", trace_,
                       "Write the estimate's trace to this file (- for standard output)");
  command_->add_option("--seed", seed_, "Initial state of the particle filter's streams")
      ->capture_default_str();
  estimator_options_.add_to(*command_);
  command_->footer(
      "The first m + 1 rows of each run are the start-up phase, as in a run. The trace's "
      "columns: docs/trace.md");
}

estimate_request estimate_command::request() const {
  estimate_request r;
  r.run.dir = dir_;
  r.run.save_results = false;
  r.run.draw = false;
  r.run.seed = count_from_text(seed_);
  estimator_options_.fill(r.run);
  // Without --trace the request's trace stays as it was made; run() tests it before reading it.
  if (!trace_.empty()) r.run.trace = trace_;
  r.readings = readings_;
  return r;
}

int estimate_command::run(std::ostream& out, std::ostream& err) {
  estimate_request r;
  // Converted apart from the estimate, because the choice of the summary's stream below needs the
  // finished request.
  if (const int status = exit_status_of([&] { r = request(); }, err); status != 0) return status;
  // With "-" the trace takes standard output, so the summary moves to err and does not mix with
  // its rows.
  std::ostream& summary = r.run.trace && *r.run.trace == "-" ? err : out;
  return exit_status_of(
      [&] {
        interrupt_watch interrupt;
        run_hooks hooks;
        hooks.out = &out;
        hooks.err = &err;
        hooks.warning = [&](const std::string& w) { err << w << "\n"; };
        hooks.cancelled = [&] { return interrupt.interrupted(); };
        const estimate_report report = estimate(r, hooks);
        for (const estimated_run& run : report.runs) {
          summary << estimate_summary_text(run, r.run.estimators);
        }
      },
      err);
}

}  // namespace psse
