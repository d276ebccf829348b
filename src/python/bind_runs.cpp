// psse.run, psse.campaign and psse.read_configuration: the same C++ code as
// `psse run --no-draw` and `psse campaign`, the interpreter's lock released
// while it runs.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/campaign/campaign_run.h"
#include "app/campaign/campaign_runner.h"
#include "app/campaign/grid.h"
#include "app/run/run_estimate.h"
#include "app/run/run_request.h"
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
  // The vector object moves to the heap because its storage has to outlive this call; the move
  // takes the buffer over without copying the elements.
  auto* owned = new std::vector<T>(std::move(values));
  // The capsule owns the vector from here on: its destructor deletes it once no Python object
  // refers to the capsule any more.
  py::capsule release(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  // Giving the capsule as the array's base makes numpy refer to the data where it lies and keep
  // the capsule alive; without a base, pybind11 would copy the elements.
  return py::array_t<T>(static_cast<py::ssize_t>(owned->size()), owned->data(), release);
}

// A Python int of any size as the request's wide count: beyond the range
// it saturates, so that the request's check says what is allowed.
long long wide(const py::int_& value) {
  // This call reports a value out of range through overflow, as 1 or -1, instead of raising
  // OverflowError. So 10**30 becomes the largest long long and -10**30 the smallest, and every
  // other int passes unchanged.
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow > 0) return std::numeric_limits<long long>::max();
  if (overflow < 0) return std::numeric_limits<long long>::min();
  return v;
}

// An option_error said with the Python function's own names.
[[noreturn]] void raise_spelled(const option_error& e,
                                const std::map<std::string, std::string>& renamed) {
  // An option missing from the map keeps its own name; with dir mapped to folder, only dir is
  // spelled differently.
  const auto found = renamed.find(e.option());
  throw py::value_error(e.spelled(found == renamed.end() ? e.option() : found->second));
}

// Ctrl-C stopped the C++ code (which held it back while it ran).
[[noreturn]] void raise_keyboard_interrupt(const std::string& message = "") {
  // error_already_set takes over the Python error that is pending, so the error must be set first.
  // Both lines need the interpreter's lock, which callers have again once their gil_scoped_release
  // is gone.
  PyErr_SetString(PyExc_KeyboardInterrupt, message.c_str());
  throw py::error_already_set();
}

// A Ctrl-C that reached another thread (a notebook's kernel has several)
// is Python's to see: its handlers run, every so many steps, with the lock
// taken back for that moment. What they raise stays set for the return.
class python_signals {
 public:
  // The first true is final: later calls return at once and run no handler, so the exception
  // already set stays untouched until it is thrown.
  bool raised() {
    if (raised_) return true;
    // Taking the lock may mean waiting for other Python threads, so only one call in 32 goes on:
    // calls 1 to 31 return false here, call 32 checks the signals.
    if (++steps_ % steps_between_checks != 0) return false;
    // The caller runs with the lock released, and PyErr_CheckSignals may be called only while
    // holding it. It is given back when this function returns.
    py::gil_scoped_acquire locked;
    // A nonzero result means that a Python handler raised, and that its exception is now this
    // thread's pending error.
    raised_ = PyErr_CheckSignals() != 0;
    return raised_;
  }
  // Lets the catch blocks tell a handler's exception, which is pending, from an interruption
  // noticed by the C++ code, for which no Python error is set yet.
  bool seen() const { return raised_; }

 private:
  static constexpr int steps_between_checks = 32;
  int steps_ = 0;
  bool raised_ = false;
};

