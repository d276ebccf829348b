#include "python/python_run.h"

#include <utility>

#include "app/experiment.h"
#include "app/interrupt_watch.h"
#include "app/trace_csv.h"

namespace psse {

python_run_report run_folder(const python_run_request& request) {
  // First, as in `psse run`, so that a thread started later holds Ctrl-C
  // back too.
  interrupt_watch interrupt;
  python_run_report report;
  run_context ctx(false);
  ctx.rng.state = request.seed;
  experiment ex(ctx, {request.folder, request.folder, false});
  report.warnings = ex.open();
  const int first_entry = ctx.ctrl.current;

  start_options start;
  start.run.max_steps = request.max_steps;
  start.p_inlier = request.p_inlier;
  start.overrides = request.overrides;
  start.threads = request.threads;
  start.run.on_step = [&](const step_record& r) {
    report.trace.add(1, r);
    report.tally.add(r);
  };
  start.run.cancelled = [&] {
    return interrupt.interrupted() || (request.stop && request.stop());
  };
  start_result result = ex.start(start);

  for (std::string& w : result.warnings) report.warnings.push_back(std::move(w));
  report.steps = result.run.k;
  report.reason = result.run.reason;
  report.log = std::move(result.run.log);
  report.unbounded_range = result.run.unbounded_range;
  report.waypoints_reached = waypoints_between(ctx.ctrl, first_entry, ctx.ctrl.current);
  report.waypoints = waypoints_between(ctx.ctrl, 0, ctx.ctrl.nb_entries);
  report.entries_done = ctx.ctrl.current;
  report.entries = ctx.ctrl.nb_entries;
  return report;
}

}  // namespace psse
