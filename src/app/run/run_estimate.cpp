/*
 * Feeds recorded readings, instead of a simulated vehicle, to the estimators and sums up how they
 * did. estimate reads the file, configures one observer, and gives each recorded run its own copy
 * through estimate_recorded_run, so no estimator state carries over between runs. Each row becomes
 * a step_record that goes to the tally, the traces and the step hook in turn. The traces are
 * committed only after the last run, so an exception on the way leaves them uncommitted.
 */
#include "app/run/run_estimate.h"

#include <iostream>
#include <limits>

#include "app/run/run_context.h"
#include "app/run/run_traces.h"
#include "config/failure.h"
#include "config/number_text.h"

namespace psse {

namespace {

// Without a true heading the compass heading stands in, so record.theta is set even when has_truth
// is false. The presence of x speaks for y and v, which a readings file must give together.
void fill_truth(step_record& record, const recorded_step& s) {
  record.has_truth = s.x.has_value();
  record.theta = s.theta_true.value_or(s.theta);
  if (!record.has_truth) return;
  record.x = *s.x;
  record.y = *s.y;
  record.v = *s.v;
}

// One recorded run through fresh estimators, step by step as a run makes
// them: the first m + 1 rows are the start-up phase.
class recorded_run_estimate {
 public:
  // The order matters: reset comes after the copy and the recovery rule, the thread count needs
  // the copied m, and the filter's model is taken from the observer and state once both are set.
  recorded_run_estimate(const run_request& request, const observer& configured)
      : request_(request), ctx_(false) {
    ctx_.obs = configured;
    ctx_.obs.recovery = request.recovery;
    ctx_.obs.reset();
    ctx_.state.t = 0;
    ctx_.state.dt = run_dt;
    ctx_.state.p_inlier = request.p_inlier;
    ctx_.state.threads =
        run_threads(request.auto_threads, request.threads, request.estimators, ctx_.obs.m);
    if (runs_particle_filter(request.estimators)) {
      ctx_.particles.emplace(request.particles, particle_model_of(ctx_.obs, ctx_.state),
                             particle_seed_of(request.seed), ctx_.state.threads);
    }
  }

  estimated_run run(const recorded_run& recorded, const run_hooks& hooks, run_traces* traces) {
    estimated_run result;
    result.run = recorded.run;
    result.rows = static_cast<int>(recorded.steps.size());
    const bool by_set = runs_set_estimator(request_.estimators);
    for (const recorded_step& s : recorded.steps) {
      if (hooks.cancelled && hooks.cancelled()) {
        throw failure(failure_kind::interrupted, "Stopped by Ctrl-C: no trace written.");
      }
      // The count goes up before the call, so k is 1 on the first row.
      const step_record record = step(s, ++result.steps, result);
      result.has_truth = record.has_truth;
      result.tally.add(record);
      if (record.particles != nullptr && holds_true_state(record.particles->central, record)) {
        ++result.particle_steps_holding_truth;
      }
      if (record.reading.d == std::numeric_limits<double>::infinity())
        result.unbounded_range = true;
      if (traces != nullptr) traces->write(recorded.run, record);
      if (hooks.step) hooks.step(recorded.run, record);
      // Tested after the trace and the hook, so the step that emptied the estimate is still
      // written. With 100 rows and an empty estimate at k = 40, steps is 40 and the summary
      // reports 60 later rows not estimated. With the particle filter alone the check is off.
      if (by_set && record.tracking && is_empty(ctx_.obs.estimate)) {
        result.empty_at_k = record.k;
        break;
      }
    }
    return result;
  }

