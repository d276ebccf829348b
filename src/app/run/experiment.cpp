#include "app/run/experiment.h"

#include <utility>

#include "app/files/result_files.h"
#include "app/run/run_request.h"
#include "estimation/range_geometry.h"
#include "vehicle/basin_error.h"

namespace psse {

namespace {

constexpr const char* log_file = "info.txt";

std::string png_name(const char* bitmap) {
  return std::filesystem::path(bitmap).replace_extension(".png").string();
}

// A frame's world window; not the observer's box, which has intervals.
struct world_rect {
  double x_min, x_max, y_min, y_max;
};

// The world window of each frame: the basin's extent for the set
// inversion, with a margin for the scene panes, fixed time windows for the
// curves.
enum class extent { basin, basin_with_margin, fixed };

struct world_window {
  pane_id id;
  extent kind;
  world_rect fixed{};
};

// Room around the basin in the scene panes, so that the walls are not on
// the edge, in metres.
constexpr double scene_margin = 0.2;
// The time curves' span in seconds: the bundled experiment lasts 11.68 s.
// The heading curve has its own, longer span, and ±3 rad.
constexpr double curve_seconds = 16.3;
constexpr double heading_seconds = 20.6;
// The diagram of the window's ranges is centred on the vehicle, ±10 m.
constexpr double diagram_reach = 10;

constexpr std::array<world_window, pane_count> world_windows = {{
    {set_inversion_pane, extent::basin},
    {true_view_pane, extent::basin_with_margin},
    {tube_pane, extent::basin_with_margin},
    {diagram_pane, extent::fixed, {-diagram_reach, diagram_reach, -diagram_reach, diagram_reach}},
    {range_pane, extent::fixed, {0, curve_seconds, 0, 16}},  // ranges, m
    {x_pane, extent::fixed, {0, curve_seconds, 0, 10}},      // m
    {y_pane, extent::fixed, {0, curve_seconds, 0, 10}},      // m
    {heading_pane, extent::fixed, {0, heading_seconds, -3, 3}},
    {speed_pane, extent::fixed, {0, curve_seconds, -1, 5}},  // m/s
    {plane_pane, extent::basin_with_margin},
    {curves_pane, extent::fixed, {0, curve_seconds, 0, 100}},  // outliers in the window
}};
static_assert(rows_in_pane_order(world_windows));

// Only the first end of every wall enters: for a closed outline these are
// all its corners.
world_rect basin_extent(const basin_map& map) {
  return {list_minimum(map.wall_x1), list_maximum(map.wall_x1), list_minimum(map.wall_y1),
          list_maximum(map.wall_y1)};
}

world_rect window_of(const world_window& w, const world_rect& basin) {
  if (w.kind == extent::basin) return basin;
  if (w.kind == extent::basin_with_margin) {
    return {basin.x_min - scene_margin, basin.x_max + scene_margin, basin.y_min - scene_margin,
            basin.y_max + scene_margin};
  }
  return w.fixed;
}

}  // namespace

experiment::experiment(run_context& ctx, experiment_folders folders)
    : ctx_(ctx), folders_(std::move(folders)) {}

std::vector<std::string> experiment::open() {
  // A save that a killed run left unfinished is completed before anything
  // else, even when the configuration then turns out to be bad.
  if (folders_.save_results) opening_problems_ = finish_result_set(results_folder());
  std::vector<std::string> warnings;
  ctx_.state.frames.fill(repere{});
  ctx_.obs = observer(folders_.config, warnings);
  ctx_.ctrl = controller(folders_.config, warnings);
  controller_built_ = true;
  ctx_.vehicle = auv(folders_.config, ctx_.rng);
  vehicle_built_ = true;
  return warnings;
}

void experiment::set_up_frames(const auv& vehicle) {
  const world_rect basin = basin_extent(vehicle.map);
  for (const world_window& w : world_windows) {
    const world_rect b = window_of(w, basin);
    ctx_.state.frames[w.id].setup(ctx_.panes[w.id], b.x_min, b.x_max, b.y_min, b.y_max);
  }
}

start_result experiment::start(const start_options& options) {
  begin_start(options);
  while (advance()) {
  }
  return finish_start();
}

void experiment::begin_start(const start_options& options) {
  // Likewise here, so that this run starts from one whole set. What the
  // opening found is reported now, unless it is found again.
  start_result result;
  if (folders_.save_results) result.write_errors = finish_result_set(results_folder());
  if (result.write_errors.empty()) result.write_errors = std::move(opening_problems_);
  opening_problems_.clear();

  // Everything a run reads is read first: a bad file stops it here, with
  // the previous log and pictures untouched.
  observer fresh_observer(folders_.config, result.warnings, options.overrides);
  if (!controller_built_) {
    ctx_.ctrl = controller(folders_.config, result.warnings);
    controller_built_ = true;
  }
  auv fresh_vehicle(folders_.config, ctx_.rng);
  if (options.map_error > 0) {
    move_basin(fresh_vehicle.map, options.map_error, static_cast<std::uint32_t>(options.seed));
  }

  ctx_.state.t = 0.0;
  ctx_.state.dt = run_dt;
  ctx_.state.p_inlier = options.p_inlier;
  ctx_.state.threads =
      run_threads(options.auto_threads, options.threads, options.run.estimators, fresh_observer.m);
  // The frames follow the vehicle held now, the one the previous run left;
  // a window that never had one uses the new one.
  set_up_frames(vehicle_built_ ? ctx_.vehicle : fresh_vehicle);
  vehicle_built_ = true;

  fresh_observer.recovery = options.recovery;

  pending_ = std::move(result);
  png_ = options.png;
  run_.emplace(ctx_, std::move(fresh_observer), std::move(fresh_vehicle), options.run);
}

bool experiment::advance() { return run_ && run_->advance(); }

start_result experiment::finish_start() {
  start_result result = std::move(pending_);
  pending_ = {};
  result.run = run_->result();
  run_.reset();
  if (folders_.save_results && result.run.reason != run_end::cancelled) {
    for (std::string& e : save_results(result.run, png_)) {
      result.write_errors.push_back(std::move(e));
    }
  }
  return result;
}

std::vector<std::string> experiment::save_results(const run_result& run, bool png) const {
  std::vector<result_file> files{{log_file, run.log}};
  for (std::size_t i = 0; i < pane_count; ++i) {
    const pane& p = ctx_.panes[i];
    if (p.is_null()) continue;
    files.push_back({pane_layout[i].bitmap, p.bitmap_bytes()});
    if (png) files.push_back({png_name(pane_layout[i].bitmap), p.png_bytes()});
  }
  // A picture the toolkit could not encode comes back empty.
  for (std::size_t f = 1; f < files.size(); ++f) {
    if (files[f].bytes.empty()) {
      return {(folders_.output / files[f].name).string() + ": cannot be encoded"};
    }
  }
  return write_result_set(results_folder(), files);
}

result_folder experiment::results_folder() const {
  std::vector<std::string> names{log_file};
  for (const pane_entry& entry : pane_layout) {
    names.emplace_back(entry.bitmap);
    names.push_back(png_name(entry.bitmap));
  }
  return {folders_.output, names};
}

}  // namespace psse
