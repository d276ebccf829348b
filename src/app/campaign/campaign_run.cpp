#include "app/campaign/campaign_run.h"

#include <algorithm>
#include <sstream>

#include "app/run/run.h"
#include "app/run/trace_csv.h"
#include "config/failure.h"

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
  row.recovery = rule_name(point.recovery);
  row.range_tolerance = point.range_tolerance;
  row.map_error = point.map_error;
  row.waypoints = waypoints_between(ctrl, 0, ctrl.nb_entries);
  return row;
}

void add_once(std::vector<std::string>& to, std::vector<std::string> found) {
  for (std::string& w : found) {
    if (std::find(to.begin(), to.end(), w) == to.end()) to.push_back(std::move(w));
  }
}

}  // namespace

std::optional<grid_run> run_grid_point(const campaign_grid& grid, const grid_point& point,
                                       const std::function<bool()>& cancelled, std::string* trace) {
  const run_request request = request_at(grid, point);
  run_session session(request);
  run_row_builder builder;
  std::ostringstream trace_text;
  if (trace != nullptr) write_trace_header(trace_text);
  run_hooks hooks;
  hooks.step = [&](int start, const step_record& r) {
    builder.add(r);
    if (trace != nullptr) write_trace_row(trace_text, start, r);
  };
  hooks.cancelled = cancelled;
  session.open(hooks);
  const start_report start = session.start(hooks);
  if (start.run.reason == run_end::cancelled) return std::nullopt;
  const run_context& ctx = session.context();
  grid_run done;
  done.run.row = builder.finish(settings_row(point, request.dir.string(), ctx.obs, ctx.ctrl),
                                start.run, start.waypoints_reached, start.tally);
  done.run.seconds = start.seconds;
  done.warnings = session.warnings();
  if (trace != nullptr) *trace = trace_text.str();
  return done;
}

run_row settings_of(const campaign_grid& grid, const grid_point& point) {
  const std::filesystem::path& folder = grid.folders[point.folder];
  std::vector<std::string> ignored;
  const observer obs(folder, ignored, point.overrides);
  const controller ctrl(folder, ignored);
  return settings_row(point, folder.string(), obs, ctrl);
}

std::vector<std::string> check_grid(const campaign_grid& grid) {
  std::vector<std::string> warnings;
  const std::size_t seeds = grid.seeds.size();
  for (std::size_t group = 0; group < grid.groups(); group += grid.groups_per_settings()) {
    const grid_point point = point_at(grid, group * seeds);
    const std::filesystem::path& folder = grid.folders[point.folder];
    std::vector<std::string> found;
    const observer checked(folder, found, point.overrides);
    const controller ctrl(folder, found);
    random_generator scratch;
    const auv vehicle(folder, scratch);
    add_once(warnings, std::move(found));
  }
  return warnings;
}

}  // namespace psse
