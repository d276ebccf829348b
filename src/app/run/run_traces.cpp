/*
 * Sends each step's row to every trace of a run, all with the layout kept at construction. The
 * constructor opens each destination and writes its header, so write can follow at once; commit
 * comes last.
 */
#include "app/run/run_traces.h"

#include "config/failure.h"

namespace psse {

run_traces::run_traces(const std::vector<std::filesystem::path>& files, const trace_layout& layout,
                       std::ostream& standard_output)
    : layout_(layout) {
  for (const std::filesystem::path& path : files) {
    trace_output& trace = traces_.emplace_back(path.string(), standard_output);
    if (!trace.is_open()) throw failure(failure_kind::system, trace.error(), path.string());
    write_trace_header(trace.stream(), layout_);
  }
}

void run_traces::write(int run, const step_record& record) {
  for (trace_output& trace : traces_) {
    write_trace_row(trace.stream(), run, record, layout_);
    trace.check();
  }
}

// Goes in list order and stops at the first failure: traces before it are already committed, those
// after it are not tried.
void run_traces::commit() {
  for (trace_output& trace : traces_) {
    if (!trace.commit()) throw failure(failure_kind::system, trace.error(), trace.name());
  }
}

}  // namespace psse
