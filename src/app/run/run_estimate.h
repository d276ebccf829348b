// The estimators alone over recorded readings: what `psse estimate`, the
// runs of a campaign over readings and psse.estimate do. Each recorded run
// gets a fresh observer (and filter), steps as a run's would, and traces as
// a run does, so that a trace of `psse run` read back gives its estimate
// again to the bit.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/run/readings_file.h"
#include "app/run/run.h"
#include "app/run/run_request.h"
#include "app/run/run_tally.h"

namespace psse {

struct estimate_request {
  // The folder (observer.txt), the estimators and their settings, the
  // trace; `seed` seeds the particle filter alone.
  run_request run;
  std::filesystem::path readings;  // the CSV, or the name of the text below
  // Readings given as CSV text (a DataFrame's), named by `readings`.
  std::optional<std::string> readings_text;
};

// What happened to one recorded run.
struct estimated_run {
  int run = 1;  // its number in the file
  int rows = 0;
  int steps = 0;                  // rows estimated
  std::optional<int> empty_at_k;  // the set estimate became empty there: the rest not estimated
  run_tally tally;
  int particle_steps_holding_truth = 0;  // the filter's 95 % box held the true state
  bool has_truth = false;
  bool unbounded_range = false;  // some reading was a beam that met nothing
  // Wall seconds spent in each estimator's steps.
  double set_seconds = 0, particle_seconds = 0;
};

struct estimate_report {
  std::vector<estimated_run> runs;
  std::vector<std::string> warnings;  // the configuration's, each once
};

// The readings of the request, from its file or its text.
recorded_readings readings_of(const estimate_request& request);

// Throws failure: option_error, config_error, bad_input (a readings file
// that is not one), system (a file that cannot be read or written),
// interrupted (`hooks.cancelled`; no trace is left).
estimate_report estimate(const estimate_request& request, const run_hooks& hooks = {});

class run_traces;

// One recorded run through fresh estimators (the configured observer
// copied), every step handed to hooks.step (as run `recorded.run`) and to
// the traces, if any. Throws interrupted when hooks.cancelled says so.
estimated_run estimate_recorded_run(const run_request& request, const observer& configured,
                                    const recorded_run& recorded, const run_hooks& hooks,
                                    run_traces* traces);

// The lines `psse estimate` prints for one recorded run.
std::string estimate_summary_text(const estimated_run& run, run_estimators estimators);

}  // namespace psse