// Takes the trace apart: each column's storage moves into a numpy array, so the caller must not
// read the columns afterwards. The layout and the column order are only read.
py::dict trace_dict(trace_columns_data&& trace) {
  py::dict columns;
  for (whole_column& c : trace.whole) columns[py::str(c.name)] = to_numpy(std::move(c.values));
  for (real_column& c : trace.real) columns[py::str(c.name)] = to_numpy(std::move(c.values));
  // A column of codes goes out as a pair, the array of codes and the tuple of their names, so
  // Python needs no copy of the names.
  columns["phase"] = py::make_tuple(to_numpy(std::move(trace.phase)),
                                    py::make_tuple(phase_names[0], phase_names[1]));
  // The optional columns follow the layout: what the layout leaves out has no key at all, rather
  // than an empty array.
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
  // The dict was filled kind by kind, so its insertion order reflects that and nothing else. The
  // column order travels as an entry of its own, which is not a column.
  columns["__order__"] = trace.column_order;
  return columns;
}

using named_values = std::vector<std::pair<std::string, double>>;

// What psse.run and psse.estimate both take: how the estimators run.
struct estimating_arguments {
  // The bindings fill this struct by position, in braces, so the order of the fields is part of
  // its interface. Several neighbours share a type: exchanging recovery and estimator would still
  // compile. The integers stay Python objects until fill_estimating converts them with wide().
  py::int_ seed;
  double p_inlier = run_p_inlier;
  named_values overrides;
  py::object threads;  // a count, or "auto"
  std::string recovery, estimator;
  double range_tolerance = 0;
  py::int_ particles;
  named_values particle_settings;
};

// Throws option_error for a text that names no rule, estimator or setting.
void fill_estimating(run_request& request, const estimating_arguments& a) {
  // From here on Python objects are read, so the lock must be held; callers run this before they
  // release it.
  request.seed = wide(a.seed);
  request.p_inlier = a.p_inlier;
  // A str asks for the automatic count, and request.threads is then left alone. Anything else has
  // to be a Python int, which wide() saturates.
  request.auto_threads = py::isinstance<py::str>(a.threads);
  if (!request.auto_threads) request.threads = wide(a.threads.cast<py::int_>());
  request.range_tolerance = a.range_tolerance;
  // Overrides are appended in the given order, without a check of names or duplicates here.
  for (const auto& [name, value] : a.overrides) request.overrides.push_back({name, value});
  request.recovery = recovery_from_text(a.recovery);
  request.estimators = estimators_from_text(a.estimator);
  request.particles.count = wide(a.particles);
  for (const auto& [name, value] : a.particle_settings) {
    // Applied one at a time after the count is set, in the order given.
    set_particle_setting(request.particles, name, value);
  }
}

// The request's estimating options, as the result says what was asked.
void add_asked(py::dict& result, const run_request& request) {
  // Read back from the request rather than from the arguments, so the result shows what the texts
  // were understood as. The particle count is reported as 0 when no particle filter runs, whatever
  // was asked.
  result["estimator"] = estimators_text(request.estimators);
  result["particles"] = runs_particle_filter(request.estimators) ? request.particles.count : 0;
  result["recovery"] = rule_name(request.recovery);
  result["range_tolerance"] = request.range_tolerance;
}

// Shared by runs and estimates, so that the same figures have the same keys in both results.
void add_tally(py::dict& result, const run_tally& tally) {
  result["t"] = tally.t;
  result["estimating_steps"] = tally.estimating_steps;
  result["steps_holding_truth"] = tally.steps_holding_truth;
  result["boxes"] = tally.boxes;
  result["recoveries"] = tally.recoveries;
  result["steps_held"] = tally.steps_held;
  result["relocalisations"] = tally.relocalisations;
  result["steps_after_recovery"] = tally.steps_after_recovery;
  result["holding_after_recovery"] = tally.holding_after_recovery;
}

// A failure of a run or an estimate as the Python exception it becomes.
[[noreturn]] void raise_run_failure(const failure& e, const python_signals& handlers) {
  // A bare throw passes on the exception being handled, so this function may be called only from
  // inside a catch block. The registered translator then turns bad input into a ValueError and a
  // system failure into a FileError.
  if (e.kind() != failure_kind::interrupted) throw;
  // The handler's own exception is pending and goes on to Python as it is, even if it is not a
  // KeyboardInterrupt. Only without one is a new KeyboardInterrupt made.
  if (handlers.seen()) throw py::error_already_set();
  raise_keyboard_interrupt();
}

