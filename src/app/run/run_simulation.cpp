/*
 * Runs the experiment's loop one step per call of advance. A step moves the vehicle, turns its
 * readings into intervals, feeds the chosen estimators and, in the tracking phase, has the
 * controller compute the commands that the next step applies. The vehicle, observer, filter,
 * controller and clock live in the run_context, while the simulation_run keeps the commands, the
 * start-up count and the result between calls. Every ending goes through end, after which advance
 * does nothing.
 */
#include "app/run/run_simulation.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "config/number_text.h"
#include "vehicle/controller.h"

namespace psse {

namespace {

// "info.txt" is Latin-1 with CR LF line ends, as the original log is.
constexpr const char* log_line_end = "\r\n";
// Split in two because a hex escape takes every hex digit after it: written in one piece, the b
// would be read as part of \xE9.
constexpr const char* log_title =
    "D\xE9"
    "but";

std::string log_tail(int k, double t, double dt) {
  std::string s;
  s += "k = " + std::to_string(k) + log_line_end;
  s += "t = " + significant_digits(t, 6) + log_line_end;
  s += "dt = " + significant_digits(dt, 6) + log_line_end;
  return s;
}

}  // namespace

const char* describe(run_end reason) {
  switch (reason) {
    case run_end::controller_finished:
      return "the controller finished its list";
    case run_end::estimate_empty:
      return "the estimate became empty";
    case run_end::step_limit:
      return "the step limit was reached";
    case run_end::cancelled:
      return "the run was stopped";
  }
  return "";
}

const char* short_name(run_end reason) {
  switch (reason) {
    case run_end::controller_finished:
      return "finished";
    case run_end::estimate_empty:
      return "empty";
    case run_end::step_limit:
      return "step limit";
    case run_end::cancelled:
      return "stopped";
  }
  return "";
}

interval range_measurement(double d, double tolerance) {
  // A range of 20 gives about [19.98, 20.02], and with a tolerance of 0.5 about [19.48, 20.52].
  const interval R = d * interval(0.999, 1.001);
  if (tolerance == 0) return R;
  return R + interval(-tolerance, tolerance);
}

interval heading_measurement(double theta) { return interval(theta) + interval(-0.001, 0.001); }

// Both tests name the one value they exclude, so set_and_particles passes each of them.
bool runs_set_estimator(run_estimators e) { return e != run_estimators::particles; }
bool runs_particle_filter(run_estimators e) { return e != run_estimators::set; }

particle_model particle_model_of(const observer& obs, const run_state& state) {
  particle_model model;
  model.dt = state.dt;
  model.p2 = obs.p2;
  model.p3 = obs.p3;
  model.p4 = obs.p4;
  model.domain = obs.bounds;
  model.map = obs.map;
  model.p_inlier = state.p_inlier;
  return model;
}

struct simulation_run::step_runner {
  simulation_run& run;

  // One step of either phase; the observer step is given the measurements.
  step_record measure_and_observe(bool tracking) {
    run_context& ctx = run.ctx_;
    ctx.state.t = ctx.state.t + ctx.state.dt;
    ++run.result_.k;
    step_record record;
    record.k = run.result_.k;
    record.t = ctx.state.t;
    record.tracking = tracking;
    // The true state and the commands are copied before vehicle.step, so the record holds the
    // state the step started from, though its t is already the time after it.
    record.x = ctx.vehicle.x;
    record.y = ctx.vehicle.y;
    record.theta = ctx.vehicle.theta;
    record.v = ctx.vehicle.v;
    record.u1 = run.u1_;
    record.u2 = run.u2_;
    record.reading = ctx.vehicle.step(ctx.state, ctx.rng, ctx.ctrl, run.u1_, run.u2_);
    if (std::isinf(record.reading.d)) run.result_.unbounded_range = true;
    const interval R = range_measurement(record.reading.d, run.options_.range_tolerance);
    const interval H = heading_measurement(record.reading.theta);
    const sonar_reading& r = record.reading;
    const double u1 = run.u1_, u2 = run.u2_;
    if (runs_set_estimator(run.options_.estimators)) {
      const auto began = estimator_clock::now();
      record.outcome =
          tracking ? ctx.obs.tracking_step(ctx.state, ctx.world(), u1, u2, R, r.alpha, r.flag, H)
                   : ctx.obs.startup_step(ctx.state, ctx.world(), u1, u2, R, r.alpha, r.flag, H);
      run.result_.set_seconds += seconds_since(began);
    }
    // Points at the live observer, which the next step changes; a callback that wants to keep its
    // values must copy them.
    record.obs = &ctx.obs;
    if (ctx.particles) {
      const auto began = estimator_clock::now();
      // The filter gets the raw distance, not R, so range_tolerance widens what the set estimator
      // sees and leaves the filter's input alone.
      record.particles = &ctx.particles->step(r.d, r.alpha, H, u1, u2);
      run.result_.particle_seconds += seconds_since(began);
    }
    return record;
  }

