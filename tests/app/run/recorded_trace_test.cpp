// The window's trace in memory exports the bytes `psse run --trace` writes,
// and its rows hold the values of those lines.
#include "app/run/recorded_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/run/run.h"
#include "app/run/scenario_folder.h"

namespace psse {
namespace {

using test_support::scenario_folder;

TEST(RecordedTrace, ExportsTheTraceOfTheRunAndItsValues) {
  scenario_folder folder;
  folder.write_small(6, 2, "g 5 5 0.7\ng 3 3 0.7\n", 2);
  run_request request;
  request.dir = folder.path();
  request.save_results = false;
  request.draw = false;
  request.starts = 2;
  request.trace = folder.path() / "trace.csv";
  recorded_trace recorded;
  run_hooks hooks;
  hooks.step = [&](int start, const step_record& r) { recorded.add(start, r); };
  run(request, hooks);

  std::ostringstream exported;
  recorded.write_csv(exported);
  EXPECT_EQ(exported.str(), folder.read("trace.csv"));

  ASSERT_GT(recorded.size(), 8u);
  // Row 7: the first tracking step (m + 1 = 7 start-up steps before it).
  const trace_row& first_tracking = recorded.rows()[7];
  EXPECT_EQ(first_tracking.run, 1);
  EXPECT_EQ(first_tracking.k, 8);
  EXPECT_TRUE(first_tracking.tracking);
  EXPECT_DOUBLE_EQ(first_tracking.t, 0.08);
  EXPECT_FALSE(recorded.rows()[0].has_paving());
  EXPECT_TRUE(std::isnan(recorded.rows()[0].contains));
  // Each row's values are those its CSV line spells.
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    const trace_row& row = recorded.rows()[i];
    std::istringstream fields(recorded.csv_line(i));
    std::string run, k, t, phase, x;
    std::getline(fields, run, ',');
    std::getline(fields, k, ',');
    std::getline(fields, t, ',');
    std::getline(fields, phase, ',');
    std::getline(fields, x, ',');
    EXPECT_EQ(std::stoi(run), row.run);
    EXPECT_EQ(std::stoi(k), row.k);
    EXPECT_EQ(std::stod(t), row.t);
    EXPECT_EQ(phase == "tracking", row.tracking);
    EXPECT_EQ(std::stod(x), row.x);
  }
  EXPECT_EQ(recorded.rows().back().run, 2);
}

}  // namespace
}  // namespace psse