// Works in three stages: the arguments become a C++ request under the lock, the run goes on
// without it, and the report becomes a dict once the lock is back.
py::dict run_binding(const std::filesystem::path& folder, const py::int_& max_steps,
                     double map_error, const estimating_arguments& arguments) {
  run_request request;
  request.dir = folder;
  request.max_steps = wide(max_steps);
  request.map_error = map_error;
  // Declared before the try block because the catch clause asks it who interrupted the run.
  python_signals handlers;
  python_run_report report;
  try {
    // Inside the try block since an unknown name throws option_error, and ahead of the release
    // since it reads Python objects.
    fill_estimating(request, arguments);
    // The lock stays released to the end of the try block. An exception destroys this object on
    // its way out, so the catch clauses already hold the lock again and may raise Python errors.
    py::gil_scoped_release unlocked;
    // The callback is how the run learns of a Ctrl-C: once it returns true, an exception is
    // pending in Python.
    report = run_folder(request, [&] { return handlers.raised(); });
  } catch (const option_error& e) {
    raise_spelled(e, {{"dir", "folder"}});
  } catch (const failure& e) {
    raise_run_failure(e, handlers);
  }
  const start_report& start = report.start;
  py::dict result;
  // Only report.trace is emptied here; start refers to another member and is read further down.
  result["trace"] = trace_dict(std::move(report.trace));
  result["steps"] = start.run.k;
  result["reason"] = describe(start.run.reason);
  result["ended"] = short_name(start.run.reason);
  result["waypoints_reached"] = start.waypoints_reached;
  result["waypoints"] = start.waypoints;
  result["entries_done"] = start.entries_done;
  result["entries"] = start.entries;
  add_tally(result, start.tally);
  add_asked(result, request);
  result["map_error"] = request.map_error;
  // Added here and not in add_tally, because the results of an estimate have no such key.
  result["reached_truly"] = start.tally.reached_truly;
  // The log is handed over as bytes and decoded as Latin-1, which has a character for each of the
  // 256 byte values. Decoding therefore cannot fail, as it could with UTF-8.
  result["log"] = py::bytes(start.run.log).attr("decode")("latin-1");
  result["unbounded_range"] = start.run.unbounded_range;
  result["warnings"] = report.warnings;
  return result;
}

// Readings from a file, or CSV text named `name` in messages.
py::list estimate_binding(const std::filesystem::path& folder,
                          const std::optional<std::filesystem::path>& file,
                          const std::optional<std::string>& text, const std::string& name,
                          const estimating_arguments& arguments) {
  estimate_request request;
  request.run.dir = folder;
  if (file) request.readings = *file;
  // Text comes second and so wins over a file if both are given: readings then holds only the name
  // for messages, and the content travels in readings_text.
  if (text) {
    request.readings = name;
    request.readings_text = *text;
  }
  python_signals handlers;
  python_estimate_report report;
  try {
    // Only the estimating options are filled in; the map error and the step limit of run_binding
    // have no counterpart among these arguments.
    fill_estimating(request.run, arguments);
    py::gil_scoped_release unlocked;
    report = estimate_readings(request, [&] { return handlers.raised(); });
  } catch (const option_error& e) {
    raise_spelled(e, {{"dir", "folder"}});
  } catch (const failure& e) {
    raise_run_failure(e, handlers);
  }
  // Built after the try block, with the lock held again: one dict for each run of the report, in
  // the report's order.
  py::list runs;
  for (python_estimated_run& estimated : report.runs) {
    const estimated_run& r = estimated.run;
    py::dict result;
    // Moves the trace out of this run's entry, which is why the loop takes the entries by
    // non-const reference; r refers to the other member and stays whole.
    result["trace"] = trace_dict(std::move(estimated.trace));
    result["run"] = r.run;
    result["rows"] = r.rows;
    result["steps"] = r.steps;
    // An optional without a value becomes None, so Python can tell it from step 0. The cast to
    // py::object gives both branches one type.
    result["empty_at_k"] = r.empty_at_k ? py::object(py::int_(*r.empty_at_k)) : py::none();
    add_tally(result, r.tally);
    add_asked(result, request.run);
    result["particle_steps_holding_truth"] = r.particle_steps_holding_truth;
    result["has_truth"] = r.has_truth;
    result["unbounded_range"] = r.unbounded_range;
    result["set_seconds"] = r.set_seconds;
    result["particle_seconds"] = r.particle_seconds;
    result["summary"] = estimate_summary_text(r, request.run.estimators);
    // The warnings belong to the whole report, so each run's dict carries the same ones.
    result["warnings"] = report.warnings;
    runs.append(result);
  }
  return runs;
}

