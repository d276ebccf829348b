// Whole runs under each recovery rule: what a rule changes in the run and
// its trace, and what it leaves as it was.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/run/recorded_trace.h"
#include "app/run/run.h"
#include "app/run/scenario_folder.h"
#include "app/run/trace_csv.h"

namespace psse {
namespace {

using test_support::scenario_folder;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
  if (!line.empty() && line.back() == ',') fields.push_back("");
  return fields;
}

// A vehicle standing in the square basin for 300 steps, a window of ten
// that tolerates five wrong readings of its half wrong ones: a paving
// soon comes out empty.
struct standing_run {
  scenario_folder folder;
  run_request request;
  std::vector<step_record> steps;  // their observer gone with the run
  std::vector<box> estimates;      // the observer's after each step
  recorded_trace recorded;
  run_report report;

  explicit standing_run(recovery_rule rule)
      : recorded(trace_layout{.recovery = rule != recovery_rule::none}) {
    folder.write_small(10, 5, "u 0 0 100\n", 1);
    request.dir = folder.path();
    request.save_results = false;
    request.draw = false;
    request.max_steps = 300;
    request.recovery = rule;
    request.trace = folder.path() / "trace.csv";
    run_hooks hooks;
    hooks.step = [&](int start, const step_record& r) {
      steps.push_back(r);
      estimates.push_back(r.obs->estimate);
      recorded.add(start, r);
    };
    report = run(request, hooks);
  }
  std::vector<std::string> trace_lines() const { return lines_of(folder.read("trace.csv")); }
  run_end reason() const { return report.starts.at(0).run.reason; }
};

TEST(RecoveryRun, OnlyARuleOtherThanNoneAddsTheTwoColumns) {
  const std::string plain = trace_columns;
  const recovery_rule rules[] = {recovery_rule::none, recovery_rule::hold_relocalise,
                                 recovery_rule::escalate};
  for (recovery_rule rule : rules) {
    const standing_run run(rule);
    const std::vector<std::string> lines = run.trace_lines();
    ASSERT_GT(lines.size(), 1u);
    const bool with = rule != recovery_rule::none;
    EXPECT_EQ(lines[0], with ? plain + ",q_used,recovery" : plain) << rule_name(rule);
    const std::size_t columns = fields_of(lines[0]).size();
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::vector<std::string> f = fields_of(lines[i]);
      ASSERT_EQ(f.size(), columns) << lines[i];
      if (!with) continue;
      const step_record& r = run.steps[i - 1];
      EXPECT_EQ(f[36], std::to_string(r.outcome.q_used));
      EXPECT_EQ(f[37], event_name(r.outcome.recovery));
    }
    // The window's copy exports the very bytes, and its rows the values.
    std::ostringstream exported;
    run.recorded.write_csv(exported);
    EXPECT_EQ(exported.str(), run.folder.read("trace.csv")) << rule_name(rule);
    for (std::size_t i = 0; i < run.steps.size(); ++i) {
      const trace_row& row = run.recorded.rows()[i];
      EXPECT_EQ(row.q_used, with ? run.steps[i].outcome.q_used : 0);
      EXPECT_EQ(row.recovery, with ? run.steps[i].outcome.recovery : recovery_event::none);
    }
  }
}

// Until a tracking paving first comes out empty the rules change nothing;
// from there `none` ends the run and the others go on.
TEST(RecoveryRun, RulesActFromTheFirstEmptyPavingOnly) {
  const standing_run none(recovery_rule::none);
  ASSERT_EQ(none.reason(), run_end::estimate_empty);
  const std::vector<std::string> plain = none.trace_lines();
  const std::size_t last = plain.size() - 1;  // the empty row
  for (recovery_rule rule : {recovery_rule::hold_relocalise, recovery_rule::escalate}) {
    const standing_run run(rule);
    EXPECT_EQ(run.reason(), run_end::step_limit) << rule_name(rule);
    const std::vector<std::string> lines = run.trace_lines();
    ASSERT_GT(lines.size(), plain.size());
    for (std::size_t i = 1; i < last; ++i) {
      ASSERT_EQ(lines[i], plain[i] + ",5,none") << rule_name(rule);
    }
    const step_record& first = run.steps[last - 1];
    const recovery_event expected =
        rule == recovery_rule::escalate ? recovery_event::escalated : recovery_event::held;
    EXPECT_EQ(first.outcome.recovery, expected);
    EXPECT_FALSE(is_empty(run.estimates[last - 1]));
    // Each field up to the paving's is the same: the same step measured.
    const std::vector<std::string> a = fields_of(plain[last]), b = fields_of(lines[last]);
    for (int f = 0; f < 13; ++f) EXPECT_EQ(a[f], b[f]) << f;
  }
}

// A held step keeps no box but an estimate, and steers from it; the
// tally counts what the rule did.
TEST(RecoveryRun, HeldStepsKeepAnEstimateAndAreTallied) {
  const standing_run run(recovery_rule::hold_relocalise);
  const run_tally& tally = run.report.starts.at(0).tally;
  int held = 0, relocalised = 0;
  for (const step_record& r : run.steps) {
    if (r.outcome.recovery == recovery_event::held) {
      ++held;
      EXPECT_EQ(r.outcome.status, estimate_status::empty) << r.k;
      EXPECT_EQ(r.outcome.paving.dim(), 0) << r.k;
      EXPECT_FALSE(is_empty(run.estimates[static_cast<std::size_t>(r.k - 1)])) << r.k;
    }
    relocalised += r.outcome.recovery == recovery_event::relocalised ? 1 : 0;
  }
  EXPECT_GT(held, 0);
  EXPECT_EQ(tally.steps_held, held);
  EXPECT_EQ(tally.relocalisations, relocalised);
  EXPECT_EQ(tally.recoveries, held + relocalised);
}

struct reach_case {
  const char* entries;
  int count;
  int reached_truly;
};

// Reaches of 10 hold anywhere in the basin, for the estimate and for the
// true position alike; a timed entry is no waypoint.
TEST(RecoveryRun, WaypointsReachedByTheTruePosition) {
  const reach_case cases[] = {
      {"g 5 5 10\n", 1, 1},
      {"g 5 5 10\ng 2 8 10\n", 2, 2},
      {"u 0 0 0.05\ng 5 5 10\n", 2, 1},
  };
  for (const reach_case& c : cases) {
    scenario_folder folder;
    folder.copy_bundled();
    folder.write("controller.txt", std::to_string(c.count) + "\n" + c.entries);
    run_request request;
    request.dir = folder.path();
    request.save_results = false;
    request.draw = false;
    const run_report report = run(request);
    const start_report& start = report.starts.at(0);
    ASSERT_EQ(start.run.reason, run_end::controller_finished) << c.entries;
    EXPECT_EQ(start.tally.reached_truly, c.reached_truly) << c.entries;
  }
}

}  // namespace
}  // namespace psse