 private:
  step_record step(const recorded_step& s, int k, estimated_run& times) {
    // The estimators' clock advances by dt from 0, while the record keeps the time written in the
    // file.
    ctx_.state.t = ctx_.state.t + ctx_.state.dt;
    step_record record;
    record.k = k;
    record.t = s.t;
    // With m = 10, rows 1 to 11 are start-up and row 12 is the first to track.
    record.tracking = k > ctx_.obs.m + 1;
    fill_truth(record, s);
    record.reading = {s.d, s.alpha, s.flag.value_or(1), s.theta};
    record.u1 = s.u1;
    record.u2 = s.u2;
    const interval R = range_measurement(s.d, request_.range_tolerance);
    const interval H = heading_measurement(s.theta);
    const scene world = ctx_.world();
    if (runs_set_estimator(request_.estimators)) {
      observer& obs = ctx_.obs;
      const int flag = record.reading.flag;
      const auto began = estimator_clock::now();
      record.outcome = record.tracking
                           ? obs.tracking_step(ctx_.state, world, s.u1, s.u2, R, s.alpha, flag, H)
                           : obs.startup_step(ctx_.state, world, s.u1, s.u2, R, s.alpha, flag, H);
      times.set_seconds += seconds_since(began);
    }
    // Points into this object's context, which the next step changes, so whoever gets the record
    // must read it before then.
    record.obs = &ctx_.obs;
    if (ctx_.particles) {
      const auto began = estimator_clock::now();
      record.particles = &ctx_.particles->step(s.d, s.alpha, H, s.u1, s.u2);
      times.particle_seconds += seconds_since(began);
    }
    return record;
  }

  const run_request& request_;
  run_context ctx_;
};

}  // namespace

estimated_run estimate_recorded_run(const run_request& request, const observer& configured,
                                    const recorded_run& recorded, const run_hooks& hooks,
                                    run_traces* traces) {
  recorded_run_estimate estimator(request, configured);
  return estimator.run(recorded, hooks, traces);
}

recorded_readings readings_of(const estimate_request& request) {
  if (request.readings_text) {
    return parse_readings(*request.readings_text, request.readings.string(), run_dt);
  }
  return read_readings(request.readings, run_dt);
}

estimate_report estimate(const estimate_request& request, const run_hooks& hooks) {
  check_run_request(request.run);
  const recorded_readings readings = readings_of(request);
  estimate_report report;
  const observer configured(request.run.dir, report.warnings, request.run.overrides);
  for (const std::string& w : report.warnings) {
    if (hooks.warning) hooks.warning(w);
  }
  trace_layout layout = trace_layout_of(request.run);
  // A file without flags gets no flag column, though record.reading.flag is then 1 throughout.
  layout.flags = readings.has_flags;
  layout.waypoint = false;
  std::vector<std::filesystem::path> trace_files;
  if (request.run.trace) trace_files.push_back(*request.run.trace);
  run_traces traces(trace_files, layout, hooks.out ? *hooks.out : std::cout);
  for (const recorded_run& recorded : readings.runs) {
    report.runs.push_back(estimate_recorded_run(request.run, configured, recorded, hooks, &traces));
  }
  traces.commit();
  return report;
}

std::string estimate_summary_text(const estimated_run& r, run_estimators estimators) {
  std::string text = "Run " + std::to_string(r.run) + ": " + std::to_string(r.rows) + " rows";
  if (r.empty_at_k) {
    text += "; the estimate became empty at k = " + std::to_string(*r.empty_at_k) + ", the " +
            std::to_string(r.rows - r.steps) + " later rows not estimated";
  }
  text += "\n";
  if (runs_set_estimator(estimators)) {
    text += "  set estimate: " + std::to_string(r.tally.estimating_steps) + " steps estimated";
    if (r.has_truth) {
      text += ", the true state in the box at " + std::to_string(r.tally.steps_holding_truth);
    }
    text += "\n";
  }
  // Needs the truth, since a count of steps holding it is all this line says; the count is out of
  // the steps made, not of the rows.
  if (runs_particle_filter(estimators) && r.has_truth) {
    text += "  particle filter: the true state in its 95 % box at " +
            std::to_string(r.particle_steps_holding_truth) + " of " + std::to_string(r.steps) +
            " steps\n";
  }
  return text;
}

}  // namespace psse