// Runs no estimate: it builds the objects that read the folder and copies their fields into a
// dict. The observer and the controller add their warnings to one list. The lock is held
// throughout.
py::dict configuration_binding(const std::filesystem::path& folder) {
  std::vector<std::string> warnings;
  const observer obs(folder, warnings);
  const controller ctrl(folder, warnings);
  // The vehicle's constructor requires a generator; a default one will do, since only the map is
  // read from the vehicle.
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
    // Entries of other kinds are passed over, so a waypoint's place in the list may differ from
    // its entry's index.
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

// None becomes an empty list, which leaves it to checked_seeds to say what no seeds means. Text
// has to be recognised before the loop, because a Python str is iterable too and would be walked
// character by character.
std::vector<std::uint32_t> seeds_of(const py::object& seeds) {
  if (seeds.is_none()) return checked_seeds({});
  if (py::isinstance<py::str>(seeds)) return parse_seeds(seeds.cast<std::string>());
  std::vector<long long> given;
  for (const py::handle s : seeds) given.push_back(wide(s.cast<py::int_>()));
  return checked_seeds(given);
}

// None gives a default-constructed shard, text goes to the parser, and a pair of ints goes to
// checked_shard.
shard shard_of(const py::object& part) {
  if (part.is_none()) return {};
  if (py::isinstance<py::str>(part)) return parse_shard(part.cast<std::string>());
  // Converts any iterable, so a list [1, 4] serves as well as the tuple (1, 4).
  const py::tuple t = py::tuple(part);
  // Whatever is not two ints is handed on as its text: (1, 2, 3) reaches parse_shard as "(1, 2,
  // 3)", so the parser judges it like any other string. The size is tested first, since t[0] and
  // t[1] need two elements.
  if (t.size() != 2 || !py::isinstance<py::int_>(t[0]) || !py::isinstance<py::int_>(t[1])) {
    return parse_shard(py::str(part).cast<std::string>());
  }
  return checked_shard(wide(t[0].cast<py::int_>()), wide(t[1].cast<py::int_>()));
}

// The values of the recovery's axes, as psse.campaign gives them; no rules
// given: the command's default.
struct recovery_axes {
  // Optional, so that no rules given and an empty list stay apart: the first takes the default,
  // the second goes to checked_recoveries.
  std::optional<std::vector<std::string>> rules;
  std::vector<double> range_tolerances, map_errors;
};

// The estimators' axes, as psse.campaign gives them.
struct estimator_axes {
  std::vector<std::string> kinds;
  std::vector<py::int_> particles;
  std::vector<std::pair<std::string, std::vector<double>>> particle_settings;
};

// What the grid runs on: seeds of simulated runs, or recorded readings
// (none given: simulated runs).
struct run_sources {
  // Kept as a raw object because it may be None, text or an iterable of ints, and because None
  // also tells that the caller gave no seeds.
  py::object seeds;
  std::vector<std::filesystem::path> readings;
};

// Turns the Python arguments into options with no Python object left in them as far as it converts
// ints, seeds and shard here, so it has to run under the lock. The steps are ordered, since some
// of them read the grid built so far.
campaign_options campaign_request(
    const std::vector<std::filesystem::path>& dirs, const run_sources& sources,
    const std::vector<std::pair<std::string, std::vector<double>>>& settings,
    const std::vector<double>& p_inliers, const recovery_axes& recovery,
    const estimator_axes& estimators, const std::filesystem::path& out, const py::int_& jobs,
    const py::object& part, bool traces, const py::int_& max_steps) {
  campaign_options o;
  o.grid.folders = dirs;
  // With recorded readings the seeds are not even parsed; use_recorded_readings is told below
  // whether any were given.
  if (sources.readings.empty()) o.grid.seeds = seeds_of(sources.seeds);
  for (const auto& [name, values] : settings) {
    // Compares each name with the axes already added, so of two entries with one name the second
    // throws. The option is called overrides here and reaches Python as settings, through
    // campaign_names.
    for (const setting_axis& earlier : o.grid.settings) {
      if (earlier.name == name) throw option_error("overrides", name + " is set twice");
    }
    o.grid.settings.push_back({name, values});
  }
  std::vector<long long> counts;
  for (const py::int_& n : estimators.particles) counts.push_back(wide(n));
  o.grid.estimators = checked_estimators(estimators.kinds, counts, estimators.particle_settings);
  // default_recoveries reads the grid, so the folders, seeds, settings and estimators have to be
  // in place before this line.
  o.grid.recoveries =
      recovery.rules ? checked_recoveries(*recovery.rules) : default_recoveries(o.grid);
  o.grid.range_tolerances = checked_range_tolerances(recovery.range_tolerances);
  o.grid.map_errors = checked_map_errors(recovery.map_errors);
  if (!sources.readings.empty()) {
    // Comes after the estimators, recoveries, tolerances and map errors are set, because it works
    // on the grid itself. The last argument is true when the caller gave seeds along with the
    // readings.
    use_recorded_readings(o.grid, sources.readings, !sources.seeds.is_none());
  }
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
    const std::vector<std::filesystem::path>& readings,
    const std::vector<std::pair<std::string, std::vector<double>>>& settings,
    const std::vector<double>& p_inliers, const std::optional<std::vector<std::string>>& recoveries,
    const std::vector<double>& range_tolerances, const std::vector<double>& map_errors,
    const estimator_axes& estimators, const std::filesystem::path& out, const py::int_& jobs,
    const py::object& part, bool traces, const py::int_& max_steps) {
  // Outside the try block, since the callback below appends to it by reference and it is returned
  // at the end.
  std::vector<std::string> warnings;
  try {
    campaign_options o = campaign_request(dirs, {seeds, readings}, settings, p_inliers,
                                          {recoveries, range_tolerances, map_errors}, estimators,
                                          out, jobs, part, traces, max_steps);
    // Called while the lock is released, so it appends to a C++ vector; Python's list is made from
    // it only on return.
    o.warning = [&](const std::string& w) { warnings.push_back(w); };
    // run_campaign needs two streams to write to. Both are local and dropped on return, so nothing
    // is printed in the Python session.
    std::ostringstream table, progress;
    // Placed after campaign_request has read the Python arguments. The lock returns at the end of
    // the try block, before a catch clause raises.
    py::gil_scoped_release unlocked;
    run_campaign(o, table, progress);
  } catch (const option_error& e) {
    raise_spelled(e, campaign_names);
  } catch (const failure& e) {
    // No python_signals object is involved here, so no exception is pending; the failure's message
    // goes into a new KeyboardInterrupt. Other failures go on to the translator.
    if (e.kind() == failure_kind::interrupted) raise_keyboard_interrupt(e.what());
    throw;
  }
  return warnings;
}

}  // namespace

