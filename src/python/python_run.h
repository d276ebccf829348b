// What psse.run and psse.estimate do: the run request of `psse run
// --no-draw` on one folder for one start, or the estimate request of
// `psse estimate`, nothing saved, every step kept as columns of the trace.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/run/run.h"
#include "app/run/run_estimate.h"
#include "python/trace_columns.h"

namespace psse {

// The trace and what `psse run` prints in its summary.
struct python_run_report {
  trace_columns_data trace;
  start_report start;
  std::vector<std::string> warnings;
};

// Throws failure (option_error, config_error, interrupted). `stop` is
// asked before every step besides Ctrl-C held back for the run.
python_run_report run_folder(run_request request, const std::function<bool()>& stop);

// One recorded run estimated: its rows of the trace and its figures.
struct python_estimated_run {
  trace_columns_data trace;
  estimated_run run;
};

struct python_estimate_report {
  std::vector<python_estimated_run> runs;  // in the readings' order
  std::vector<std::string> warnings;
};

// As run_folder, for recorded readings.
python_estimate_report estimate_readings(estimate_request request,
                                         const std::function<bool()>& stop);

}  // namespace psse