  void report(step_record& record) {
    // Read at report time: when the command of this step moves the list from entry 2 to 3, the
    // record says 3.
    record.waypoint = run.ctx_.ctrl.current;
    if (run.options_.on_step) run.options_.on_step(record);
  }

  bool cancelled() const { return run.options_.cancelled && run.options_.cancelled(); }
};

simulation_run::simulation_run(run_context& ctx, observer fresh_observer, auv fresh_vehicle,
                               run_options options)
    : ctx_(ctx), options_(std::move(options)) {
  result_.log = std::string(log_title) + log_line_end;
  // The fresh observer must be in place before m is read and before particle_model_of copies its
  // parameters for the filter. Clock, generator and controller are used as the context holds them.
  ctx_.obs = std::move(fresh_observer);
  ctx_.obs.reset();
  ctx_.vehicle = std::move(fresh_vehicle);
  startup_steps_left_ = ctx_.obs.m + 1;
  // Drops a filter left by an earlier run in this context; measure_and_observe steps whatever
  // filter it finds here.
  ctx_.particles.reset();
  if (runs_particle_filter(options_.estimators)) {
    ctx_.particles.emplace(options_.particles, particle_model_of(ctx_.obs, ctx_.state),
                           options_.particle_seed, ctx_.state.threads);
  }
}

void simulation_run::end(run_end reason, bool with_log_tail) {
  ended_ = true;
  // The estimator's threads end with the run, not with the window.
  ctx_.obs.workspace.threads.release();
  result_.reason = reason;
  // A stopped run has no log to save.
  if (with_log_tail) result_.log += log_tail(result_.k, ctx_.state.t, ctx_.state.dt);
}

bool simulation_run::advance() {
  if (ended_) return false;
  step_runner runner{*this};
  if (startup_steps_left_ > 0) {
    if (runner.cancelled()) {
      end(run_end::cancelled, false);
      return false;
    }
    // The standing vehicle gets zero commands. The first tracking step still applies them, since
    // command is first called after that step's measurement.
    u1_ = u2_ = 0.0;
    step_record record = runner.measure_and_observe(false);
    runner.report(record);
    --startup_steps_left_;
    return true;
  }
  if (ctx_.ctrl.finished()) {
    end(run_end::controller_finished, true);
    return false;
  }
  // k counts start-up steps too: with m = 10 and max_steps = 5, all 11 start-up steps are made and
  // the run ends here with k = 11.
  if (result_.k >= options_.max_steps) {
    end(run_end::step_limit, true);
    return false;
  }
  if (runner.cancelled()) {
    end(run_end::cancelled, false);
    return false;
  }
  step_record record = runner.measure_and_observe(true);
  const bool by_set = runs_set_estimator(options_.estimators);
  // The emptying step was made, so it is reported before the run ends, but no command is computed
  // from an empty estimate.
  if (by_set && is_empty(ctx_.obs.estimate)) {
    runner.report(record);
    end(run_end::estimate_empty, true);
    return false;
  }
  // Kept because command may move current on; comparing afterwards shows whether this entry was
  // completed.
  const int entry = ctx_.ctrl.current;
  const bool waypoint = ctx_.ctrl.kind[entry] == entry_kind::waypoint;
  // The estimate steered by is the prediction to the vehicle's time after
  // the step: its true position then is the one to test. The step at which
  // the estimate's centre crosses the reach is not enough: the true
  // position is as likely to be just outside as just inside then, so any
  // step since the waypoint became the target counts.
  if (waypoint && ctx_.ctrl.reaches(entry, ctx_.vehicle.x, ctx_.vehicle.y)) {
    target_truly_reached_ = true;
  }
  ctx_.ctrl.command(ctx_.state.dt, by_set ? ctx_.obs.estimate : particle_point(), u1_, u2_);
  if (ctx_.ctrl.current != entry) {
    // If the true position was within reach at step 40 and the controller moves on at step 43, the
    // record of step 43 says true. The flag is then cleared for the next target.
    record.reached_truly = waypoint && target_truly_reached_;
    target_truly_reached_ = false;
  }
  runner.report(record);
  return true;
}

const box& simulation_run::particle_point() {
  const particle_estimate& p = ctx_.particles->estimate();
  // The box counts its components from 1, the mean from 0. The returned reference is to a member
  // that the next call overwrites.
  for (int i = 1; i <= 4; ++i) particle_point_[i] = interval(p.mean[i - 1]);
  return particle_point_;
}

run_result run_simulation(run_context& ctx, observer fresh_observer, auv fresh_vehicle,
                          const run_options& options) {
  simulation_run run(ctx, std::move(fresh_observer), std::move(fresh_vehicle), options);
  while (run.advance()) {
  }
  return run.result();
}

}  // namespace psse
