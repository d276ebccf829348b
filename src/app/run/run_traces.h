// The traces a run writes (--trace, and the one its figures are made
// from), each staged and committed whole once the run is done.
#pragma once

#include <filesystem>
#include <list>
#include <ostream>
#include <vector>

#include "app/files/trace_output.h"
#include "app/run/trace_csv.h"

namespace psse {

class run_traces {
 public:
  // "-" is standard output. Throws failure (system) for a file that
  // cannot be opened.
  run_traces(const std::vector<std::filesystem::path>& files, const trace_layout& layout,
             std::ostream& standard_output);

  void write(int run, const step_record& record);
  // Throws failure (system) for a trace that could not be written whole.
  void commit();

 private:
  trace_layout layout_;
  std::list<trace_output> traces_;  // they cannot move
};

}  // namespace psse
