/*
 * Turns one grid point into a finished row, with its seconds, its warnings and, when asked, its
 * trace. A grid with recorded readings goes through the estimators alone, any other through a
 * run_session; both feed each step to the same row and score builders through a hook and end by
 * joining the sums with the point's settings. settings_of and check_grid read the same folder
 * files without running anything, the first to give the settings a row must show, the second to
 * find bad files early.
 */
#include "app/campaign/campaign_run.h"

#include <algorithm>
#include <sstream>

#include "app/run/readings_file.h"
#include "app/run/run.h"
#include "app/run/run_estimate.h"
#include "app/run/trace_csv.h"
#include "config/failure.h"

namespace psse {

namespace {

// The run number is the point's index plus one. The particle fields are filled only for a point
// that uses particles and otherwise keep the row's defaults.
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
  if (point.estimator.particles) {
    const particle_settings& p = point.estimator.settings;
    row.estimator = "particles";
    row.particles = p.count;
    row.noise_xy = p.noise_xy;
    row.noise_theta = p.noise_theta;
    row.noise_v = p.noise_v;
    row.range_floor = p.range_floor;
  }
  row.waypoints = waypoints_between(ctrl, 0, ctrl.nb_entries);
  return row;
}

// Keeps the order in which the warnings were first found; the search is linear, and what is left
// in found is dropped.
void add_once(std::vector<std::string>& to, std::vector<std::string> found) {
  for (std::string& w : found) {
    if (std::find(to.begin(), to.end(), w) == to.end()) to.push_back(std::move(w));
  }
}

// The recorded run of the point through the estimators, as a run's row.
std::optional<grid_run> estimate_grid_point(const campaign_grid& grid, const grid_point& point,
                                            const std::function<bool()>& cancelled,
                                            std::string* trace) {
  const run_request request = request_at(grid, point);
  check_run_request(request);
  // For recorded readings the seed is the place in the grid's list, counted from 1: seed 1 takes
  // recorded[0].
  const recorded_source& source = grid.recorded[point.seed - 1];
  const recorded_readings readings = read_readings(source.file, run_dt);
  const auto recorded = std::find_if(readings.runs.begin(), readings.runs.end(),
                                     [&](const recorded_run& r) { return r.run == source.run; });
  // The readings file is read again for each run, so a run listed in the grid may have gone from
  // it since.
  if (recorded == readings.runs.end()) {
    throw failure(failure_kind::bad_input, source.file.string() + ": has no run " +
                                               std::to_string(source.run) +
                                               " any more: the campaign's readings changed");
  }
  grid_run done;
  // Building the observer may add warnings, which go straight into the result that is returned.
  const observer configured(request.dir, done.warnings, request.overrides);
  run_row_builder builder;
  estimator_scores_builder scores(point.estimator.particles);
  std::ostringstream trace_text;
  trace_layout layout = trace_layout_of(request);
  // The flags column follows the file just read, not the request, and there is no waypoint column
  // because no controller steers a recorded run. Both must be set before the header is written, as
  // header and rows share this layout.
  layout.flags = readings.has_flags;
  layout.waypoint = false;
  if (trace != nullptr) write_trace_header(trace_text, layout);
  run_hooks hooks;
  hooks.step = [&](int run, const step_record& r) {
    builder.add(r);
    scores.add(r);
    if (trace != nullptr) write_trace_row(trace_text, run, r, layout);
  };
  hooks.cancelled = cancelled;
  const auto began = estimator_clock::now();
  estimated_run estimated;
  try {
    estimated = estimate_recorded_run(request, configured, *recorded, hooks, nullptr);
  } catch (const failure& e) {
    // An interruption is no error here: it becomes the empty result by which the caller knows that
    // the run was stopped. Other failures go on to the caller.
    if (e.kind() == failure_kind::interrupted) return std::nullopt;
    throw;
  }
  run_result result;
  result.k = estimated.steps;
  result.reason = estimated.empty_at_k ? run_end::estimate_empty : run_end::controller_finished;
  result.unbounded_range = estimated.unbounded_range;
  // A default controller stands in, as in settings_of, so that the waypoints of the row and of the
  // expected settings are made the same way.
  run_row settings = settings_row(point, request.dir.string(), configured, controller{});
  done.run.row = builder.finish(settings, result, 0, estimated.tally);
  // The scores take the time of the estimator the point uses, while the run's own seconds below
  // span the whole estimate.
  done.run.row.scores =
      scores.finish(point.estimator.particles ? estimated.particle_seconds : estimated.set_seconds);
  done.run.seconds = seconds_since(began);
  if (trace != nullptr) *trace = trace_text.str();
  return done;
}

}  // namespace

