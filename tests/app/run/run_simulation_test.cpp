#include "app/run/run_simulation.h"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>

#include "app/run/experiment.h"
#include "app/run/scenario_folder.h"

namespace psse {
namespace {

using psse::test_support::scenario_folder;

// The log's numbers as a default C++ stream writes them in the classic
// locale, with t built by repeated addition as the run builds it.
std::string expected_log(int k) {
  double t = 0;
  for (int i = 0; i < k; ++i) t = t + 0.01;
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << "D\xE9"
    << "but\r\nk = " << k << "\r\nt = " << t << "\r\ndt = " << 0.01 << "\r\n";
  return s.str();
}

struct one_start {
  run_context ctx{false};
  start_result result;
  explicit one_start(const scenario_folder& folder, int max_steps = 10000) {
    experiment ex(ctx, {folder.path(), folder.path()});
    ex.open();
    start_options options;
    options.run.max_steps = max_steps;
    result = ex.start(options);
  }
};

TEST(RunSimulation, WindowOfZeroGivesOneStartupStep) {
  scenario_folder folder;
  folder.write_small(0, 0, "", 0);
  one_start run(folder);
  EXPECT_EQ(run.result.run.k, 1);
  EXPECT_EQ(run.result.run.reason, run_end::controller_finished);
  EXPECT_EQ(folder.read("info.txt"), expected_log(1));
}

TEST(RunSimulation, ControllerWithoutEntriesGivesOnlyTheStartup) {
  scenario_folder folder;
  folder.write_small(5, 2, "", 0);
  one_start run(folder);
  EXPECT_EQ(run.result.run.k, 6);
  EXPECT_EQ(folder.read("info.txt"), expected_log(6));
}

TEST(RunSimulation, ControllerEndedByAnEarlierStartGivesOnlyTheStartup) {
  scenario_folder folder;
  // Tolerating every reading keeps the estimate from ever becoming empty.
  folder.write_small(5, 5, "u 0 0 0.05\n", 1);
  run_context ctx(false);
  experiment ex(ctx, {folder.path(), folder.path()});
  ex.open();
  const start_result first = ex.start();
  // A timed entry of 0.05 s lasts five calls with dt = 0.01... or six,
  // depending on how the repeated additions round: either way it ends.
  EXPECT_GT(first.run.k, 6);
  EXPECT_TRUE(ctx.ctrl.finished());
  const start_result second = ex.start();
  EXPECT_EQ(second.run.k, 6);
  EXPECT_EQ(folder.read("info.txt"), expected_log(6));
}

// The observer's map puts the basin's walls out of reach of every state
// within its bounds: no reading fits, the estimate is empty after the
// start-up, and the first tracking step ends the run.
TEST(RunSimulation, EmptyEstimateEndsTheRunAfterTheFirstTrackingStep) {
  scenario_folder folder;
  folder.write_small(4, 0, "g 5 5 0.7\n", 1);
  folder.write("observer.txt",
               "4\n0\n5\n1\n12\n1\n7.5\n10\n0\n10\n0\n10\n-3.2\n3.2\n0\n0.5\n0\n"
               "20 20 23 20\n23 20 23 23\n23 23 20 23\n20 23 20 20\n");
  one_start run(folder);
  EXPECT_EQ(run.result.run.reason, run_end::estimate_empty);
  EXPECT_EQ(run.result.run.k, 4 + 2);
  EXPECT_EQ(run.ctx.ctrl.current, 0);  // never called
  EXPECT_EQ(folder.read("info.txt"), expected_log(6));
}

TEST(RunSimulation, StepLimitEndsTheTrackingPhase) {
  scenario_folder folder;
  // A long timed entry keeps the vehicle standing; a window of ten that
  // tolerates every reading loses it only if all ten are wrong.
  folder.write_small(10, 10, "u 0 0 100\n", 1);
  one_start run(folder, 40);
  EXPECT_EQ(run.result.run.reason, run_end::step_limit);
  EXPECT_EQ(run.result.run.k, 40);
  EXPECT_EQ(folder.read("info.txt"), expected_log(40));
}

TEST(RunSimulation, StepLimitNeverShortensTheStartup) {
  scenario_folder folder;
  folder.write_small(6, 6, "u 0 0 100\n", 1);
  one_start run(folder, 2);
  EXPECT_EQ(run.result.run.k, 7);
  EXPECT_EQ(run.result.run.reason, run_end::step_limit);
}

// Only the bottom wall: most beams meet nothing and give an unbounded range.
TEST(RunSimulation, BasinThatIsNotClosedRunsAndIsReported) {
  scenario_folder folder;
  folder.write_small(4, 4, "u 0 0 0.2\n", 1);
  folder.write("auv.txt", "12\n1\n7.5\n10\n0\n0 0 10 0\n");
  one_start run(folder);
  EXPECT_TRUE(run.result.run.unbounded_range);
  EXPECT_NE(run.result.run.k, 0);
}

TEST(RunSimulation, MeasurementIntervals) {
  EXPECT_EQ(range_measurement(5), interval(5 * 0.999, 5 * 1.001));
  EXPECT_EQ(heading_measurement(-1), interval(-1 + -0.001, -1 + 0.001));
}

TEST(RunSimulation, FirstStepIsAtOneTimeStepAndMeasuresTheInitialState) {
  scenario_folder folder;
  folder.write_small(2, 1, "", 0);
  run_context ctx(false);
  experiment ex(ctx, {folder.path(), folder.path()});
  ex.open();
  std::vector<step_record> steps;
  start_options options;
  options.run.on_step = [&](const step_record& r) { steps.push_back(r); };
  ex.start(options);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].t, 0.01);
  EXPECT_EQ(steps[0].x, 2.0);
  EXPECT_EQ(steps[0].y, 2.0);
  EXPECT_EQ(steps[0].reading.theta, -1.0);
  EXPECT_EQ(steps[0].reading.alpha, 0.0);
  EXPECT_EQ(steps[0].outcome.status, estimate_status::filling);
  EXPECT_NE(steps[1].outcome.status, estimate_status::filling);
  // The sonar turns while the vehicle stands.
  EXPECT_EQ(steps[1].reading.alpha, 0.0 + 0.01 * 12);
}

}  // namespace
}  // namespace psse
