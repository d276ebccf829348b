#include "app/run/run_simulation.h"

#include <cmath>
#include <utility>

#include "config/number_text.h"
#include "vehicle/controller.h"

namespace psse {

namespace {

// "info.txt" is Latin-1 with CR LF line ends, as the original log is.
constexpr const char* log_line_end = "\r\n";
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
  const interval R = d * interval(0.999, 1.001);
  if (tolerance == 0) return R;
  return R + interval(-tolerance, tolerance);
}

interval heading_measurement(double theta) { return interval(theta) + interval(-0.001, 0.001); }

namespace {}  // namespace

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
    record.outcome =
        tracking ? ctx.obs.tracking_step(ctx.state, ctx.world(), u1, u2, R, r.alpha, r.flag, H)
                 : ctx.obs.startup_step(ctx.state, ctx.world(), u1, u2, R, r.alpha, r.flag, H);
    record.obs = &ctx.obs;
    return record;
  }

  void report(step_record& record) {
    record.waypoint = run.ctx_.ctrl.current;
    if (run.options_.on_step) run.options_.on_step(record);
  }

  bool cancelled() const { return run.options_.cancelled && run.options_.cancelled(); }
};

simulation_run::simulation_run(run_context& ctx, observer fresh_observer, auv fresh_vehicle,
                               run_options options)
    : ctx_(ctx), options_(std::move(options)) {
  result_.log = std::string(log_title) + log_line_end;
  ctx_.obs = std::move(fresh_observer);
  ctx_.obs.reset();
  ctx_.vehicle = std::move(fresh_vehicle);
  startup_steps_left_ = ctx_.obs.m + 1;
}

void simulation_run::end(run_end reason, bool with_log_tail) {
  ended_ = true;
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
  if (result_.k >= options_.max_steps) {
    end(run_end::step_limit, true);
    return false;
  }
  if (runner.cancelled()) {
    end(run_end::cancelled, false);
    return false;
  }
  step_record record = runner.measure_and_observe(true);
  if (is_empty(ctx_.obs.estimate)) {
    runner.report(record);
    end(run_end::estimate_empty, true);
    return false;
  }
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
  ctx_.ctrl.command(ctx_.state.dt, ctx_.obs.estimate, u1_, u2_);
  if (ctx_.ctrl.current != entry) {
    record.reached_truly = waypoint && target_truly_reached_;
    target_truly_reached_ = false;
  }
  runner.report(record);
  return true;
}

run_result run_simulation(run_context& ctx, observer fresh_observer, auv fresh_vehicle,
                          const run_options& options) {
  simulation_run run(ctx, std::move(fresh_observer), std::move(fresh_vehicle), options);
  while (run.advance()) {
  }
  return run.result();
}

}  // namespace psse
