// The bundled experiment must work as a demonstration: localise the standing
// vehicle, reach every waypoint, never lose the vehicle, and finish within
// the time panes.
#include <gtest/gtest.h>

#include "app/run/experiment.h"
#include "app/run/scenario_folder.h"
#include "app/run/trace_csv.h"

namespace psse {
namespace {

using psse::test_support::scenario_folder;

struct bundled_run {
  scenario_folder folder;
  run_context ctx{false};
  start_result result;
  int estimating = 0, holding_truth = 0, empty_estimates = 0;
  double startup_width = 0;
  bool startup_holds_truth = false;

  bundled_run() {
    folder.copy_bundled();
    experiment ex(ctx, {folder.path(), folder.path()});
    ex.open();
    start_options options;
    options.run.on_step = [&](const step_record& r) { tally(r); };
    result = ex.start(options);
  }

  void tally(const step_record& r) {
    if (is_empty(r.obs->estimate)) ++empty_estimates;
    if (r.outcome.status == estimate_status::filling) return;
    ++estimating;
    const bool holds = holds_true_state(r.outcome.paving, r);
    holding_truth += holds;
    if (!r.tracking && r.outcome.status == estimate_status::ok) {
      startup_width = std::max(width(r.outcome.paving[1]), width(r.outcome.paving[2]));
      startup_holds_truth = holds;
    }
  }
};

TEST(BundledScenario, WorksAsADemonstration) {
  bundled_run run;
  const run_result& r = run.result.run;
  EXPECT_EQ(r.reason, run_end::controller_finished);
  EXPECT_TRUE(run.ctx.ctrl.finished());
  EXPECT_LE(r.k, 1630);
  EXPECT_EQ(run.empty_estimates, 0);
  EXPECT_FALSE(r.unbounded_range);
  ASSERT_GT(run.estimating, 0);
  EXPECT_GE(100 * run.holding_truth, 99 * run.estimating)
      << run.holding_truth << " of " << run.estimating;
  // The start-up pins the standing vehicle down from the whole basin.
  EXPECT_TRUE(run.startup_holds_truth);
  EXPECT_LT(run.startup_width, 1.0);
}

}  // namespace
}  // namespace psse