// The underscored functions declare no default values, so a caller has to pass every argument. The
// defaults are published as module attributes instead, taken from the C++ constants so that the
// two sides agree.
void bind_runs(py::module_& m) {
  m.attr("default_max_steps") = default_max_steps;
  m.attr("default_p_inlier") = run_p_inlier;
  // Read from a default-constructed settings object, so it follows the default written in C++.
  m.attr("default_particles") = particle_settings{}.count;
  m.def(
      "_run",
      [](const std::filesystem::path& folder, const py::int_& max_steps, double map_error,
         const py::int_& seed, double p_inlier, const named_values& overrides,
         const py::object& threads, const std::string& recovery, double range_tolerance,
         const std::string& estimator, const py::int_& particles,
         const named_values& particle_settings) {
        // The braces follow the field order of estimating_arguments, not the order of this
        // lambda's parameters: estimator comes before range_tolerance here and after it above.
        return run_binding(folder, max_steps, map_error,
                           {seed, p_inlier, overrides, threads, recovery, estimator,
                            range_tolerance, particles, particle_settings});
      },
      py::arg("folder"), py::arg("max_steps"), py::arg("map_error"), py::arg("seed"),
      py::arg("p_inlier"), py::arg("overrides"), py::arg("threads"), py::arg("recovery"),
      py::arg("range_tolerance"), py::arg("estimator"), py::arg("particles"),
      py::arg("particle_settings"));
  m.def(
      "_estimate",
      [](const std::filesystem::path& folder, const std::optional<std::filesystem::path>& file,
         const std::optional<std::string>& text, const std::string& name, const py::int_& seed,
         double p_inlier, const named_values& overrides, const py::object& threads,
         const std::string& recovery, double range_tolerance, const std::string& estimator,
         const py::int_& particles, const named_values& particle_settings) {
        // The same field order as for _run; a new field in the struct has to be added in both
        // places.
        return estimate_binding(folder, file, text, name,
                                {seed, p_inlier, overrides, threads, recovery, estimator,
                                 range_tolerance, particles, particle_settings});
      },
      py::arg("folder"), py::arg("file"), py::arg("text"), py::arg("name"), py::arg("seed"),
      py::arg("p_inlier"), py::arg("overrides"), py::arg("threads"), py::arg("recovery"),
      py::arg("range_tolerance"), py::arg("estimator"), py::arg("particles"),
      py::arg("particle_settings"));
  m.def("_read_configuration", &configuration_binding, py::arg("folder"));
  // The Python name shard is paired by position with the parameter part, as the other names are
  // with theirs.
  m.def(
      "_campaign",
      [](const std::vector<std::filesystem::path>& dirs, const py::object& seeds,
         const std::vector<std::filesystem::path>& readings,
         const std::vector<std::pair<std::string, std::vector<double>>>& settings,
         const std::vector<double>& p_inliers,
         const std::optional<std::vector<std::string>>& recoveries,
         const std::vector<double>& range_tolerances, const std::vector<double>& map_errors,
         const std::vector<std::string>& estimators, const std::vector<py::int_>& particles,
         const std::vector<std::pair<std::string, std::vector<double>>>& particle_settings,
         const std::filesystem::path& out, const py::int_& jobs, const py::object& part,
         bool traces, const py::int_& max_steps) {
        // The three estimator arguments are grouped into an estimator_axes here, again by field
        // order.
        return campaign_binding(
            dirs, seeds, readings, settings, p_inliers, recoveries, range_tolerances, map_errors,
            {estimators, particles, particle_settings}, out, jobs, part, traces, max_steps);
      },
      py::arg("dirs"), py::arg("seeds"), py::arg("readings"), py::arg("settings"),
      py::arg("p_inliers"), py::arg("recoveries"), py::arg("range_tolerances"),
      py::arg("map_errors"), py::arg("estimators"), py::arg("particles"),
      py::arg("particle_settings"), py::arg("out"), py::arg("jobs"), py::arg("shard"),
      py::arg("traces"), py::arg("max_steps"));
}

}  // namespace psse
