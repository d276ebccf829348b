// The estimator's record: its configuration from "observer.txt", its own
// basin map, the sliding measurement windows, the display traces, the
// current state estimate and the confidence figures.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "estimation/basin_map.h"
#include "interval/box.h"
#include "interval/interval.h"
#include "observer/estimation_workspace.h"
#include "observer/recovery.h"
#include "observer/sliding_window.h"
#include "vehicle/run_state.h"
#include "vehicle/scene_drawing.h"

namespace psse {

// What one observer step did, for traces and summaries.
enum class estimate_status {
  filling,  // the window is not full yet: no estimate computed
  ok,       // the paving returned a non-empty box
  empty,    // the paving kept no box
};

// A value of "observer.txt" replaced by name, as a campaign varies it.
struct setting_override {
  std::string name;
  double value = 0;
};

struct step_outcome {
  estimate_status status = estimate_status::filling;
  box paving;           // the box the paving returned (dimension 0 unless ok)
  int boxes_taken = 0;  // boxes the paving took out of its queue
  int q_used = 0;       // the q of the paving kept (above the file's after an escalation)
  recovery_event recovery = recovery_event::none;
};

struct observer {
  int m = 0;  // window length
  int q = 0;  // outliers tolerated per window
  int budget_startup = 0;
  int budget_tracking = 0;
  double omega_sonar = 0;  // read for symmetry with "auv.txt"; the angle comes with each reading
  double p2 = 0;           // speed damping
  double p3 = 0;           // thrust gain
  double p4 = 0;           // turning gain
  double x_min = 0, x_max = 0;
  double y_min = 0, y_max = 0;
  double theta_min = 0, theta_max = 0;
  double v_min = 0, v_max = 0;
  basin_map map;  // the observer's own copy, independent of the vehicle's
  // Set by the run, not read from the file.
  recovery_rule recovery = recovery_rule::none;
  box bounds = box(4);
  // Tracking steps in a row whose paving came out empty, for the hold rule.
  int empty_pavings = 0;

  // First in, first out; entry i of each belongs to the same step.
  sliding_window<double> window_u1;
  sliding_window<double> window_u2;
  sliding_window<double> window_alpha;
  sliding_window<interval> window_range;
  sliding_window<int> window_flag;  // 1 genuine, 0 outlier; only the report reads it

  sliding_window<double> trace_x;
  sliding_window<double> trace_y;
  sliding_window<double> trace_theta;
  sliding_window<double> trace_alpha;
  sliding_window<double> trace_range;

  box estimate = box(4);  // x, y, heading, speed
  double alpha_bk = 0;
  double bk = 0;

  paving_workspace workspace;  // the paving's storage, kept from step to step

  // An observer with no configuration: nothing read.
  observer() = default;
  // Reads "observer.txt" in `folder`; throws config_error on a bad file.
  explicit observer(const std::filesystem::path& folder);
  // The same, adding a warning for settings that run but cannot estimate
  // anything useful: m = 0, q >= m.
  observer(const std::filesystem::path& folder, std::vector<std::string>& warnings);
  // The same with some values replaced ("--set m=20" in the messages); each
  // must pass the checks its line would.
  observer(const std::filesystem::path& folder, std::vector<std::string>& warnings,
           const std::vector<setting_override>& overrides);

  // Traces emptied, estimate back to the bounds; windows and settings kept.
  void reset();

  // One step of the experiment's two phases: slide the windows, report, and
  // once the window holds m steps estimate, draw (over the scene) and
  // predict. Only a tracking step applies the recovery rule.
  step_outcome startup_step(run_state& run, const scene& world, double u1, double u2, interval R,
                            double alpha, int flag, interval H);
  step_outcome tracking_step(run_state& run, const scene& world, double u1, double u2, interval R,
                             double alpha, int flag, interval H);
  step_outcome update(run_state& run, const scene& world, double u1, double u2, interval R,
                      double alpha, int flag, interval H, int budget, recovery_rule rule);
};

inline constexpr const char* observer_file = "observer.txt";

// m minus the genuine readings in the window: entries not yet received
// count as outliers, as the status report shows it.
int outliers_in_window(const observer& obs);

}  // namespace psse
