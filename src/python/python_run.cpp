#include "python/python_run.h"

#include <stdexcept>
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

python_estimate_report estimate_readings(estimate_request request,
                                         const std::function<bool()>& stop) {
  interrupt_watch interrupt;
  request.run.save_results = false;
  request.run.draw = false;
  request.run.trace.reset();
  check_run_request(request.run);
  // The trace's columns are those `psse estimate` writes, which depend on
  // the readings' header: they are read once for it here, then again by
  // estimate.
  trace_layout layout = trace_layout_of(request.run);
  layout.flags = readings_of(request).has_flags;
  layout.waypoint = false;
  python_estimate_report report;
  run_hooks hooks;
  // The steps of a recorded run come together, its number on each.
  hooks.step = [&](int run, const step_record& r) {
    if (report.runs.empty() || report.runs.back().run.run != run) {
      report.runs.push_back({trace_columns_data(layout), {}});
      report.runs.back().run.run = run;
    }
    report.runs.back().trace.add(run, r);
  };
  hooks.cancelled = [&] { return interrupt.interrupted() || (stop && stop()); };
  estimate_report done = estimate(request, hooks);
  if (done.runs.size() != report.runs.size()) {
    throw std::logic_error("the estimate's runs and its traced runs differ");
  }
  for (std::size_t i = 0; i < done.runs.size(); ++i) report.runs[i].run = done.runs[i];
  report.warnings = std::move(done.warnings);
  return report;
}

}  // namespace psse
