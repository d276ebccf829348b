// One experiment's time loop: a start-up phase in which the standing vehicle
// is localised, then the tracking phase, in which the controller steers from
// the estimate until its list ends, the estimate becomes empty or the step
// limit is reached.
#pragma once

#include <functional>
#include <string>

#include "app/run/run_context.h"
#include "app/run/step_record.h"
#include "interval/box.h"
#include "observer/observer.h"
#include "vehicle/auv.h"

namespace psse {

enum class run_end {
  controller_finished,
  estimate_empty,
  step_limit,
  cancelled,  // stopped from outside (the window was closed): nothing is to be saved
};

const char* describe(run_end reason);
// One word or two, for tables: finished, empty, step limit, stopped.
const char* short_name(run_end reason);

// The step limit of a run unless its request says otherwise.
inline constexpr int default_max_steps = 10000;

struct run_options {
  int max_steps = default_max_steps;  // on k, tested in the tracking phase only
  std::function<void(const step_record&)> on_step;
  std::function<bool()> cancelled;  // asked before every step
  double range_tolerance = 0;       // metres added on both sides of every range
};

struct run_result {
  int k = 0;
  run_end reason = run_end::controller_finished;
  std::string log;               // the bytes of "info.txt"
  bool unbounded_range = false;  // some beam met nothing: the basin is not closed
};

// One run taken a step at a time, so that a window can take input, pause
// or pace it between steps; the steps are those of run_simulation, in the
// same order, whoever calls advance and whenever.
class simulation_run {
 public:
  // Replaces the context's observer and vehicle by the fresh ones (read by
  // the caller, so that a bad file stops the run before anything changes).
  simulation_run(run_context& ctx, observer fresh_observer, auv fresh_vehicle, run_options options);
  simulation_run(const simulation_run&) = delete;
  simulation_run& operator=(const simulation_run&) = delete;

  // At most one step; false once the run has ended (then nothing more).
  bool advance();
  bool ended() const { return ended_; }
  // Steps so far; the whole result once ended.
  const run_result& result() const { return result_; }

 private:
  struct step_runner;
  void end(run_end reason, bool with_log_tail);

  run_context& ctx_;
  run_options options_;
  run_result result_;
  double u1_ = 0, u2_ = 0;
  int startup_steps_left_;
  bool ended_ = false;
  // Whether the true position has met the current waypoint's reach test at
  // some step since the controller made it its target.
  bool target_truly_reached_ = false;
};

// A whole run at once.
run_result run_simulation(run_context& ctx, observer fresh_observer, auv fresh_vehicle,
                          const run_options& options = {});

// The measurement intervals handed to the observer.
// Widened by [-tolerance, tolerance] only when the tolerance is not 0, so
// that a run without one keeps its numbers to the bit.
interval range_measurement(double d, double tolerance = 0);
interval heading_measurement(double theta);

}  // namespace psse
