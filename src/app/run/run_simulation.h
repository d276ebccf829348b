// One experiment's time loop: a start-up phase in which the standing vehicle
// is localised, then the tracking phase, in which the controller steers from
// the estimate until its list ends, the estimate becomes empty or the step
// limit is reached.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "app/run/run_context.h"
#include "app/run/step_record.h"
#include "interval/box.h"
#include "observer/observer.h"
#include "particles/particle_filter.h"
#include "vehicle/auv.h"

namespace psse {

// Which estimators a run has. With both, the controller steers from the
// set estimate and the particle filter reads the same readings beside it.
enum class run_estimators { set, particles, set_and_particles };

bool runs_set_estimator(run_estimators e);
// The particle filter's seed for a run's: a stream apart from the vehicle's
// and the moved basin's.
inline std::uint64_t particle_seed_of(long long seed) {
  return static_cast<std::uint64_t>(seed) ^ 0x243F6A8885A308D3ULL;
}
bool runs_particle_filter(run_estimators e);

// Times the estimators' steps.
using estimator_clock = std::chrono::steady_clock;
inline double seconds_since(estimator_clock::time_point began) {
  return std::chrono::duration<double>(estimator_clock::now() - began).count();
}

// What the particle filter knows of a run: the observer's motion model,
// start-up domain and map, and the run's probability of a genuine reading.
particle_model particle_model_of(const observer& obs, const run_state& state);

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
  run_estimators estimators = run_estimators::set;
  particle_settings particles;
  // The particle filter's own streams start from this, never from the
  // vehicle's generator.
  std::uint64_t particle_seed = 1;
};

struct run_result {
  int k = 0;
  run_end reason = run_end::controller_finished;
  std::string log;               // the bytes of "info.txt"
  bool unbounded_range = false;  // some beam met nothing: the basin is not closed
  // Wall seconds spent in each estimator's steps.
  double set_seconds = 0, particle_seconds = 0;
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
  // The filter's mean as a box of points, for the controller.
  const box& particle_point();

  run_context& ctx_;
  run_options options_;
  run_result result_;
  double u1_ = 0, u2_ = 0;
  int startup_steps_left_;
  // Where the controller reads the particle filter's mean.
  box particle_point_ = box(4);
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
