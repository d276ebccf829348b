#include "app/campaign/estimator_scores.h"

#include <algorithm>
#include <cmath>

namespace psse {

namespace {

// The box an estimator gives at this step and the point in it it stands
// for, or no box.
struct scored_estimate {
  const box* B = nullptr;
  double point[4] = {0, 0, 0, 0};
};

scored_estimate estimate_of(const step_record& r, bool particles) {
  scored_estimate e;
  if (particles) {
    e.B = &r.particles->central;
    std::copy(std::begin(r.particles->mean), std::end(r.particles->mean), e.point);
    return e;
  }
  if (r.outcome.status != estimate_status::ok) return e;
  e.B = &r.outcome.paving;
  for (int i = 0; i < 4; ++i) e.point[i] = center(r.outcome.paving[i + 1]);
  return e;
}

bool component_holds(const box& B, int i, double truth) {
  return B[i + 1].inf <= truth && truth <= B[i + 1].sup;
}

std::optional<double> mean_of(double sum, int steps) {
  if (steps == 0) return std::nullopt;
  return sum / steps;
}

}  // namespace

void estimator_scores_builder::add(const step_record& r) {
  if (particles_ && r.particles != nullptr && r.particles->event == particle_event::reinitialised &&
      r.tracking) {
    ++scores_.reinitialisations;
    if (!empty_k_) empty_k_ = r.k;
  }
  if (!particles_ && r.outcome.status == estimate_status::empty && !empty_k_) empty_k_ = r.k;
  const scored_estimate e = estimate_of(r, particles_);
  const double truth[4] = {r.x, r.y, r.theta, r.v};
  if (e.B != nullptr) {
    phase_sums& sums = r.tracking ? tracking_ : startup_;
    ++sums.steps;
    for (int i = 0; i < 4; ++i) sums.width[i] += width((*e.B)[i + 1]);
    sums.error_xy += std::hypot(e.point[0] - truth[0], e.point[1] - truth[1]);
    sums.error_theta += std::abs(e.point[2] - truth[2]);
    sums.error_v += std::abs(e.point[3] - truth[3]);
  }
  if (!r.tracking) return;
  ++scores_.tracking_steps;
  bool all = e.B != nullptr;
  bool position = e.B != nullptr;
  for (int i = 0; i < 4; ++i) {
    const bool holds = e.B != nullptr && component_holds(*e.B, i, truth[i]);
    scores_.holding[i] += holds ? 1 : 0;
    all = all && holds;
    if (i < 2) position = position && holds;
  }
  scores_.holding_all += all ? 1 : 0;
  misses_ = all ? 0 : misses_ + 1;
  scores_.longest_miss = std::max(scores_.longest_miss, misses_);
  // The vehicle is lost where its position is: a box that holds x and y
  // but not a speed it barely observes has not lost it. Only a box that
  // misses is silent: an empty estimate says it failed.
  silent_misses_ = !position && e.B != nullptr ? silent_misses_ + 1 : 0;
  if (silent_misses_ == silent_loss_steps && !scores_.lost_k) scores_.lost_k = r.k;
}

estimator_scores estimator_scores_builder::finish(double seconds) const {
  estimator_scores s = scores_;
  s.seconds = seconds;
  if (empty_k_ && (!s.lost_k || *empty_k_ <= *s.lost_k)) {
    s.end_state = "empty";
  } else if (s.lost_k) {
    s.end_state = "lost";
  }
  const auto phase = [](const phase_sums& sums) {
    phase_scores p;
    p.steps = sums.steps;
    for (int i = 0; i < 4; ++i) p.width[i] = mean_of(sums.width[i], sums.steps);
    p.error_xy = mean_of(sums.error_xy, sums.steps);
    p.error_theta = mean_of(sums.error_theta, sums.steps);
    p.error_v = mean_of(sums.error_v, sums.steps);
    return p;
  };
  s.startup = phase(startup_);
  s.tracking = phase(tracking_);
  return s;
}

}  // namespace psse
