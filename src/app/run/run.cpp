/*
 * Drives simulated runs from request to report. run builds a session, opens it, starts it as often
 * as asked, sends each step to the traces, then commits them and makes the figures. A start passes
 * through begin_start, repeated advance calls and finish_start, and start merely chains the three.
 * Between those calls active_ holds the report being filled and the caller's hooks, while the
 * context lives on across starts.
 */
#include "app/run/run.h"

#include <chrono>
#include <iostream>
#include <optional>

#include "app/figures/figure_maker.h"
#include "app/run/run_traces.h"
#include "app/run/trace_csv.h"
#include "config/failure.h"
#include "vehicle/auv.h"

namespace psse {

namespace {

using wall_clock = std::chrono::steady_clock;

// The trace the figures of a run are made from, kept beside them.
constexpr const char* figure_trace_name = "trace.csv";

start_options options_of(const run_request& r) {
  start_options options;
  options.png = r.png;
  options.run.max_steps = static_cast<int>(r.max_steps);
  options.p_inlier = r.p_inlier;
  options.overrides = r.overrides;
  options.threads = static_cast<int>(r.threads);
  options.auto_threads = r.auto_threads;
  options.recovery = r.recovery;
  options.run.range_tolerance = r.range_tolerance;
  options.map_error = r.map_error;
  options.seed = r.seed;
  options.run.estimators = r.estimators;
  options.run.particles = r.particles;
  options.run.particle_seed = particle_seed_of(r.seed);
  return options;
}

// An existing folder is no error: create_directories then leaves ec clear, so only a real failure
// throws.
void make_folder(const std::filesystem::path& folder, const char* what) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    throw failure(failure_kind::system,
                  folder.string() + ": cannot create the " + what + ": " + ec.message(),
                  folder.string());
  }
}

bool figures_made(const run_request& r, const run_hooks& hooks) {
  figure_request request;
  request.input = *r.figures / figure_trace_name;
  request.config = r.dir;
  request.out = *r.figures;
  request.formats = r.figure_formats;
  return make_figures(request, hooks.out ? *hooks.out : std::cout,
                      hooks.err ? *hooks.err : std::cerr) == 0;
}

[[noreturn]] void stopped(const start_report& start, bool saved) {
  const std::string run = "Run " + std::to_string(start.number);
  throw failure(failure_kind::interrupted, saved ? run + " was saved, then stopped by Ctrl-C."
                                                 : run + " stopped by Ctrl-C at step " +
                                                       std::to_string(start.run.k) +
                                                       ": nothing saved.");
}

}  // namespace

trace_layout trace_layout_of(const run_request& request) {
  trace_layout layout;
  layout.set = runs_set_estimator(request.estimators);
  // Recovery columns need both the set estimator and a rule: with the particle filter alone, a
  // rule in the request adds none.
  layout.recovery = layout.set && request.recovery != recovery_rule::none;
  layout.particles = runs_particle_filter(request.estimators);
  return layout;
}

std::string open_basin_warning(const std::filesystem::path& dir) {
  return (dir / auv_file).lexically_normal().string() +
         ": warning: a sonar beam met no wall: the basin is not closed";
}

// The comma operator runs the check before the request is copied and before the context or
// experiment is built, so a refused request throws with neither made. Members are initialised in
// declaration order, which puts ctx_ ahead of the experiment_ that is given it.
run_session::run_session(const run_request& request)
    : request_((check_run_request(request), request)),
      ctx_(request.draw),
      experiment_(ctx_, {request.dir, request.results_folder(), request.save_results}) {
  ctx_.rng.state = static_cast<std::uint32_t>(request.seed);
}

// reported_ lets a text through once per session; a repeat is neither stored nor passed to the
// hook.
void run_session::warn(const std::vector<std::string>& found, const run_hooks& hooks) {
  for (const std::string& w : found) {
    if (!reported_.insert(w).second) continue;
    warnings_.push_back(w);
    if (hooks.warning) hooks.warning(w);
  }
}

void run_session::open(const run_hooks& hooks) {
  // Cleared first, so an open that throws leaves it false and begin_start opens again.
  opened_ = false;
  warn(experiment_.open(), hooks);
  opened_ = true;
}

// What a start in progress needs until it is reported; it stays in one
// place, since the step hook refers to it.
struct run_session::active_start {
  start_report report;
  run_hooks hooks;
  wall_clock::time_point began;
};

