// What psse.run does: `psse run --no-draw` on one folder for one start,
// nothing saved, every step kept as columns of the trace.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/run_simulation.h"
#include "app/run_tally.h"
#include "observer/observer.h"
#include "python/trace_columns.h"

namespace psse {

struct python_run_request {
  std::filesystem::path folder;
  std::uint32_t seed = 1;
  int max_steps = 10000;
  double p_inlier = 0.5;
  std::vector<setting_override> overrides;
  int threads = 1;  // the estimator's; the numbers do not depend on it
  // Asked before every step besides Ctrl-C held back for the run: whether
  // to stop there.
  std::function<bool()> stop;
};

// The trace and what `psse run` prints in its summary.
struct python_run_report {
  trace_columns_data trace;
  int steps = 0;
  run_end reason = run_end::controller_finished;
  int waypoints_reached = 0, waypoints = 0;
  int entries_done = 0, entries = 0;
  run_tally tally;  // the clock, estimating steps, steps holding the truth, boxes
  std::string log;  // the bytes "info.txt" would hold
  bool unbounded_range = false;
  std::vector<std::string> warnings;
};

// Throws config_error. Ctrl-C stops the run at its next step: the report
// then says run_end::cancelled.
python_run_report run_folder(const python_run_request& request);

}  // namespace psse
