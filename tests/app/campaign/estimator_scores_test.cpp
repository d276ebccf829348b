#include "app/campaign/estimator_scores.h"

#include <gtest/gtest.h>

#include <vector>

namespace psse {
namespace {

// A tracking step at the origin whose paving is `B` (none: an empty one).
step_record set_step(int k, const box* B) {
  step_record r;
  r.k = k;
  r.tracking = true;
  r.outcome.status = B != nullptr ? estimate_status::ok : estimate_status::empty;
  if (B != nullptr) r.outcome.paving = *B;
  return r;
}

box around_origin(double half_width) {
  box B(4);
  for (int i = 1; i <= 4; ++i) B[i] = interval(-half_width, half_width);
  return B;
}

box beside_origin() {
  box B = around_origin(1);
  B[1] = interval(2, 3);  // x misses, the rest holds
  return B;
}

TEST(EstimatorScores, HoldsPerComponentAndCountsMisses) {
  const box holds = around_origin(1), misses = beside_origin();
  estimator_scores_builder b(false);
  // 3 holding, 4 missing, 1 empty, 2 holding.
  std::vector<const box*> steps{&holds,  &holds,  &holds,  &misses, &misses,
                                &misses, &misses, nullptr, &holds,  &holds};
  for (std::size_t i = 0; i < steps.size(); ++i) b.add(set_step(static_cast<int>(i) + 1, steps[i]));
  const estimator_scores s = b.finish(0.5);
  EXPECT_EQ(s.tracking_steps, 10);
  EXPECT_EQ(s.holding_all, 5);
  EXPECT_EQ(s.holding[0], 5);  // x: missed by the four beside and the empty one
  EXPECT_EQ(s.holding[1], 9);  // y: only the empty step misses it
  EXPECT_EQ(s.longest_miss, 5);
  EXPECT_FALSE(s.lost_k.has_value());
  EXPECT_EQ(s.end_state, "empty");
  EXPECT_EQ(s.tracking.steps, 9);
  EXPECT_DOUBLE_EQ(*s.tracking.width[1], 2.0);
  // Centres: 0 on five steps, 2.5 on four.
  EXPECT_DOUBLE_EQ(*s.tracking.error_xy, 4 * 2.5 / 9);
  EXPECT_EQ(s.seconds, 0.5);
}

box missing_speed() {
  box B = around_origin(1);
  B[4] = interval(2, 3);
  return B;
}

TEST(EstimatorScores, TwentyPositionMissesInARowWithABoxAreASilentLoss) {
  const box misses = beside_origin();
  struct case_ {
    int misses;
    bool empty_first;
    const char* end_state;
  };
  for (const case_ c : {case_{19, false, "holding"}, case_{20, false, "lost"},
                        case_{25, false, "lost"}, case_{20, true, "empty"}}) {
    estimator_scores_builder b(false);
    int k = 0;
    if (c.empty_first) b.add(set_step(++k, nullptr));
    for (int i = 0; i < c.misses; ++i) b.add(set_step(++k, &misses));
    const estimator_scores s = b.finish(0);
    EXPECT_EQ(s.end_state, std::string(c.end_state)) << c.misses;
    if (c.misses >= 20) {
      EXPECT_EQ(s.lost_k, (c.empty_first ? 1 : 0) + 20);
    }
  }
  // A box that misses only the speed has not lost the vehicle, though
  // every one of its steps is a miss.
  const box speed_misses = missing_speed();
  estimator_scores_builder b(false);
  for (int k = 1; k <= 30; ++k) b.add(set_step(k, &speed_misses));
  const estimator_scores s = b.finish(0);
  EXPECT_EQ(s.end_state, "holding");
  EXPECT_EQ(s.longest_miss, 30);
  EXPECT_EQ(s.holding[3], 0);
}

TEST(EstimatorScores, TheFilterIsScoredByItsCentralBoxAndMean) {
  particle_estimate p;
  p.central = around_origin(0.5);
  p.mean[0] = 0.3;
  p.mean[1] = 0.4;
  step_record r = set_step(1, nullptr);  // the set estimate is empty: not this row's
  r.particles = &p;
  estimator_scores_builder b(true);
  b.add(r);
  const estimator_scores s = b.finish(0);
  EXPECT_EQ(s.holding_all, 1);
  EXPECT_EQ(s.end_state, "holding");
  EXPECT_DOUBLE_EQ(*s.tracking.error_xy, 0.5);
  EXPECT_DOUBLE_EQ(*s.tracking.width[0], 1.0);
}

}  // namespace
}  // namespace psse
