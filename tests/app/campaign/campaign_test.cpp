/*
 * Runs small campaigns of simulated runs and checks that their result files depend on the grid
 * alone: not on the number of jobs, on sharding, on a stop and resume, or on what lies in the
 * folder beforehand. Tests drive the library in process through the Campaign fixture, which builds
 * configuration folders, turns failures into exit statuses and gathers messages; one test spawns
 * the real binary, to kill it. The usual pattern is a reference campaign run in one go, then a
 * second one disturbed in some way, and a comparison of their joined CSV texts byte for byte. The
 * small CSV helpers forge single cells of kept rows, so that a refusal can be tied to one wrong
 * value. The tests without the fixture check the row format, the campaign description and the
 * outlier probability directly.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/campaign/campaign_folder.h"
#include "app/campaign/campaign_merge.h"
#include "app/campaign/campaign_run.h"
#include "app/campaign/campaign_runner.h"
#include "app/files/build_info.h"
#include "app/run/run.h"
#include "app/run/scenario_folder.h"
#include "config/failure.h"
#include "config/number_text.h"
#include "vehicle/auv.h"

// POSIX leaves this declaration to the program; posix_spawn is given it below, so that the spawned
// command inherits the test's environment.
extern char** environ;

namespace psse {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::scenario_folder;
using test_support::test_folder;

// The exit status a command would give, the failure's message on err.
int status_of(const std::function<void()>& action, std::ostream& err) {
  // Only a failure becomes a status. Any other exception passes through and fails the test, so a
  // crash of another kind cannot pass for an expected refusal.
  try {
    action();
    return 0;
  } catch (const failure& e) {
    err << e.what() << "\n";
    return exit_status(e.kind());
  }
}

// A small basin with two waypoints: runs of a few hundred steps.
class Campaign : public ::testing::Test {
 protected:
  // Later tests rely on these numbers: runs on folder_ have m 8 and q 3, which the row checks and
  // the edited run files expect. Changing them here means changing the expected messages too.
  void SetUp() override {
    folder_.write_small(8, 3, "g 6 3 0.7\ng 6 7 0.7\n", 2);
    second_.write_small(6, 2, "g 3 6 0.7\n", 1);
  }
  // One folder and six seeds give six runs, run n having seed n; the tests that name a run file or
  // a row count on that match. The step limit of 400 also appears in an expected message, "beyond
  // the step limit 400".
  campaign_options options(const fs::path& out) {
    campaign_options o;
    o.grid.folders = {folder_.path()};
    o.grid.seeds = parse_seeds("1-6");
    o.out = out;
    o.grid.base.max_steps = 400;
    // Warnings go to the same stream as failure messages, so a test searches one text for both.
    // The lambda holds the fixture's address: the options must not outlive the test.
    o.warning = [this](const std::string& w) { err_ << w << "\n"; };
    return o;
  }
  // table_ is replaced at each call but err_ only grows. A test that ties a message to one call
  // among several must empty err_ first, as the loops over edited run files do.
  int run(const campaign_options& o) {
    std::ostringstream out;
    const int status = status_of([&] { run_campaign(o, out, err_); }, err_);
    table_ = out.str();
    return status;
  }
  // The text by which two campaigns are compared. survival.csv must stay last, because the row
  // count in the jobs and shards test cuts it off at the last separator. timing.csv is left out,
  // so equal texts say nothing about it.
  static std::string files(const fs::path& dir) {
    return read_file(dir / "runs.csv") + "\n--\n" + read_file(dir / "summary.csv") + "\n--\n" +
           read_file(dir / "survival.csv");
  }
  // second_ serves only the jobs and shards test, which needs a grid of two folders.
  scenario_folder folder_, second_;
  test_folder work_;
  std::ostringstream err_;
  std::string table_;
};

// The single run writes its trace to a file, the campaign's run hands its own back as a string;
// equal texts mean that both take the same steps to the last digit written.
TEST_F(Campaign, RunGivesTheTraceOfPsseRunWithTheSameSeed) {
  // 0.5 is also the probability a run state starts with, so the pair with 0.7 is the one that
  // shows the value being passed on.
  for (const auto& [seed, p_inlier] : {std::pair{1u, 0.5}, std::pair{4u, 0.7}}) {
    run_request h;
    h.dir = folder_.path();
    h.out = work_.path() / "run";
    h.seed = seed;
    h.p_inlier = p_inlier;
    h.draw = false;
    h.max_steps = 400;
    h.trace = work_.path() / "trace.csv";
    psse::run(h);

    campaign_grid grid;
    grid.folders = {folder_.path()};
    grid.seeds = {seed};
    grid.p_inliers = {p_inlier};
    grid.base.max_steps = 400;
    std::string trace;
    // Each axis has a single value here, so index 0 is the point of this seed. The callback
    // answers false throughout the run.
    const std::optional<grid_run> r = run_grid_point(
        grid, point_at(grid, 0), [] { return false; }, &trace);
    ASSERT_TRUE(r);
    EXPECT_EQ(trace, read_file(*h.trace)) << "seed " << seed;
    EXPECT_EQ(r->run.row.seed, seed);
    EXPECT_EQ(r->run.row.m, 8);
  }
}

// Splits at each comma without interpreting quotes, so it suits only rows whose cells hold no
// comma. Empty cells between commas are kept, but one after a final comma is not: "a,,b," gives a,
// an empty cell and b.
std::vector<std::string> csv_cells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
  return cells;
}

// survival.csv's bk is the observer's, step for step, as the longest run's
// trace shows it; its first row holds every run, its last the summary's
// estimate.
TEST_F(Campaign, SurvivalFileFollowsTheRunsStepByStep) {
  // Traces are asked for because the expected bk values are read from them.
  campaign_options o = options(work_.path() / "c");
  o.traces = true;
  ASSERT_EQ(run(o), 0) << err_.str();
  std::stringstream survival(read_file(o.out / "survival.csv"));
  std::string line;
  std::getline(survival, line);
  const std::vector<std::string> header = csv_cells(line);
  // The cells below are taken by position, so the header is checked first: a column added in front
  // would otherwise lead to comparing the wrong values.
  ASSERT_EQ(header[9], "k");
  ASSERT_EQ(header[14], "bk");
  std::vector<std::vector<std::string>> rows;
  while (std::getline(survival, line)) rows.push_back(csv_cells(line));
  ASSERT_FALSE(rows.empty());
  // Seeds 1 to 6 make six runs, all still there before the first step.
  EXPECT_EQ(rows.front()[10], "6");  // at risk at step 0

  // The longest run: the one with as many trace rows as survival.csv's last k.
  const std::string last_k = rows.back()[9];
  std::vector<std::vector<std::string>> trace;
  for (const auto& entry : fs::directory_iterator(o.out / "traces")) {
    std::stringstream text(read_file(entry.path()));
    std::getline(text, line);
    const std::vector<std::string> columns = csv_cells(line);
    std::vector<std::vector<std::string>> t;
    while (std::getline(text, line)) t.push_back(csv_cells(line));
    // Column 1 of a trace is the step, compared as text with survival.csv's last k. The first
    // trace that reaches that step is enough, hence the break below.
    if (!t.empty() && t.back()[1] == last_k) {
      // Here the column is looked up by name, as the trace's layout is not the one checked above.
      const auto bk = std::find(columns.begin(), columns.end(), "bk") - columns.begin();
      for (const auto& r : t) trace.push_back({r[1], r[static_cast<std::size_t>(bk)]});
      break;
    }
  }
  // survival.csv has one row more, that of step 0, for which a trace has none. So its row k goes
  // with trace row k - 1, as the loop below pairs them.
  ASSERT_EQ(trace.size() + 1, rows.size());
  for (std::size_t k = 1; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k][9], trace[k - 1][0]);
    EXPECT_EQ(rows[k][14], trace[k - 1][1]) << "step " << k;
  }
  // The grid makes a single group, so what follows the header is one row. Its line end stays in
  // the last cell, which is harmless for cell 19 in the middle.
  const std::vector<std::string> summary = csv_cells(
      read_file(o.out / "summary.csv").substr(read_file(o.out / "summary.csv").find('\n') + 1));
  EXPECT_EQ(rows.back()[11], summary[19]);  // kept_measured
}

// The vehicle's draw and nothing else decides which readings are wrong: a
// draw w is one when w - 0.02 > p_inlier, never for p_inlier >= 0.98.
TEST_F(Campaign, ProbabilityOfAGenuineReadingReachesTheVehicle) {
  campaign_grid grid;
  grid.folders = {folder_.path()};
  grid.seeds = {2};
  // The largest draw is w = 1, and 1 - 0.02 does not exceed 0.98, so no reading may be wrong. At
  // 0.5 nearly half the draws are, and the fixed seed makes the outcome the same each time.
  for (const auto& [p, none_wrong] : {std::pair{0.98, true}, std::pair{0.5, false}}) {
    grid.p_inliers = {p};
    grid.base.max_steps = 400;
    const std::optional<grid_run> r = run_grid_point(
        grid, point_at(grid, 0), [] { return false; }, nullptr);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->run.row.wrong_readings == 0, none_wrong) << p;
  }
}

// The same grid is run with one job, with eight, and as three shards that are then merged; the
// first serves as the reference for the other two.
TEST_F(Campaign, ResultsDependOnNeitherJobsNorShards) {
  campaign_options o = options(work_.path() / "one");
  o.grid.folders.push_back(second_.path());
  o.grid.settings = {parse_setting("q=2,3")};
  o.grid.p_inliers = {0.5, 0.7};
  o.jobs = 1;
  ASSERT_EQ(run(o), 0) << err_.str();
  const std::string single = files(o.out);
  // Drops survival.csv, whose number of rows follows the length of the runs and not the grid.
  const std::string runs_and_summary = single.substr(0, single.rfind("\n--\n"));
  // Line ends, in file order: the header of runs.csv, its 2 folders x 2 values of q x 2
  // probabilities x 6 seeds = 48 rows, the two in the separator, the header of summary.csv and its
  // 2 x 2 x 2 = 8 groups, the seeds being pooled.
  EXPECT_EQ(std::count(runs_and_summary.begin(), runs_and_summary.end(), '\n'), 1 + 48 + 2 + 1 + 8);

  o.out = work_.path() / "eight";
  o.jobs = 8;
  ASSERT_EQ(run(o), 0) << err_.str();
  EXPECT_EQ(files(o.out), single);

  std::vector<fs::path> shards;
  for (std::size_t i = 1; i <= 3; ++i) {
    o.out = work_.path() / ("shard" + std::to_string(i));
    // Parts count from 1, so i runs from 1 to 3. The eight jobs set above stay in force, which
    // covers shards and threads together.
    o.part = {i, 3};
    ASSERT_EQ(run(o), 0) << err_.str();
    shards.push_back(o.out);
  }
  std::ostringstream table, err;
  ASSERT_EQ(
      status_of(
          [&] {
            // The shards are given out of order on purpose: the merged files must follow the run
            // numbers, not the order of the arguments.
            merge_campaigns({shards[2], shards[0], shards[1]}, work_.path() / "merged", table);
          },
          err),
      0)
      << err.str();
  EXPECT_EQ(files(work_.path() / "merged"), single);
  // The merged description must be the one of the undivided campaign, with no trace of the shards
  // left in it.
  EXPECT_EQ(read_file(work_.path() / "merged" / "campaign.txt"),
            read_file(work_.path() / "one" / "campaign.txt"));
}

TEST_F(Campaign, MergeRefusesShardsThatDoNotMakeOneCampaign) {
  campaign_options o = options(work_.path() / "a");
  o.part = {1, 2};
  ASSERT_EQ(run(o), 0);
  o.out = work_.path() / "b";
  o.part = {2, 2};
  ASSERT_EQ(run(o), 0);
  o.out = work_.path() / "other";
  // o.part is still 2/2, so this folder would complete shard 1 if only the shard numbers were
  // checked; the grid alone gives it away.
  o.grid.seeds = parse_seeds("1-5");
  ASSERT_EQ(run(o), 0);
  const fs::path a = work_.path() / "a", b = work_.path() / "b", other = work_.path() / "other";
  struct refusal {
    std::vector<fs::path> shards;
    std::string message;
  };
  // In order: a shard absent, one given twice, a shard of another grid, and a folder that is no
  // campaign, the parent of the others.
  const refusal cases[] = {
      {{a}, "shard 2/2 is missing"},
      {{a, a}, a.string() + " and " + a.string() + " are both shard 1"},
      {{a, other}, other.string() + " holds another campaign than " + a.string()},
      {{a, work_.path()},
       (work_.path() / "campaign.txt").string() + ": not a campaign's description"},
  };
  for (const refusal& c : cases) {
    std::ostringstream table, err;
    EXPECT_EQ(status_of([&] { merge_campaigns(c.shards, work_.path() / "merged", table); }, err),
              2);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

TEST_F(Campaign, AnotherCommandOnTheFolderIsRefused) {
  campaign_options o = options(work_.path() / "c");
  ASSERT_EQ(run(o), 0);
  const std::string before = files(o.out);
  // Even a grid that contains the old one is refused: a folder keeps the campaign it was started
  // with and is not extended in place.
  o.grid.seeds = parse_seeds("1-7");
  EXPECT_EQ(run(o), 2);
  EXPECT_NE(err_.str().find(o.out.string() + " holds another campaign"), std::string::npos)
      << err_.str();
  EXPECT_EQ(files(o.out), before);
  // An edited configuration file is another campaign too.
  o.grid.seeds = parse_seeds("1-6");
  // The options are again those of the first run, so only the content of the configuration file
  // differs: one waypoint where there were two. The refusal shows that the campaign's identity
  // covers the content of the folder and not just its name.
  folder_.write("controller.txt", "1\ng 6 3 0.7\n");
  EXPECT_EQ(run(o), 2);
}

// A folder that cannot be made is a failure to write (exit 1), not a
// mistake in the command (exit 2).
TEST_F(Campaign, FolderThatCannotBeMadeIsAWriteFailure) {
  // A plain file as parent makes the creation fail whatever the user's rights, which a folder
  // without write permission would not do for root.
  test_support::write_file(work_.path() / "plain", "a file, not a folder\n");
  campaign_options o = options(work_.path() / "plain" / "c");
  EXPECT_EQ(run(o), 1);
  EXPECT_NE(err_.str().find((work_.path() / "plain" / "c").string() +
                            ": cannot create the campaign folder"),
            std::string::npos)
      << err_.str();
}

TEST_F(Campaign, RefusedSettingStopsItBeforeAnyRun) {
  campaign_options o = options(work_.path() / "bad");
  // The first value, 8, is valid and the second is not, so the whole list has to be checked before
  // anything runs. A check made as each run starts would leave runs/ behind.
  o.grid.settings = {parse_setting("m=8,-1")};
  EXPECT_EQ(run(o), 2);
  EXPECT_NE(err_.str().find("overrides: m must be a whole number from 0 to 10000 (-1 given)"),
            std::string::npos)
      << err_.str();
  EXPECT_FALSE(fs::exists(o.out / "runs"));
}

TEST_F(Campaign, ResumedCampaignEndsWithTheSameFiles) {
  campaign_options o = options(work_.path() / "whole");
  ASSERT_EQ(run(o), 0);
  const std::string whole = files(o.out);
  // As a stop would leave it: some runs kept, no final file.
  o.out = work_.path() / "stopped";
  o.grid.seeds = parse_seeds("1-6");
  fs::create_directories(o.out);
  // The copy brings campaign.txt along, so the resume recognises the folder as its own.
  fs::copy(work_.path() / "whole", o.out, fs::copy_options::recursive);
  // Runs 2 and 5 are removed here and run 3 is cut short below, which leaves 1, 4 and 6 to be
  // taken as they are.
  for (const char* gone :
       {"runs.csv", "summary.csv", "timing.csv", "runs/run-0000002.csv", "runs/run-0000005.csv"}) {
    fs::remove(o.out / gone);
  }
  // A file cut short counts as not run.
  test_support::write_file(o.out / "runs" / "run-0000003.csv", "3,");
  ASSERT_EQ(run(o), 0) << err_.str();
  EXPECT_EQ(files(o.out), whole);
}

// The command itself, killed in the middle and started again.
TEST_F(Campaign, KilledCommandResumesToTheSameFiles) {
  campaign_options o = options(work_.path() / "whole");
  // Four times the usual runs, so that plenty remain when the command is killed after the first
  // few.
  o.grid.seeds = parse_seeds("1-24");
  ASSERT_EQ(run(o), 0);
  const fs::path out = work_.path() / "killed";
  // These arguments must describe the same grid as the options above: the resume further down
  // happens in this process, on the folder the command leaves, and another grid would be refused.
  std::vector<std::string> args = {PSSE_BINARY,   "campaign", "--dir",  folder_.path().string(),
                                   "--seeds",     "1-24",     "--out",  out.string(),
                                   "--max-steps", "400",      "--jobs", "2"};
  // The pointers lead into the strings of args, which must not change until the command has been
  // spawned. The list ends with a null pointer, as the call requires.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, 0 on success, and does not search PATH, so
  // PSSE_BINARY has to be a path.
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  // Killed once a few runs are kept.
  const auto kept = [&] {
    std::size_t n = 0;
    // The command may not have made the folder yet at the first looks. Only names ending in .csv
    // count, so a file under any other extension is not taken for a kept run.
    if (fs::exists(out / "runs")) {
      for (const auto& e : fs::directory_iterator(out / "runs"))
        n += e.path().extension() == ".csv";
    }
    return n;
  };
  while (kept() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // SIGKILL cannot be caught, so the command has no chance to tidy up or finish a file.
  kill(pid, SIGKILL);
  int status = 0;
  // Waits until the process is gone: the resume below writes to the same folder and must not meet
  // it still at work.
  waitpid(pid, &status, 0);
  // Had the command finished by itself before the signal, this would be false, and the test would
  // have resumed nothing.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(fs::exists(out / "runs.csv"));
  o.out = out;
  ASSERT_EQ(run(o), 0) << err_.str();
  EXPECT_EQ(files(out), files(work_.path() / "whole"));
}

// Lines without their line ends; a final newline adds no empty line. joined_csv puts one back
// after each, so a text that ends with a newline comes through the pair unchanged.
std::vector<std::string> csv_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The fields of a kept run file's row (its third line), by column.
// A CSV row with one cell replaced; the rows psse writes quote no cell
// edited here.
std::string with_cell(const std::string& row, std::size_t column, const std::string& value) {
  std::vector<std::string> cells = csv_cells(row);
  // at() throws for a column beyond the row, so an edit aimed at a missing cell stops the test
  // instead of changing nothing.
  cells.at(column) = value;
  std::string text;
  // The comma is left out while the text is empty, that is before the first cell. This needs a
  // first cell that is not empty, which the run number sees to.
  for (const std::string& c : cells) text += (text.empty() ? "" : ",") + c;
  return text;
}

std::string joined_csv(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// Edits a run file, whose row comes after two other lines, hence index 2. Columns count from 0: in
// the plain layout 2 is the seed, 4 is q and 11 the steps.
std::string edited_row(const std::string& file_text, std::size_t column, const std::string& value) {
  std::vector<std::string> lines = csv_lines(file_text);
  lines.at(2) = with_cell(lines.at(2), column, value);
  return joined_csv(lines);
}

// A run file that is not this campaign's run is set aside and run again:
// the resumed campaign ends with the files of one that never met it.
TEST_F(Campaign, ForeignOrEditedRunFilesAreSetAsideAndRunAgain) {
  campaign_options o = options(work_.path() / "whole");
  ASSERT_EQ(run(o), 0);
  const std::string whole = files(o.out);
  campaign_options other = options(work_.path() / "other");
  // Same folder and same number of runs, so the file names coincide; the other campaign's run 3
  // has seed 103 where this one has 3.
  other.grid.seeds = parse_seeds("101-106");
  ASSERT_EQ(run(other), 0);
  const std::string own = read_file(o.out / "runs" / "run-0000003.csv");
  // Each edit keeps the row well formed and spoils one value, except the last, which cuts the text
  // in half. The reason is the start of what the warning must say, so several end in mid-sentence.
  const struct {
    const char* what;
    std::string text;  // put in place of run 3's file
    const char* reason;
  } cases[] = {
      {"another campaign's", read_file(other.out / "runs" / "run-0000003.csv"),
       "a run of another campaign"},
      {"seed edited", edited_row(own, 2, "107"), "seed 107 where the grid has 3"},
      {"q edited", edited_row(own, 4, "2"), "q 2 where the grid has 3"},
      {"folder edited", edited_row(own, 1, "elsewhere"), "its folder is \"elsewhere\""},
      {"run number edited", edited_row(own, 0, "4"), "it holds run 4"},
      {"longer than the limit", edited_row(own, 11, "401"), "steps 401 beyond the step limit 400"},
      {"negative count", edited_row(own, 21, "-1"), "wrong_readings -1 is not from 0"},
      {"nan bk", edited_row(own, 31, "nan"), "bk nan is not finite"},
      {"inf width", edited_row(own, 23, "inf"), "a width inf is not a width"},
      {"fraction edited", edited_row(own, 22, "0.25"), "wrong_fraction 0.25 is not"},
      {"ended edited", edited_row(own, 15, "won"), "ended \"won\" is none of"},
      {"cut short", own.substr(0, own.size() / 2), "not a run file of this version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::write_file(o.out / "runs" / "run-0000003.csv", c.text);
    // Empties what earlier cases left, so that the reason found below belongs to this one.
    err_.str("");
    ASSERT_EQ(run(o), 0) << err_.str();
    EXPECT_NE(err_.str().find("1 run file set aside, not this campaign's, and run again: run 3 (" +
                              std::string(c.reason)),
              std::string::npos)
        << err_.str();
    EXPECT_EQ(files(o.out), whole);
    // The row alone is compared, not the whole file. This also shows that run 3 is restored on
    // disk, from where the next case sets out.
    EXPECT_EQ(csv_lines(read_file(o.out / "runs" / "run-0000003.csv")).at(2), csv_lines(own).at(2));
  }
  // Each is kept for a look, none replaced by the next.
  std::size_t rejected = 0;
  for (const auto& e : fs::directory_iterator(o.out / "runs" / "rejected"))
    rejected += e.is_regular_file();
  // One file per case: the name given to a rejected file must therefore differ each time, although
  // it is always run 3 that is set aside.
  EXPECT_EQ(rejected, std::size(cases));
}

TEST_F(Campaign, RunsWithoutTheirDescriptionAreRefused) {
  campaign_options o = options(work_.path() / "c");
  ASSERT_EQ(run(o), 0);
  fs::remove(o.out / "campaign.txt");
  o.grid.seeds = parse_seeds("101-106");
  // The command differs from the one that made the runs in both seeds and step limit, so taking
  // the folder over would mix two campaigns.
  o.grid.base.max_steps = 100;
  EXPECT_EQ(run(o), 2);
  EXPECT_NE(err_.str().find(o.out.string() + " holds runs/ but no campaign.txt"), std::string::npos)
      << err_.str();
  // The refusal must not leave a description behind: with one in place, the next try would find a
  // folder that seems to be its own.
  EXPECT_FALSE(fs::exists(o.out / "campaign.txt"));
  fs::remove(o.out / "runs.csv");
  // A folder under the name of the description exists but cannot be read as one. It must get its
  // own message, not the one for an absent file.
  fs::create_directory(o.out / "campaign.txt");
  EXPECT_EQ(run(o), 2);
  EXPECT_NE(err_.str().find("campaign.txt: not a file"), std::string::npos) << err_.str();
}

// A folder's name is kept in campaign.txt and runs.csv: one they cannot
// hold is refused before anything runs, and a comma or a quote reads back.
TEST_F(Campaign, FolderNamesEitherReadBackOrAreRefused) {
  // The comma and the quotes force the CSV writer to quote the cell, and the space tests how
  // campaign.txt holds the name.
  const fs::path odd = work_.path() / "a, \"b\"";
  fs::copy(folder_.path(), odd);
  campaign_options o = options(work_.path() / "odd");
  o.grid.folders = {odd};
  ASSERT_EQ(run(o), 0) << err_.str();
  const std::string first = files(o.out);
  // The second run reads the names back from campaign.txt and from the run files. A name that came
  // back changed would show as a refusal or as runs set aside, which the check on err_ below
  // excludes.
  ASSERT_EQ(run(o), 0) << err_.str();
  EXPECT_EQ(files(o.out), first);
  EXPECT_EQ(err_.str().find("set aside"), std::string::npos) << err_.str();

  const fs::path broken = work_.path() / "line\nbreak";
  fs::copy(folder_.path(), broken);
  o.grid.folders = {broken};
  o.out = work_.path() / "broken";
  EXPECT_EQ(run(o), 2);
  EXPECT_NE(err_.str().find("holds a line break"), std::string::npos) << err_.str();
  // The name is checked before the output folder is made, so not even an empty one is left.
  EXPECT_FALSE(fs::exists(o.out));
}

// Asked again, a finished campaign prints its table and rewrites nothing.
TEST_F(Campaign, FinishedCampaignAskedAgainWritesNothing) {
  campaign_options o = options(work_.path() / "c");
  ASSERT_EQ(run(o), 0);
  const std::string table = table_;
  // Comparing contents could not tell a file left alone from one rewritten with the same text. A
  // new file renamed into place has another inode number, so an equal number rules that out.
  const auto inode = [&](const char* name) {
    struct stat st {};
    ::stat((o.out / name).c_str(), &st);
    return st.st_ino;
  };
  const auto before = inode("summary.csv");
  ASSERT_EQ(run(o), 0);
  EXPECT_EQ(inode("summary.csv"), before);
  EXPECT_EQ(table_, table);
}

// campaign.txt says which psse made the folder, last; the line is no part
// of the campaign: a folder from before the line was written resumes, as
// does one made by another version, each keeping its campaign.txt as it
// was, and their runs are not set aside (their identity is the same).
TEST_F(Campaign, VersionThatMadeTheFolderIsNoPartOfTheCampaign) {
  campaign_options o = options(work_.path() / "whole");
  ASSERT_EQ(run(o), 0) << err_.str();
  const std::string whole = files(o.out);
  const std::string made = read_file(o.out / "campaign.txt");
  const std::string maker = std::string("made_by psse ") + psse_version + "\n";
  // The leading newline makes sure that the version stands on a line of its own, at the very end.
  ASSERT_TRUE(made.ends_with("\n" + maker)) << made;
  // describe_campaign gives the identity without the version; the line is added only when the file
  // is written.
  EXPECT_EQ(made, describe_campaign(o.grid, false, {}) + maker);
  // A literal on purpose: it has to be changed together with psse_version.
  EXPECT_EQ(std::string(psse_version), "0.4.0");

  const std::string description = made.substr(0, made.size() - maker.size());
  // No line at all, another version's line at the end, and one placed right after the first line
  // with free text behind the number: the reader must not depend on where the line stands.
  const std::string kinds[] = {description, description + "made_by psse 0.3.0\n",
                               "psse campaign 1\nmade_by psse 9.9.9 (a local build)\n" +
                                   description.substr(description.find('\n') + 1)};
  for (const std::string& held : kinds) {
    // held is a reference into the array, so the difference of addresses is its index: stopped0,
    // stopped1 and stopped2.
    o.out = work_.path() / ("stopped" + std::to_string(&held - kinds));
    fs::copy(work_.path() / "whole", o.out, fs::copy_options::recursive);
    // With run 4 gone each resume has one run to make and five to accept, so both paths are taken
    // under each form of the description.
    for (const char* gone : {"runs.csv", "summary.csv", "timing.csv", "runs/run-0000004.csv"}) {
      fs::remove(o.out / gone);
    }
    test_support::write_file(o.out / "campaign.txt", held);
    ASSERT_EQ(run(o), 0) << err_.str() << held;
    EXPECT_EQ(files(o.out), whole) << held;
    EXPECT_EQ(read_file(o.out / "campaign.txt"), held);
    EXPECT_FALSE(fs::exists(o.out / "runs" / "rejected")) << held;
  }
  // err_ has not been emptied since the start, so this covers the three resumes at once.
  EXPECT_EQ(err_.str().find("set aside"), std::string::npos) << err_.str();
  EXPECT_NO_THROW(grid_of_description(made, "campaign.txt"));

  // Shards made by different versions, or before the line, merge; the
  // merged folder is made by this one.
  std::vector<fs::path> shards;
  for (std::size_t i = 1; i <= 2; ++i) {
    o.out = work_.path() / ("shard" + std::to_string(i));
    o.part = {i, 2};
    ASSERT_EQ(run(o), 0) << err_.str();
    shards.push_back(o.out);
  }
  // Shard 1 loses the line and shard 2 gets another version's, so the two descriptions differ from
  // each other and from this version's.
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string held = read_file(shards[i] / "campaign.txt");
    ASSERT_TRUE(held.ends_with(maker)) << held;
    test_support::write_file(
        shards[i] / "campaign.txt",
        held.substr(0, held.size() - maker.size()) + (i == 0 ? "" : "made_by psse 0.3.0\n"));
  }
  std::ostringstream table, err;
  ASSERT_EQ(status_of([&] { merge_campaigns(shards, work_.path() / "merged", table); }, err), 0)
      << err.str();
  EXPECT_EQ(files(work_.path() / "merged"), whole);
  EXPECT_EQ(read_file(work_.path() / "merged" / "campaign.txt"), made);
}

// One way to spoil a shard: edit receives the intact text of its runs.csv and returns the text to
// write in its place.
struct shard_edit {
  const char* what;
  std::function<std::string(const std::string& runs_csv)> edit;
  const char* message;  // after the shard's runs.csv path
};

// A shard's runs.csv that does not add up to its part of the grid stops the
// merge, naming the file, the line and the run.
TEST_F(Campaign, MergeRefusesRowsThatDoNotAddUp) {
  campaign_options o = options(work_.path() / "a");
  o.part = {1, 2};
  ASSERT_EQ(run(o), 0);
  const fs::path a = o.out;
  o.out = work_.path() / "b";
  o.part = {2, 2};
  ASSERT_EQ(run(o), 0);
  const fs::path b = o.out;
  const std::string kept = read_file(a / "runs.csv");  // runs 1, 3, 5
  const auto line = [](const std::string& csv, std::size_t i) { return csv_lines(csv).at(i); };
  const shard_edit edits[] = {
      {"run 5 twice, run 3 not at all",
       [&](const std::string& csv) {
         std::vector<std::string> l = csv_lines(csv);
         l[2] = l[3];
         return joined_csv(l);
       },
       ":4: run 5 is there twice (line 3 too)"},
      {"a run missing",
       [&](const std::string& csv) {
         std::vector<std::string> l = csv_lines(csv);
         // Run 5 was the last row, so the message has no line to point to and names the run only.
         l.pop_back();
         return joined_csv(l);
       },
       ": run 5 is missing"},
      {"a seed edited",
       [&](const std::string& csv) {
         std::vector<std::string> l = csv_lines(csv);
         l[2] = with_cell(l[2], 2, "9");
         return joined_csv(l);
       },
       ":3: run 3: seed 9 where the grid has 3"},
      {"a nan count",
       [&](const std::string& csv) {
         std::vector<std::string> l = csv_lines(csv);
         // Column 11 is the number of steps in the plain layout, a whole number, for which nan
         // cannot stand.
         l[1] = with_cell(l[1], 11, "nan");
         return joined_csv(l);
       },
       ":2: not a run's row"},
      {"a run of the other shard",
       [&](const std::string& csv) { return csv + line(read_file(b / "runs.csv"), 1) + "\n"; },
       ":5: run 2 is not of its shard"},
  };
  for (const shard_edit& e : edits) {
    SCOPED_TRACE(e.what);
    // Each edit starts from the text kept at the beginning, so the cases do not build on one
    // another.
    test_support::write_file(a / "runs.csv", e.edit(kept));
    std::ostringstream table, err;
    EXPECT_EQ(status_of([&] { merge_campaigns({a, b}, work_.path() / "merged", table); }, err), 2);
    EXPECT_NE(err.str().find((a / "runs.csv").string() + e.message), std::string::npos)
        << err.str();
    // The cases share one output folder, so a file written by any of them would show here.
    EXPECT_FALSE(fs::exists(work_.path() / "merged" / "runs.csv"));
  }
}

TEST(CampaignRow, ReadsBackAsWritten) {
  run_row r;
  r.run = 12;
  r.folder = "a, \"b\"";
  r.seed = 4294967295u;
  r.m = 50;
  r.p_inlier = 0.1;
  r.ended = "step limit";
  r.first_miss_k = 77;
  r.mean_width[2] = 1.0 / 3;
  r.bk = 0.98;
  const std::string line = format_run_row(r);
  const std::optional<run_row> back = parse_run_row(line);
  ASSERT_TRUE(back);
  // Writing the row again and comparing texts covers the fields that are not checked one by one
  // below.
  EXPECT_EQ(format_run_row(*back), line);
  EXPECT_EQ(back->folder, r.folder);
  EXPECT_EQ(back->first_miss_k, 77);
  // Never set, so written as blank; it must come back as absent and not as step 0.
  EXPECT_FALSE(back->first_empty_k);
  EXPECT_EQ(back->mean_width[2], 1.0 / 3);
  // One cell too many, then far too few: the number of cells has to match the layout.
  EXPECT_FALSE(parse_run_row(line + ",1"));
  EXPECT_FALSE(parse_run_row("12,x"));
}

// The columns of a campaign with the recovery's axes, as README gives them.
constexpr const char* recovery_runs_header =
    "run,folder,seed,m,q,budget_startup,budget_tracking,p2,p3,p4,p_inlier,recovery,"
    "range_tolerance,map_error,steps,startup_steps,waypoints_reached,waypoints,ended,"
    "first_empty_k,first_miss_k,first_overflow_k,estimating_steps,steps_holding_truth,"
    "wrong_readings,wrong_fraction,mean_width_x,max_width_x,mean_width_y,max_width_y,"
    "mean_width_theta,max_width_theta,mean_width_v,max_width_v,bk,alpha_bk,boxes,open_basin,"
    "recoveries,steps_held,relocalisations,steps_after_recovery,contains_after_recovery,"
    "reached_truly";

TEST(CampaignRow, RecoveryColumnsReadBackAndAddUp) {
  run_row r;
  r.run = 3;
  r.folder = "f";
  r.ended = "empty";
  r.recovery = "hold-relocalise";
  r.range_tolerance = 0.05;
  r.map_error = 0.03;
  r.recoveries = 9;
  r.steps_held = 7;
  r.relocalisations = 2;
  r.steps_after_recovery = 3;
  r.holding_after_recovery = 2;
  r.reached_truly = 1;
  const std::string line = format_run_row(r, row_layout::with_recovery);
  // The row holds the share, 2 / 3, and not the count of 2. Reading it has to recover the count
  // from the share and the 3 steps, which the check on holding_after_recovery below confirms.
  EXPECT_TRUE(line.ends_with(",9,7,2,3,0.6666666666666666,1")) << line;
  EXPECT_NE(line.find(",hold-relocalise,0.05,0.03,"), std::string::npos) << line;
  const std::optional<run_row> back = parse_run_row(line, row_layout::with_recovery);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->holding_after_recovery, 2);
  EXPECT_EQ(back->recovery, "hold-relocalise");
  EXPECT_EQ(format_run_row(*back, row_layout::with_recovery), line);
  // The plain layout reads none of it, nor a plain row as one with them.
  EXPECT_FALSE(parse_run_row(line));
  EXPECT_FALSE(parse_run_row(format_run_row(r), row_layout::with_recovery));
  EXPECT_EQ(run_row_header(row_layout::with_recovery), recovery_runs_header);
  EXPECT_EQ(run_row_header(row_layout::plain), run_row_columns);

  // The share is blank without a step after a recovery, and is a count of those steps.
  const std::string head = line.substr(0, line.rfind(",3,0.666"));
  // The tails give the steps after a recovery, the share and the truly reached waypoints. 0.5 of 3
  // steps is 1.5, no count; 1 of 3 is 3 and reads; 1.5 of 2 is 3, a whole number but more than the
  // 2 steps there are.
  for (const auto& [tail, reads] :
       {std::pair{",0,,1", true}, std::pair{",0,0,1", false}, std::pair{",3,,1", false},
        std::pair{",3,0.5,1", false}, std::pair{",3,1,1", true}, std::pair{",2,1.5,1", false}}) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(parse_run_row(head + tail, row_layout::with_recovery).has_value(), reads);
  }
}

// A campaign over two rules and two map errors: each run file and each row
// names its point, the summary a group per combination, and resume and
// merge check them as they check the other axes.
TEST_F(Campaign, RecoveryAxesAreGroupsOfTheGrid) {
  campaign_options o = options(work_.path() / "whole");
  o.grid.recoveries = parse_recoveries("none,hold-relocalise");
  o.grid.map_errors = parse_map_errors("0,0.03");
  o.grid.seeds = parse_seeds("1-2");
  ASSERT_EQ(run(o), 0) << err_.str();
  const std::string description = read_file(o.out / "campaign.txt");
  EXPECT_NE(description.find("\nrecovery none hold-relocalise\nrange_tolerance 0\nmap_error 0 "
                             "0.03\np_inlier 0.5\n"),
            std::string::npos)
      << description;
  const std::vector<std::string> runs = csv_lines(read_file(o.out / "runs.csv"));
  // Two rules x one tolerance x two map errors x two seeds make 8 runs, and 4 groups in the
  // summary, since the seeds are pooled.
  ASSERT_EQ(runs.size(), 1u + 8);
  EXPECT_EQ(runs[0], recovery_runs_header);
  const char* const points[] = {"1,none,0,0",
                                "2,none,0,0",
                                "1,none,0,0.03",
                                "2,none,0,0.03",
                                "1,hold-relocalise,0,0",
                                "2,hold-relocalise,0,0",
                                "1,hold-relocalise,0,0.03",
                                "2,hold-relocalise,0,0.03"};
  // The points show the order of the grid: the seed varies fastest, then the map error, then the
  // rule. The prefix of six zeros fits run numbers of one digit only, enough for these 8.
  for (std::size_t i = 0; i < std::size(points); ++i) {
    const std::optional<run_row> row = parse_run_row(runs[i + 1], row_layout::with_recovery);
    ASSERT_TRUE(row) << runs[i + 1];
    EXPECT_EQ(std::to_string(row->seed) + "," + row->recovery + "," +
                  round_trip(row->range_tolerance) + "," + round_trip(row->map_error),
              points[i]);
    EXPECT_EQ(csv_lines(read_file(o.out / "runs" / ("run-000000" + std::to_string(i + 1) + ".csv")))
                  .at(2),
              runs[i + 1]);
  }
  const std::vector<std::string> summary = csv_lines(read_file(o.out / "summary.csv"));
  ASSERT_EQ(summary.size(), 1u + 4);
  EXPECT_NE(summary[0].find(",p_inlier,recovery,range_tolerance,map_error,runs,"),
            std::string::npos);
  EXPECT_TRUE(summary[0].ends_with(
      ",open_basin_runs,runs_lost,runs_lost_lo,runs_lost_hi,recoveries,steps_held,"
      "relocalisations,steps_after_recovery,contains_after_recovery,contains_after_recovery_lo,"
      "contains_after_recovery_hi,truly_reached_every_waypoint,truly_reached_lo,"
      "truly_reached_hi"));
  EXPECT_NE(summary[3].find(",0.5,hold-relocalise,0,0,2,"), std::string::npos) << summary[3];
  EXPECT_NE(
      read_file(o.out / "survival.csv").find(",p_inlier,recovery,range_tolerance,map_error,k,"),
      std::string::npos);
  EXPECT_NE(table_.find("recovery hold-relocalise, range tolerance 0 m, map error 0.03 m: 2 runs"),
            std::string::npos)
      << table_;
  const std::string whole = files(o.out);

  // A run file whose point is not the grid's there is set aside and run again.
  const std::string own = read_file(o.out / "runs" / "run-0000007.csv");
  // Columns follow the layout with recovery, where three more come before the steps: 11 to 13 are
  // the axes, 39 the steps held, 41 the steps after a recovery. Setting 41 to 0 leaves a share
  // beside it that should then be blank.
  const struct {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"recovery edited", edited_row(own, 11, "none"),
       "recovery none where the grid has hold-relocalise"},
      {"map error edited", edited_row(own, 13, "0"), "map_error 0 where the grid has 0.03"},
      {"tolerance edited", edited_row(own, 12, "0.5"), "range_tolerance 0.5 where the grid has 0"},
      {"count edited", edited_row(own, 39, "-1"), "steps_held -1 is not from 0"},
      {"share without steps", edited_row(own, 41, "0"), "not a run's row and seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::write_file(o.out / "runs" / "run-0000007.csv", c.text);
    err_.str("");
    ASSERT_EQ(run(o), 0) << err_.str();
    EXPECT_NE(err_.str().find("run 7 (" + std::string(c.reason)), std::string::npos) << err_.str();
    EXPECT_EQ(files(o.out), whole);
  }

  // Shards merge to the same files.
  std::vector<fs::path> shards;
  for (std::size_t i = 1; i <= 2; ++i) {
    o.out = work_.path() / ("shard" + std::to_string(i));
    o.part = {i, 2};
    ASSERT_EQ(run(o), 0) << err_.str();
    shards.push_back(o.out);
  }
  std::ostringstream table, err;
  ASSERT_EQ(status_of([&] { merge_campaigns(shards, work_.path() / "merged", table); }, err), 0)
      << err.str();
  EXPECT_EQ(files(work_.path() / "merged"), whole);
}

// Rules, tolerances and map errors given as a run's defaults make the
// campaign it always was: the same description, so an old folder resumes.
TEST(CampaignDescription, DefaultRecoveryAxesAreNotWritten) {
  campaign_grid grid;
  grid.folders = {"f"};
  grid.seeds = {1, 2};
  const std::string plain = describe_campaign(grid, false, {});
  EXPECT_EQ(plain.find("recovery"), std::string::npos);
  // The default values, now given explicitly, must leave the text unchanged.
  grid.recoveries = parse_recoveries("none");
  grid.map_errors = parse_map_errors("0");
  EXPECT_EQ(describe_campaign(grid, false, {}), plain);

  grid.recoveries = parse_recoveries("escalate,none");
  grid.range_tolerances = parse_range_tolerances("0.05");
  const std::string described = describe_campaign(grid, false, {});
  // A description has to be enough to rebuild the grid: the axes come back in the order given, the
  // map errors that were not set come back as the default, and describing the result again gives
  // the same text.
  const campaign_grid back = grid_of_description(described, "campaign.txt");
  EXPECT_EQ(back.recoveries, grid.recoveries);
  EXPECT_EQ(back.range_tolerances, grid.range_tolerances);
  EXPECT_EQ(back.map_errors, grid.map_errors);
  EXPECT_EQ(describe_campaign(back, false, {}), described);
  EXPECT_THROW(grid_of_description("psse campaign 1\nfolder f\nrecovery hold\np_inlier 0.5\n"
                                   "seeds 1\n",
                                   "campaign.txt"),
               campaign_error);
}

TEST(OutlierProbability, CountsTheDrawsThatMakeAReadingWrong) {
  // w - 0.02 > 0.5 for the draws 17039 … 32767 of 0 … 32767.
  EXPECT_EQ(outlier_probability(0.5), 15729 / 32768.0);
  EXPECT_EQ(outlier_probability(1.0), 0.0);
  // Even the draw 0 gives -0.02, which must lie strictly above the threshold; the 1e-9 puts the
  // threshold just below it, so that each draw counts.
  EXPECT_EQ(outlier_probability(-0.02 - 1e-9), 1.0);
}

}  // namespace
}  // namespace psse

namespace psse {
namespace {

// Both estimators score one run each: the same seed, the same readings and
// steps; only the estimator's own columns differ.
TEST_F(Campaign, EstimatorsAreRowsOfTheSameRuns) {
  campaign_options o = options(work_.path() / "both");
  o.grid.seeds = parse_seeds("1-2");
  o.grid.recoveries = parse_recoveries("hold-relocalise");
  o.grid.estimators = parse_estimators("set,particles", "300", {});
  // The traces are the input of the second half of this test.
  o.traces = true;
  ASSERT_EQ(run(o), 0) << err_.str();
  const std::vector<std::string> runs = csv_lines(read_file(o.out / "runs.csv"));
  ASSERT_EQ(runs.size(), 1u + 4);
  EXPECT_EQ(runs[0], run_row_header(row_layout::with_estimators));
  std::vector<run_row> rows;
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const std::optional<run_row> row = parse_run_row(runs[i], row_layout::with_estimators);
    ASSERT_TRUE(row) << runs[i];
    rows.push_back(*row);
  }
  // The estimator varies slower than the seed.
  for (std::size_t seed = 0; seed < 2; ++seed) {
    const run_row& set = rows[seed];
    const run_row& particles = rows[seed + 2];
    EXPECT_EQ(set.estimator, "set");
    EXPECT_EQ(particles.estimator, "particles");
    EXPECT_EQ(set.seed, particles.seed);
    EXPECT_EQ(set.steps, particles.steps);
    EXPECT_EQ(set.wrong_readings, particles.wrong_readings);
    EXPECT_EQ(set.steps_holding_truth, particles.steps_holding_truth);
    EXPECT_EQ(set.scores.tracking_steps, particles.scores.tracking_steps);
    EXPECT_GT(particles.scores.seconds, 0);
  }
  const std::vector<std::string> summary = csv_lines(read_file(o.out / "summary.csv"));
  ASSERT_EQ(summary.size(), 1u + 2);
  EXPECT_NE(summary[1].find(",set,"), std::string::npos) << summary[1];
  EXPECT_NE(summary[2].find(",particles,300,"), std::string::npos) << summary[2];

  // The same grid over the traces it kept, as recorded readings, scores
  // the set estimator's steps as the runs did.
  campaign_options again = options(work_.path() / "again");
  again.grid.recoveries = o.grid.recoveries;
  again.grid.estimators = parse_estimators("set", "10000", {});
  // Each kept trace becomes one recorded run, and the seeds are replaced by the numbers 1 to 4,
  // one for each trace.
  use_recorded_readings(again.grid, {o.out / "traces"}, false);
  ASSERT_EQ(again.grid.recorded.size(), 4u);
  EXPECT_EQ(again.grid.seeds, (std::vector<std::uint32_t>{1, 2, 3, 4}));
  // A recorded run is estimated whole, and kept as such, whatever the step
  // limit of simulated runs.
  again.grid.base.max_steps = 100;
  ASSERT_EQ(run(again), 0) << err_.str();
  const std::string first = files(again.out);
  err_.str("");
  // The second pass reads back the run files of the first. Were the limit of 100 applied to them,
  // longer ones would be set aside with a warning, so err_ has to stay empty.
  ASSERT_EQ(run(again), 0) << err_.str();
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(files(again.out), first);
  const std::vector<std::string> estimated = csv_lines(read_file(again.out / "runs.csv"));
  ASSERT_EQ(estimated.size(), 1u + 4);
  // Only the first two recordings are compared, with the set estimator's rows for seeds 1 and 2;
  // of the other two just the presence is checked, by the row count.
  for (std::size_t i = 0; i < 2; ++i) {
    // One estimator and no filter: the columns of a campaign without them.
    const std::optional<run_row> row = parse_run_row(estimated[i + 1], row_layout::with_recovery);
    ASSERT_TRUE(row) << estimated[i + 1];
    EXPECT_EQ(row->steps_holding_truth, rows[i].steps_holding_truth);
    EXPECT_EQ(row->boxes, rows[i].boxes);
    EXPECT_EQ(row->bk, rows[i].bk);
  }
}

}  // namespace
}  // namespace psse
