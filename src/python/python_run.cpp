#include "python/python_run.h"

#include <utility>

#include "app/run/interrupt_watch.h"

namespace psse {

python_run_report run_folder(run_request request, const std::function<bool()>& stop) {
  // First, as in `psse run`, so that a thread started later holds Ctrl-C
  // back too.
  interrupt_watch interrupt;
  request.save_results = false;
  request.draw = false;
  python_run_report report;
  report.trace = trace_columns_data(trace_layout_of(request));
  run_hooks hooks;
  hooks.step = [&](int start, const step_record& r) { report.trace.add(start, r); };
  hooks.cancelled = [&] { return interrupt.interrupted() || (stop && stop()); };
  run_report done = run(request, hooks);
  report.start = std::move(done.starts.back());
  report.warnings = std::move(done.warnings);
  return report;
}

}  // namespace psse
