// What psse.run does: the run request of `psse run --no-draw` on one
// folder for one start, nothing saved, every step kept as columns of the
// trace.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/run/run.h"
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

}  // namespace psse