run_session::~run_session() = default;

start_report run_session::start(const run_hooks& hooks) {
  begin_start(hooks);
  while (advance()) {
  }
  return finish_start();
}

void run_session::begin_start(const run_hooks& hooks) {
  if (!opened_) {
    // What the failed opening left undone, and the draws it made, must not
    // show in the numbers.
    ctx_.rng.state = static_cast<std::uint32_t>(request_.seed);
    open(hooks);
  }
  auto active = std::make_unique<active_start>();
  active->hooks = hooks;
  start_report& report = active->report;
  report.number = starts_done_ + 1;
  report.first_entry = ctx_.ctrl.current;
  start_options options = options_of(request_);
  // The hooks below capture this raw pointer. Moving the unique_ptr into active_ later changes the
  // owner but not the address, so it stays good until finish_start lets the object go.
  active_start* a = active.get();
  options.run.on_step = [a](const step_record& r) {
    a->report.tally.add(r);
    if (a->hooks.step) a->hooks.step(a->report.number, r);
  };
  options.run.cancelled = [a] { return a->hooks.cancelled && a->hooks.cancelled(); };
  active->began = wall_clock::now();
  experiment_.begin_start(options);
  // Reached only if the experiment began: when it throws, the count stays as it was and the next
  // attempt gets the same number.
  ++starts_done_;
  active_ = std::move(active);
}

// False also when no start is in progress.
bool run_session::advance() { return active_ && experiment_.advance(); }

start_report run_session::finish_start() {
  // Taking ownership here empties active_, so the session is no longer in a start even if the save
  // throws, while the hooks live until this function returns.
  std::unique_ptr<active_start> active = std::move(active_);
  start_report report = std::move(active->report);
  start_result result = experiment_.finish_start();
  report.seconds = std::chrono::duration<double>(wall_clock::now() - active->began).count();
  report.run = std::move(result.run);
  report.problems = std::move(result.write_errors);
  report.warnings = std::move(result.warnings);
  if (report.run.unbounded_range) report.warnings.push_back(open_basin_warning(request_.dir));
  warn(report.warnings, active->hooks);
  const controller& ctrl = ctx_.ctrl;
  report.entries_done = ctrl.current;
  report.entries = ctrl.nb_entries;
  report.waypoints_reached = waypoints_between(ctrl, report.first_entry, ctrl.current);
  report.waypoints = waypoints_between(ctrl, 0, ctrl.nb_entries);
  return report;
}

bool run_report::saved_everything() const {
  for (const start_report& s : starts) {
    if (!s.problems.empty()) return false;
  }
  return !figures_failed;
}

run_report run(const run_request& request, const run_hooks& hooks) {
  run_session session(request);  // checks the request before anything is made
  if (request.save_results) make_folder(request.results_folder(), "output folder");
  if (request.figures) make_folder(*request.figures, "figures folder");
  std::vector<std::filesystem::path> trace_files;
  if (request.trace) trace_files.push_back(*request.trace);
  if (request.figures) trace_files.push_back(*request.figures / figure_trace_name);
  run_traces traces(trace_files, trace_layout_of(request), hooks.out ? *hooks.out : std::cout);
  run_hooks traced = hooks;
  traced.step = [&](int start, const step_record& r) {
    traces.write(start, r);
    if (hooks.step) hooks.step(start, r);
  };

  run_report report;
  session.open(traced);
  for (long long n = 0; n < request.starts; ++n) {
    start_report start = session.start(traced);
    // Either stop in this loop throws past traces.commit(), so the traces of earlier starts in
    // this run are not committed either.
    if (start.run.reason == run_end::cancelled) stopped(start, false);
    if (hooks.start_done) hooks.start_done(start);
    report.starts.push_back(std::move(start));
    // A stop asked for during the save let it finish.
    if (hooks.cancelled && hooks.cancelled()) stopped(report.starts.back(), true);
  }
  report.warnings = session.warnings();
  // The figures are made from the trace in their folder, so it has to be committed before
  // figures_made reads it.
  traces.commit();
  // After a failed save no figures are tried and figures_failed stays false; the problems of the
  // starts already make saved_everything false.
  if (request.figures && report.saved_everything())
    report.figures_failed = !figures_made(request, hooks);
  return report;
}

}  // namespace psse
