#include "app/experiment.h"

#include <utility>

#include "app/result_files.h"
#include "estimation/range_geometry.h"

namespace psse {

namespace {

constexpr const char* log_file = "info.txt";

// The world windows of the eleven frames: the basin's extent for the
// set inversion, with a margin for the scene panes, fixed time windows for
// the curves.
struct world_window {
  double x_min, x_max, y_min, y_max;
};

std::array<world_window, pane_count> world_windows(const basin_map& map) {
  // Only the first end of every wall enters: for a closed outline these
  // are all its corners.
  const double xmin = list_minimum(map.wall_x1), xmax = list_maximum(map.wall_x1);
  const double ymin = list_minimum(map.wall_y1), ymax = list_maximum(map.wall_y1);
  const world_window basin_with_margin{xmin - 0.2, xmax + 0.2, ymin - 0.2, ymax + 0.2};
  return {{
      {xmin, xmax, ymin, ymax},
      basin_with_margin,
      basin_with_margin,
      {-10, 10, -10, 10},
      {0, 16.3, 0, 16},
      {0, 16.3, 0, 10},
      {0, 16.3, 0, 10},
      {0, 20.6, -3, 3},
      {0, 16.3, -1, 5},
      basin_with_margin,
      {0, 16.3, 0, 100},
  }};
}

}  // namespace

experiment::experiment(run_context& ctx, experiment_folders folders)
    : ctx_(ctx), folders_(std::move(folders)) {}

std::vector<std::string> experiment::open() {
  std::vector<std::string> warnings;
  ctx_.frames.fill(repere{});
  ctx_.obs = observer(folders_.config, warnings);
  ctx_.ctrl = controller(folders_.config, warnings);
  controller_built_ = true;
  ctx_.vehicle = auv(folders_.config, ctx_.rng);
  vehicle_built_ = true;
  return warnings;
}

void experiment::set_up_frames(const auv& vehicle) {
  const auto windows = world_windows(vehicle.map);
  for (std::size_t i = 0; i < pane_count; ++i) {
    const world_window& w = windows[i];
    ctx_.frames[i].setup(ctx_.panes[i], w.x_min, w.x_max, w.y_min, w.y_max);
  }
}

start_result experiment::start(const start_options& options) {
  // Everything a run reads is read first: a bad file stops it here, with
  // the previous log and pictures untouched.
  start_result result;
  observer fresh_observer(folders_.config, result.warnings);
  if (!controller_built_) {
    ctx_.ctrl = controller(folders_.config, result.warnings);
    controller_built_ = true;
  }
  auv fresh_vehicle(folders_.config, ctx_.rng);

  ctx_.t = 0.0;
  ctx_.dt = 0.01;
  ctx_.p_inlier = 0.5;
  // The frames follow the vehicle held now, the one the previous run left;
  // a window that never had one uses the new one.
  set_up_frames(vehicle_built_ ? ctx_.vehicle : fresh_vehicle);
  vehicle_built_ = true;

  result.run =
      run_simulation(ctx_, std::move(fresh_observer), std::move(fresh_vehicle), options.run);
  if (result.run.reason != run_end::cancelled) {
    result.write_errors = save_results(result.run, options.png);
  }
  return result;
}

std::vector<std::string> experiment::save_results(const run_result& run, bool png) const {
  const std::filesystem::path& out = folders_.output;
  std::vector<std::string> errors = write_all_or_none(
      {{out / log_file, [&](const std::filesystem::path& p) { return write_bytes(p, run.log); }}});

  std::vector<pending_file> pictures;
  for (std::size_t i = 0; i < pane_count; ++i) {
    const pane& p = ctx_.panes[i];
    if (p.is_null()) continue;
    const std::filesystem::path bitmap = out / pane_layout[i].bitmap;
    pictures.push_back(
        {bitmap, [&p](const std::filesystem::path& to) { return p.save_bitmap(to.string()); }});
    if (png) {
      std::filesystem::path png_path = bitmap;
      png_path.replace_extension(".png");
      pictures.push_back(
          {png_path, [&p](const std::filesystem::path& to) { return p.save_png(to.string()); }});
    }
  }
  for (std::string& e : write_all_or_none(pictures)) errors.push_back(std::move(e));
  return errors;
}

}  // namespace psse
