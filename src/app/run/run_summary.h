// What one start did, in the words `psse run` prints and the window shows.
#pragma once

#include <string>

#include "app/run/run.h"

namespace psse {

// "Run 1: 1168 steps, t = 11.68 s; the controller finished its list." and
// the lines below it, each ending in a line end.
std::string summary_text(const start_report& start);

// Where the results of the request are, in full.
std::string results_folder_text(const run_request& request);

}  // namespace psse
