// A true basin unlike the observer's map, through whole runs: its moves
// come from a stream of their own, and a range tolerance wider than the
// moves keeps going a run that the map error alone would lose.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/run/run.h"
#include "app/run/scenario_folder.h"

namespace psse {
namespace {

using test_support::scenario_folder;

struct run_outcome {
  run_end reason = run_end::controller_finished;
  int empty_steps = 0;
  std::vector<int> flags;
  std::vector<double> ranges;
};

run_outcome run_bundled(run_request request) {
  scenario_folder folder;
  folder.copy_bundled();
  request.dir = folder.path();
  request.draw = false;
  request.save_results = false;
  run_outcome outcome;
  run_hooks hooks;
  hooks.step = [&](int, const step_record& r) {
    if (r.outcome.status == estimate_status::empty) ++outcome.empty_steps;
    outcome.flags.push_back(r.reading.flag);
    outcome.ranges.push_back(r.reading.d);
  };
  outcome.reason = run(request, hooks).starts.at(0).run.reason;
  return outcome;
}

TEST(MapError, LeavesTheVehiclesDrawsAsTheyWere) {
  run_request request;
  request.seed = 1;
  request.range_tolerance = 0.05;
  const run_outcome exact = run_bundled(request);
  request.map_error = 0.03;
  const run_outcome moved = run_bundled(request);

  // The runs may part once the estimates differ; the first 500 steps are
  // well past the start-up.
  const std::size_t steps = std::min(exact.flags.size(), moved.flags.size());
  ASSERT_GT(steps, 500u);
  EXPECT_TRUE(std::equal(exact.flags.begin(), exact.flags.begin() + steps, moved.flags.begin()));
  // The basin did move: the same beams measure other ranges.
  EXPECT_NE(exact.ranges, moved.ranges);
}

// Every reading genuine (p_inlier = 1), so q = 2 is only there for the few
// readings that are genuine yet outside their interval: the sonar's noise
// is ±0.5 mm whatever the range, the interval ±0.1 %, and the vehicle
// brushes the pillar; rays grazing a moved pillar also change by more than
// its move. q = 0 loses even a run without map error.
TEST(MapError, ToleranceWiderThanTheMovesKeepsAWindowOfGenuineReadings) {
  // Seed 3 is one where grazing rays take a run with q = 0 empty.
  for (const long long seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    run_request request;
    request.seed = seed;
    request.p_inlier = 1;
    request.overrides = {{"q", 2}};
    request.map_error = 0.03;
    request.range_tolerance = 0.05;
    const run_outcome tolerant = run_bundled(request);
    EXPECT_EQ(tolerant.empty_steps, 0);
    EXPECT_EQ(tolerant.reason, run_end::controller_finished);
    EXPECT_TRUE(std::all_of(tolerant.flags.begin(), tolerant.flags.end(),
                            [](int flag) { return flag == 1; }));

    // Ranges 3 cm off against an interval of ±0.1 %: most readings
    // disagree with the observer's map.
    request.range_tolerance = 0;
    EXPECT_EQ(run_bundled(request).reason, run_end::estimate_empty);
  }
}

}  // namespace
}  // namespace psse
