#include "app/campaign/campaign_run.h"

#include <algorithm>
#include <chrono>
#include <sstream>

#include "app/experiment.h"
#include "app/trace_csv.h"

namespace psse {

namespace {

run_row settings_row(const grid_point& point, const std::string& folder, const observer& obs,
                     const controller& ctrl) {
  run_row row;
  row.run = point.index + 1;
  row.folder = folder;
  row.seed = point.seed;
  row.m = obs.m;
  row.q = obs.q;
  row.budget_startup = obs.budget_startup;
  row.budget_tracking = obs.budget_tracking;
  row.p2 = obs.p2;
  row.p3 = obs.p3;
  row.p4 = obs.p4;
  row.p_inlier = point.p_inlier;
  row.waypoints = waypoints_between(ctrl, 0, ctrl.nb_entries);
  return row;
}

}  // namespace

std::optional<stored_run> run_grid_point(const campaign_grid& grid, const grid_point& point,
                                         int max_steps, const std::function<bool()>& cancelled,
                                         std::string* trace) {
  const std::filesystem::path& folder = grid.folders[point.folder];
  run_context ctx(false);
  ctx.rng.state = point.seed;
  experiment ex(ctx, {folder, folder, false});
  ex.open();
  start_options start;
  start.run.max_steps = max_steps;
  start.p_inlier = point.p_inlier;
  start.overrides = point.overrides;
  run_row_builder builder;
  std::ostringstream trace_text;
  if (trace != nullptr) write_trace_header(trace_text);
  start.run.on_step = [&](const step_record& r) {
    builder.add(r);
    if (trace != nullptr) write_trace_row(trace_text, 1, r);
  };
  start.run.cancelled = cancelled;
  const auto began = std::chrono::steady_clock::now();
  const start_result result = ex.start(start);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
  if (result.run.reason == run_end::cancelled) return std::nullopt;
  stored_run run;
  run.row = builder.finish(settings_row(point, folder.string(), ctx.obs, ctx.ctrl), result.run,
                           waypoints_between(ctx.ctrl, 0, ctx.ctrl.current));
  run.seconds = took.count();
  if (trace != nullptr) *trace = trace_text.str();
  return run;
}

std::vector<std::string> check_grid(const campaign_grid& grid) {
  std::vector<std::string> warnings;
  const std::size_t seeds = grid.seeds.size();
  for (std::size_t group = 0; group < grid.groups(); group += grid.p_inliers.size()) {
    const grid_point point = point_at(grid, group * seeds);
    const std::filesystem::path& folder = grid.folders[point.folder];
    std::vector<std::string> found;
    const observer checked(folder, found, point.overrides);
    const controller ctrl(folder, found);
    random_generator scratch;
    const auv vehicle(folder, scratch);
    for (std::string& w : found) {
      if (std::find(warnings.begin(), warnings.end(), w) == warnings.end()) {
        warnings.push_back(std::move(w));
      }
    }
  }
  return warnings;
}

}  // namespace psse
