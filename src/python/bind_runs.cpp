// psse.run, psse.campaign and psse.read_configuration: the same C++ code as
// `psse run --no-draw` and `psse campaign`, the interpreter's lock released
// while it runs.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/campaign/campaign_run.h"
#include "app/campaign/campaign_runner.h"
#include "config/failure.h"
#include "observer/observer.h"
#include "observer/recovery.h"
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

// A Python int of any size as the request's wide count: beyond the range
// it saturates, so that the request's check says what is allowed.
long long wide(const py::int_& value) {
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow > 0) return std::numeric_limits<long long>::max();
  if (overflow < 0) return std::numeric_limits<long long>::min();
  return v;
}

// An option_error said with the Python function's own names.
[[noreturn]] void raise_spelled(const option_error& e,
                                const std::map<std::string, std::string>& renamed) {
  const auto found = renamed.find(e.option());
  throw py::value_error(e.spelled(found == renamed.end() ? e.option() : found->second));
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
  if (trace.layout.set) {
    columns["status"] =
        py::make_tuple(to_numpy(std::move(trace.status)),
                       py::make_tuple(status_names[0], status_names[1], status_names[2]));
  }
  if (trace.layout.particles) {
    columns["pf_event"] = py::make_tuple(
        to_numpy(std::move(trace.pf_event)),
        py::make_tuple(particle_event_names[0], particle_event_names[1], particle_event_names[2]));
  }
  if (trace.layout.recovery) {
    columns["recovery"] = py::make_tuple(
        to_numpy(std::move(trace.recovery)),
        py::make_tuple(recovery_names[0], recovery_names[1], recovery_names[2], recovery_names[3]));
  }
  columns["__order__"] = trace.column_order;
  return columns;
}