// The hooks refer to the local builders and the trace text, so these must outlive open and start.
std::optional<grid_run> run_grid_point(const campaign_grid& grid, const grid_point& point,
                                       const std::function<bool()>& cancelled, std::string* trace) {
  if (!grid.recorded.empty()) return estimate_grid_point(grid, point, cancelled, trace);
  const run_request request = request_at(grid, point);
  run_session session(request);
  run_row_builder builder;
  estimator_scores_builder scores(point.estimator.particles);
  std::ostringstream trace_text;
  const trace_layout layout = trace_layout_of(request);
  if (trace != nullptr) write_trace_header(trace_text, layout);
  run_hooks hooks;
  hooks.step = [&](int start, const step_record& r) {
    builder.add(r);
    scores.add(r);
    if (trace != nullptr) write_trace_row(trace_text, start, r, layout);
  };
  hooks.cancelled = cancelled;
  session.open(hooks);
  const start_report start = session.start(hooks);
  // Tested before the row is built: a cancelled run gives no partial row and leaves the caller's
  // trace untouched.
  if (start.run.reason == run_end::cancelled) return std::nullopt;
  const run_context& ctx = session.context();
  grid_run done;
  done.run.row = builder.finish(settings_row(point, request.dir.string(), ctx.obs, ctx.ctrl),
                                start.run, start.waypoints_reached, start.tally);
  done.run.row.scores =
      scores.finish(point.estimator.particles ? start.run.particle_seconds : start.run.set_seconds);
  done.run.seconds = start.seconds;
  done.warnings = session.warnings();
  if (trace != nullptr) *trace = trace_text.str();
  return done;
}

// Warnings are dropped here, since check_grid collects those of the same files.
run_row settings_of(const campaign_grid& grid, const grid_point& point) {
  const std::filesystem::path& folder = grid.folders[point.folder];
  std::vector<std::string> ignored;
  const observer obs(folder, ignored, point.overrides);
  // Recorded runs have no controller.
  if (!grid.recorded.empty()) return settings_row(point, folder.string(), obs, controller{});
  const controller ctrl(folder, ignored);
  return settings_row(point, folder.string(), obs, ctrl);
}

std::vector<std::string> check_grid(const campaign_grid& grid) {
  std::vector<std::string> warnings;
  const std::size_t seeds = grid.seeds.size();
  for (std::size_t group = 0; group < grid.groups(); group += grid.groups_per_settings()) {
    // Visits one point for each folder and settings, the first run of its first group. With 3
    // groups per settings and 10 seeds, the indexes are 0, 30, 60 and so on.
    const grid_point point = point_at(grid, group * seeds);
    const std::filesystem::path& folder = grid.folders[point.folder];
    std::vector<std::string> found;
    const observer checked(folder, found, point.overrides);
    if (grid.recorded.empty()) {
      const controller ctrl(folder, found);
      // The vehicle is built only so that its files are read and a bad one throws; it and its
      // generator are then dropped.
      random_generator scratch;
      const auv vehicle(folder, scratch);
    }
    add_once(warnings, std::move(found));
  }
  return warnings;
}

}  // namespace psse
