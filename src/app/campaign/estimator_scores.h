// How one estimator did over one run, for a campaign that compares
// estimators on the same readings: the truth in its box per component, its
// misses, how it ended, and its widths and errors in each phase.
#pragma once

#include <optional>
#include <string>

#include "app/run/step_record.h"

namespace psse {

// Steps in a row with a box that misses the true position before a run
// counts as lost silently.
inline constexpr int silent_loss_steps = 20;

struct phase_scores {
  int steps = 0;  // steps with an estimate
  // Means over those steps; none without any.
  std::optional<double> width[4];  // x, y, heading, speed
  std::optional<double> error_xy, error_theta, error_v;
};

struct estimator_scores {
  int tracking_steps = 0;
  int holding[4] = {0, 0, 0, 0};      // tracking steps whose box held that component
  int holding_all = 0;                // … all four
  int longest_miss = 0;               // tracking steps in a row without all four held
  std::optional<int> lost_k;          // the step ending the first silent loss
  int reinitialisations = 0;          // the particle filter's, every weight zero
  std::string end_state = "holding";  // "empty", "lost" or "holding": what came first
  phase_scores startup, tracking;
  double seconds = 0;  // spent in the estimator's steps: the one figure that varies
};

class estimator_scores_builder {
 public:
  // particles: score the filter's box (its 2.5–97.5 % quantiles) and mean;
  // otherwise the paving's box and its centre.
  explicit estimator_scores_builder(bool particles) : particles_(particles) {}
  void add(const step_record& record);
  estimator_scores finish(double seconds) const;

 private:
  struct phase_sums {
    int steps = 0;
    double width[4] = {0, 0, 0, 0};
    double error_xy = 0, error_theta = 0, error_v = 0;
  };
  bool particles_;
  estimator_scores scores_;
  phase_sums startup_, tracking_;
  int misses_ = 0, silent_misses_ = 0;
  std::optional<int> empty_k_;
};

}  // namespace psse
