// psse.run, psse.campaign and psse.read_configuration: the same C++ code as
// `psse run --no-draw` and `psse campaign`, the interpreter's lock released
// while it runs.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/campaign/campaign_run.h"
#include "app/campaign/campaign_runner.h"
#include "app/interrupt_watch.h"
#include "app/trace_csv.h"
#include "observer/observer.h"
#include "python/bindings.h"
#include "python/python_run.h"
#include "vehicle/auv.h"
#include "vehicle/controller.h"

namespace py = pybind11;

namespace psse {

namespace {

// The vector's storage handed over to numpy, not copied.
template <class T>
py::array_t<T> to_numpy(std::vector<T>&& values) {
  auto* owned = new std::vector<T>(std::move(values));
  py::capsule release(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>(static_cast<py::ssize_t>(owned->size()), owned->data(), release);
}

// "name=value" through the campaign's own parser, which knows the names
// and which of them are whole numbers.
setting_override checked_override(const std::string& name, double value) {
  const setting_axis axis = parse_setting(name + "=" + round_trip(value));
  return {axis.name, axis.values.front()};
}

// Ctrl-C stopped the C++ code (which held it back while it ran).
[[noreturn]] void raise_keyboard_interrupt(const std::string& message = "") {
  PyErr_SetString(PyExc_KeyboardInterrupt, message.c_str());
  throw py::error_already_set();
}

// A Ctrl-C that reached another thread (a notebook's kernel has several)
// is Python's to see: its handlers run, every so many steps, with the lock
// taken back for that moment. What they raise stays set for the return.
class python_signals {
 public:
  bool raised() {
    if (raised_) return true;
    if (++steps_ % steps_between_checks != 0) return false;
    py::gil_scoped_acquire locked;
    raised_ = PyErr_CheckSignals() != 0;
    return raised_;
  }
  bool seen() const { return raised_; }

 private:
  static constexpr int steps_between_checks = 32;
  int steps_ = 0;
  bool raised_ = false;
};

py::dict trace_dict(trace_columns_data&& trace) {
  py::dict columns;
  for (whole_column& c : trace.whole) columns[py::str(c.name)] = to_numpy(std::move(c.values));
  for (real_column& c : trace.real) columns[py::str(c.name)] = to_numpy(std::move(c.values));
  columns["phase"] = py::make_tuple(to_numpy(std::move(trace.phase)),
                                    py::make_tuple(phase_names[0], phase_names[1]));
  columns["status"] = py::make_tuple(
      to_numpy(std::move(trace.status)),
      py::make_tuple(status_names[0], status_names[1], status_names[2]));
  columns["__order__"] = trace.column_order;
  return columns;
}

py::dict run_binding(const std::filesystem::path& folder, std::uint32_t seed, int max_steps,
                     double p_inlier, const std::vector<std::pair<std::string, double>>& overrides,
                     int threads) {
  if (max_steps < 1) throw py::value_error("max_steps: must be at least 1");
  if (threads < 1) throw py::value_error("threads: must be at least 1");
  if (!(p_inlier >= 0 && p_inlier <= 1)) throw py::value_error("p_inlier: must be from 0 to 1");
  python_run_request request{folder, seed, max_steps, p_inlier, {}, threads, {}};
  for (const auto& [name, value] : overrides) {
    request.overrides.push_back(checked_override(name, value));
  }
  python_signals handlers;
  request.stop = [&] { return handlers.raised(); };
  python_run_report report;
  {
    py::gil_scoped_release unlocked;
    report = run_folder(request);
  }
  if (handlers.seen()) throw py::error_already_set();
  if (report.reason == run_end::cancelled) raise_keyboard_interrupt();
  py::dict result;
  result["trace"] = trace_dict(std::move(report.trace));
  result["steps"] = report.steps;
  result["reason"] = describe(report.reason);
  result["ended"] = short_name(report.reason);
  result["t"] = report.tally.t;
  result["waypoints_reached"] = report.waypoints_reached;
  result["waypoints"] = report.waypoints;
  result["entries_done"] = report.entries_done;
  result["entries"] = report.entries;
  result["estimating_steps"] = report.tally.estimating_steps;
  result["steps_holding_truth"] = report.tally.steps_holding_truth;
  result["boxes"] = report.tally.boxes;
  result["log"] = py::bytes(report.log).attr("decode")("latin-1");
  result["unbounded_range"] = report.unbounded_range;
  result["warnings"] = report.warnings;
  return result;
}

py::dict configuration_binding(const std::filesystem::path& folder) {
  std::vector<std::string> warnings;
  const observer obs(folder, warnings);
  const controller ctrl(folder, warnings);
  random_generator rng;
  const auv vehicle(folder, rng);
  py::list walls, circles, waypoints;
  const basin_map& map = vehicle.map;
  for (int i = 0; i < map.wall_count(); ++i) {
    walls.append(py::make_tuple(map.wall_x1[i], map.wall_y1[i], map.wall_x2[i], map.wall_y2[i]));
  }
  for (int i = 0; i < map.circle_count(); ++i) {
    circles.append(py::make_tuple(map.circle_x[i], map.circle_y[i], map.circle_r[i]));
  }
  for (int i = 0; i < ctrl.nb_entries; ++i) {
    if (ctrl.kind[i] == entry_kind::waypoint) waypoints.append(py::make_tuple(ctrl.val1[i], ctrl.val2[i]));
  }
  py::dict c;
  c["walls"] = walls;
  c["circles"] = circles;
  c["waypoints"] = waypoints;
  c["m"] = obs.m;
  c["q"] = obs.q;
  c["budget_startup"] = obs.budget_startup;
  c["budget_tracking"] = obs.budget_tracking;
  c["p2"] = obs.p2;
  c["p3"] = obs.p3;
  c["p4"] = obs.p4;
  c["warnings"] = warnings;
  return c;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : ",") + p;
  return text;
}

// The options as `psse campaign` would read them from its command line, so
// that the same checks apply; the configuration's warnings.
std::vector<std::string> campaign_binding(
    const std::vector<std::filesystem::path>& dirs, const std::vector<std::string>& seeds,
    const std::vector<std::pair<std::string, std::vector<double>>>& settings,
    const std::vector<double>& p_inliers, const std::filesystem::path& out, int jobs,
    const std::string& part, bool traces, int max_steps) {
  if (dirs.empty()) throw py::value_error("dirs: at least one folder is needed");
  if (jobs < 0) throw py::value_error("jobs: must be 0 (one per core) or more");
  if (max_steps < 1) throw py::value_error("max_steps: must be at least 1");
  campaign_options o;
  o.grid.folders = dirs;
  o.grid.seeds = parse_seeds(joined(seeds));
  for (const auto& [name, values] : settings) {
    std::vector<std::string> texts;
    for (double v : values) texts.push_back(round_trip(v));
    setting_axis axis = parse_setting(name + "=" + joined(texts));
    for (const setting_axis& earlier : o.grid.settings) {
      if (earlier.name == axis.name) throw py::value_error("settings: " + name + " is set twice");
    }
    o.grid.settings.push_back(std::move(axis));
  }
  std::vector<std::string> p_texts;
  for (double p : p_inliers) p_texts.push_back(round_trip(p));
  o.grid.p_inliers = parse_p_inliers(joined(p_texts));
  o.part = parse_shard(part);
  o.out = out;
  o.jobs = jobs;
  o.traces = traces;
  o.max_steps = max_steps;
  // A bad file is a ConfigError with its file and line, before any run.
  std::vector<std::string> warnings = check_grid(o.grid);

  std::ostringstream table, messages;
  int status = 0;
  {
    py::gil_scoped_release unlocked;
    status = run_campaign(o, table, messages);
  }
  if (status == interrupted_exit_status) raise_keyboard_interrupt(messages.str());
  if (status == 2) throw py::value_error(messages.str());
  if (status != 0) throw std::runtime_error(messages.str());
  return warnings;
}

}  // namespace

void bind_runs(py::module_& m) {
  m.def("_run", &run_binding, py::arg("folder"), py::arg("seed"), py::arg("max_steps"),
        py::arg("p_inlier"), py::arg("overrides"), py::arg("threads"));
  m.def("_read_configuration", &configuration_binding, py::arg("folder"));
  m.def("_campaign", &campaign_binding, py::arg("dirs"), py::arg("seeds"), py::arg("settings"),
        py::arg("p_inliers"), py::arg("out"), py::arg("jobs"), py::arg("shard"),
        py::arg("traces"), py::arg("max_steps"));
}

}  // namespace psse
