// The same mistake gets the same message from `psse run` and `psse
// campaign`, in the command line's spelling of the option; what a run
// warns of reaches both.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/command_process.h"
#include "app/run/scenario_folder.h"

namespace psse {
namespace {

using test_support::run_psse;
using test_support::scenario_folder;
using test_support::test_folder;

struct mistake {
  std::vector<std::string> option;  // given to both commands
  std::string message;              // the whole of standard error
};

class Messages : public ::testing::Test {
 protected:
  void SetUp() override { folder_.copy_bundled(); }

  // Scenario and output lie in separate folders, so the results do not mix with the configuration
  // that the next command reads.
  test_support::process_result run(std::vector<std::string> extra) {
    std::vector<std::string> args = {
        "run",      "--dir", folder_.path().string(), "--out", (work_.path() / "run").string(),
        "--no-draw"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_psse(args, work_.path() / "err.txt");
  }
  test_support::process_result campaign(std::vector<std::string> extra) {
    std::vector<std::string> args = {"campaign", "--dir", folder_.path().string(), "--out",
                                     (work_.path() / "campaign").string()};
    // The campaign gets the single seed 1 unless the test names its own seeds, which keeps a
    // shared option list usable for both commands and --seeds from being given twice.
    if (std::find(extra.begin(), extra.end(), "--seeds") == extra.end()) {
      extra.insert(extra.end(), {"--seeds", "1"});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    return run_psse(args, work_.path() / "err.txt");
  }

  scenario_folder folder_;
  test_folder work_;
};

TEST_F(Messages, OneMessageForOneMistakeInEveryCommand) {
  // Zero is below the range, the row of nines is more than 64 bits hold, and ten is no number; the
  // three get one and the same message, so an overflowing count must not wrap into the range.
  const mistake mistakes[] = {
      {{"--max-steps", "0"}, "--max-steps: must be a whole number from 1 to 1000000000\n"},
      {{"--max-steps", "99999999999999999999"},
       "--max-steps: must be a whole number from 1 to 1000000000\n"},
      {{"--max-steps", "ten"}, "--max-steps: must be a whole number from 1 to 1000000000\n"},
      {{"--p-inlier", "2"}, "--p-inlier: must be a number from 0 to 1\n"},
      {{"--set", "m=20000"}, "--set: m must be a whole number from 0 to 10000 (20000 given)\n"},
      {{"--set", "x=1"},
       "--set: \"x\" is not a setting of observer.txt (m, q, budget_startup, budget_tracking, "
       "p2, p3, p4)\n"},
  };
  for (const mistake& m : mistakes) {
    SCOPED_TRACE(m.option[0] + " " + m.option[1]);
    for (const test_support::process_result& r : {run(m.option), campaign(m.option)}) {
      EXPECT_EQ(r.exit_status, 2);
      // Compared whole, so a usage text or a second line from either command fails the test.
      EXPECT_EQ(r.err, m.message);
    }
  }
}

TEST_F(Messages, CountsAreBoundedBeforeTheyReachTheMachine) {
  const test_support::process_result threads = run({"--threads", "100000"});
  EXPECT_EQ(threads.exit_status, 2);
  // The text is compared up to the limit and not with it, so the test holds whatever upper bound
  // the program states. Jobs may be 0, threads may not.
  EXPECT_TRUE(threads.err.starts_with("--threads: must be a whole number from 1 to "))
      << threads.err;
  const test_support::process_result jobs = campaign({"--jobs", "100000"});
  EXPECT_EQ(jobs.exit_status, 2);
  EXPECT_TRUE(jobs.err.starts_with("--jobs: must be a whole number from 0 to ")) << jobs.err;
  const test_support::process_result grid =
      campaign({"--seeds", "1-1000000", "--set", "q=1,2,3,4,5,6,7,8,9,10,11"});
  EXPECT_EQ(grid.exit_status, 2);
  EXPECT_EQ(
      grid.err,
      "the grid (folders × settings × p_inlier values × seeds) has more than 10000000 runs\n");
}

// Only the bottom wall: beams that meet nothing.
TEST_F(Messages, OpenBasinIsWarnedOnceByEveryCommand) {
  folder_.write("auv.txt", "12\n1\n7.5\n10\n0\n0 0 10 0\n");
  const std::string warning = (folder_.path() / "auv.txt").string() +
                              ": warning: a sonar beam met no wall: the basin is not closed\n";
  // Two starts here and three seeds below meet the same open basin, yet standard error must hold
  // the warning exactly once.
  const test_support::process_result r = run({"--max-steps", "200", "--starts", "2"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, warning);
  const test_support::process_result c = campaign({"--seeds", "1-3", "--max-steps", "200"});
  EXPECT_EQ(c.exit_status, 0);
  EXPECT_EQ(c.err, warning);
  // And counted, per group, in the summary's last column.
  const std::string summary = test_support::read_file(work_.path() / "campaign" / "summary.csv");
  EXPECT_TRUE(summary.find(",open_basin_runs\n") != std::string::npos) << summary;
  // The three seeds fall into one group, and the file ends with its row: all 3 runs met the open
  // basin.
  EXPECT_TRUE(summary.ends_with(",3\n")) << summary;
}

}  // namespace
}  // namespace psse
