// What one step of a run saw and did: the record every trace, tally and
// campaign row is made from.
#pragma once

#include "interval/box.h"
#include "observer/observer.h"
#include "particles/particle_filter.h"
#include "vehicle/auv.h"

namespace psse {

// Everything one simulation step saw and did, for traces and summaries.
struct step_record {
  int k = 0;
  double t = 0;
  bool tracking = false;
  double x = 0, y = 0, theta = 0, v = 0;  // true state the step measured from
  // Off for recorded readings without x, y and v: theta is then the
  // compass's and nothing is compared with the truth.
  bool has_truth = true;
  sonar_reading reading{};
  double u1 = 0, u2 = 0;  // the controls of this step
  step_outcome outcome;
  const observer* obs = nullptr;  // as it stands after the step
  // The particle filter's posterior of the step, when the run has one.
  const particle_estimate* particles = nullptr;
  int waypoint = 0;  // the controller's entry after the step
  // The step's command reached a waypoint, and the controller's own test
  // passes for the true position too.
  bool reached_truly = false;
};

// Whether the box holds the true state the step measured from.
bool holds_true_state(const box& B, const step_record& record);

}  // namespace psse
