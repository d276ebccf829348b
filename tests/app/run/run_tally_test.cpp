// The tally of a run's recoveries, from records made by hand.
#include "app/run/run_tally.h"

#include <gtest/gtest.h>

namespace psse {
namespace {

// The true state (1, 1, 0, 0); the box holds it or lies beside it.
step_record record(int k, estimate_status status, recovery_event event, bool holds = true) {
  step_record r;
  r.k = k;
  r.t = 0.01 * k;
  r.x = r.y = 1;
  r.outcome.status = status;
  r.outcome.recovery = event;
  if (status == estimate_status::ok) {
    r.outcome.paving = box(4);
    const double lo = holds ? 0 : 2;
    for (int i = 1; i <= 4; ++i) r.outcome.paving[i] = interval(lo - 0.5, lo + 1.5);
  }
  return r;
}

TEST(RunTally, CountsTheHundredStepsAfterTheLastRecovery) {
  run_tally tally;
  tally.add(record(1, estimate_status::filling, recovery_event::none));
  tally.add(record(2, estimate_status::ok, recovery_event::none));
  tally.add(record(3, estimate_status::empty, recovery_event::held));
  tally.add(record(4, estimate_status::empty, recovery_event::held));
  tally.add(record(5, estimate_status::ok, recovery_event::relocalised));
  // Steps 6 … 105 are the hundred after step 5; every third misses the truth.
  for (int k = 6; k <= 110; ++k) {
    tally.add(record(k, estimate_status::ok, recovery_event::none, k % 3 != 0));
  }
  EXPECT_EQ(tally.recoveries, 3);
  EXPECT_EQ(tally.steps_held, 2);
  EXPECT_EQ(tally.relocalisations, 1);
  EXPECT_EQ(tally.steps_after_recovery, 100);
  // Of 6 … 105, the multiples of 3 are 6, 9, …, 105: 34 of them.
  EXPECT_EQ(tally.holding_after_recovery, 66);
  // An escalation starts the count again.
  tally.add(record(111, estimate_status::ok, recovery_event::escalated));
  tally.add(record(112, estimate_status::ok, recovery_event::none));
  EXPECT_EQ(tally.recoveries, 4);
  EXPECT_EQ(tally.steps_after_recovery, 101);
  EXPECT_EQ(tally.holding_after_recovery, 67);
}

TEST(RunTally, NoRecoveryCountsNoStepAfterOne) {
  run_tally tally;
  for (int k = 1; k <= 50; ++k) tally.add(record(k, estimate_status::ok, recovery_event::none));
  EXPECT_EQ(tally.recoveries, 0);
  EXPECT_EQ(tally.steps_after_recovery, 0);
  EXPECT_EQ(tally.steps_holding_truth, 50);
}

TEST(RunTally, AddsTheWaypointsReachedTruly) {
  run_tally tally;
  step_record r = record(1, estimate_status::ok, recovery_event::none);
  r.reached_truly = true;
  tally.add(r);
  tally.add(record(2, estimate_status::ok, recovery_event::none));
  tally.add(r);
  EXPECT_EQ(tally.reached_truly, 2);
}

}  // namespace
}  // namespace psse