py::dict run_binding(const std::filesystem::path& folder, const py::int_& seed,
                     const py::int_& max_steps, double p_inlier,
                     const std::vector<std::pair<std::string, double>>& overrides,
                     const py::int_& threads, const std::string& recovery, double range_tolerance,
                     double map_error) {
  run_request request;
  request.dir = folder;
  request.seed = wide(seed);
  request.max_steps = wide(max_steps);
  request.p_inlier = p_inlier;
  request.threads = wide(threads);
  request.range_tolerance = range_tolerance;
  request.map_error = map_error;
  for (const auto& [name, value] : overrides) request.overrides.push_back({name, value});
  python_signals handlers;
  python_run_report report;
  try {
    request.recovery = recovery_from_text(recovery);
    py::gil_scoped_release unlocked;
    report = run_folder(request, [&] { return handlers.raised(); });
  } catch (const option_error& e) {
    raise_spelled(e, {{"dir", "folder"}});
  } catch (const failure& e) {
    if (e.kind() != failure_kind::interrupted) throw;
    if (handlers.seen()) throw py::error_already_set();
    raise_keyboard_interrupt();
  }
  const start_report& start = report.start;
  py::dict result;
  result["trace"] = trace_dict(std::move(report.trace));
  result["steps"] = start.run.k;
  result["reason"] = describe(start.run.reason);
  result["ended"] = short_name(start.run.reason);
  result["t"] = start.tally.t;
  result["waypoints_reached"] = start.waypoints_reached;
  result["waypoints"] = start.waypoints;
  result["entries_done"] = start.entries_done;
  result["entries"] = start.entries;
  result["estimating_steps"] = start.tally.estimating_steps;
  result["steps_holding_truth"] = start.tally.steps_holding_truth;
  result["boxes"] = start.tally.boxes;
  result["recovery"] = rule_name(request.recovery);
  result["range_tolerance"] = request.range_tolerance;
  result["map_error"] = request.map_error;
  result["recoveries"] = start.tally.recoveries;
  result["steps_held"] = start.tally.steps_held;
  result["relocalisations"] = start.tally.relocalisations;
  result["steps_after_recovery"] = start.tally.steps_after_recovery;
  result["holding_after_recovery"] = start.tally.holding_after_recovery;
  result["reached_truly"] = start.tally.reached_truly;
  result["log"] = py::bytes(start.run.log).attr("decode")("latin-1");
  result["unbounded_range"] = start.run.unbounded_range;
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
    if (ctrl.kind[i] == entry_kind::waypoint)
      waypoints.append(py::make_tuple(ctrl.val1[i], ctrl.val2[i]));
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

// The names psse.campaign gives the request's options.
const std::map<std::string, std::string> campaign_names = {{"dir", "dirs"},
                                                           {"overrides", "settings"}};

std::vector<std::uint32_t> seeds_of(const py::object& seeds) {
  if (py::isinstance<py::str>(seeds)) return parse_seeds(seeds.cast<std::string>());
  std::vector<long long> given;
  for (const py::handle s : seeds) given.push_back(wide(s.cast<py::int_>()));
  return checked_seeds(given);
}

shard shard_of(const py::object& part) {
  if (part.is_none()) return {};
  if (py::isinstance<py::str>(part)) return parse_shard(part.cast<std::string>());
  const py::tuple t = py::tuple(part);
  if (t.size() != 2 || !py::isinstance<py::int_>(t[0]) || !py::isinstance<py::int_>(t[1])) {
    return parse_shard(py::str(part).cast<std::string>());
  }
  return checked_shard(wide(t[0].cast<py::int_>()), wide(t[1].cast<py::int_>()));
}

// The values of the recovery's axes, as psse.campaign gives them.
struct recovery_axes {
  std::vector<std::string> rules;
  std::vector<double> range_tolerances, map_errors;
};

campaign_options campaign_request(
    const std::vector<std::filesystem::path>& dirs, const py::object& seeds,
    const std::vector<std::pair<std::string, std::vector<double>>>& settings,
    const std::vector<double>& p_inliers, const recovery_axes& recovery,
    const std::filesystem::path& out, const py::int_& jobs, const py::object& part, bool traces,
    const py::int_& max_steps) {
  campaign_options o;
  o.grid.folders = dirs;
  o.grid.seeds = seeds_of(seeds);
  for (const auto& [name, values] : settings) {
    for (const setting_axis& earlier : o.grid.settings) {
      if (earlier.name == name) throw option_error("overrides", name + " is set twice");
    }
    o.grid.settings.push_back({name, values});
  }
  o.grid.recoveries = checked_recoveries(recovery.rules);
  o.grid.range_tolerances = checked_range_tolerances(recovery.range_tolerances);
  o.grid.map_errors = checked_map_errors(recovery.map_errors);
  o.grid.p_inliers = p_inliers;
  o.grid.base.max_steps = wide(max_steps);
  o.part = shard_of(part);
  o.out = out;
  o.jobs = wide(jobs);
  o.traces = traces;
  return o;
}

// The configuration's warnings and those the runs found, each once.
std::vector<std::string> campaign_binding(
    const std::vector<std::filesystem::path>& dirs, const py::object& seeds,
    const std::vector<std::pair<std::string, std::vector<double>>>& settings,
    const std::vector<double>& p_inliers, const std::vector<std::string>& recoveries,
    const std::vector<double>& range_tolerances, const std::vector<double>& map_errors,
    const std::filesystem::path& out, const py::int_& jobs, const py::object& part, bool traces,
    const py::int_& max_steps) {
  std::vector<std::string> warnings;
  try {
    campaign_options o = campaign_request(dirs, seeds, settings, p_inliers,
                                          {recoveries, range_tolerances, map_errors}, out, jobs,
                                          part, traces, max_steps);
    o.warning = [&](const std::string& w) { warnings.push_back(w); };
    std::ostringstream table, progress;
    py::gil_scoped_release unlocked;
    run_campaign(o, table, progress);
  } catch (const option_error& e) {
    raise_spelled(e, campaign_names);
  } catch (const failure& e) {
    if (e.kind() == failure_kind::interrupted) raise_keyboard_interrupt(e.what());
    throw;
  }
  return warnings;
}

}  // namespace

void bind_runs(py::module_& m) {
  m.attr("default_max_steps") = default_max_steps;
  m.attr("default_p_inlier") = run_p_inlier;
  m.def("_run", &run_binding, py::arg("folder"), py::arg("seed"), py::arg("max_steps"),
        py::arg("p_inlier"), py::arg("overrides"), py::arg("threads"), py::arg("recovery"),
        py::arg("range_tolerance"), py::arg("map_error"));
  m.def("_read_configuration", &configuration_binding, py::arg("folder"));
  m.def("_campaign", &campaign_binding, py::arg("dirs"), py::arg("seeds"), py::arg("settings"),
        py::arg("p_inliers"), py::arg("recoveries"), py::arg("range_tolerances"),
        py::arg("map_errors"), py::arg("out"), py::arg("jobs"), py::arg("shard"), py::arg("traces"),
        py::arg("max_steps"));
}

}  // namespace psse
