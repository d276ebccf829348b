/*
 * Checks the run command at two levels: in this process through run_headless, and as a spawned
 * program whose exit status and standard error are read back. Each fixture owns a scenario folder,
 * so a test arranges its files there first and then runs. In-process tests take their options from
 * small_run() and their captured streams from run(); process tests pair spawn() with wait_for(),
 * which share one stderr file. The expected statuses are 0 for a finished run, 1 for output that
 * cannot be written, 2 for a bad configuration or argument, and 130 after an interrupt.
 */
#include "app/run_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/command_process.h"
#include "app/run/scenario_folder.h"
#include "app/run/trace_csv.h"
#include "test_text.h"

namespace psse {
namespace {

namespace fs = std::filesystem;
using test_support::contains;
using test_support::read_file;
using test_support::scenario_folder;

// The status starts at -1, which no test expects, so a result that was not filled in cannot pass
// for an exit status.
struct headless_run {
  int status = -1;
  std::string out, err;
};

// Each stream is captured in its own string, so a test can tell where a text was sent as well as
// whether it was printed.
headless_run run(const run_request& options) {
  std::ostringstream out, err;
  headless_run r;
  r.status = run_headless(options, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// A short run of the small basin, drawing off, into its own folder.
run_request small_run(const scenario_folder& folder) {
  run_request options;
  options.dir = folder.path();
  options.draw = false;
  // The pipe test needs at least five trace rows out of these steps, so the cap cannot shrink
  // freely.
  options.max_steps = 20;
  return options;
}

class HeadlessRunner : public ::testing::Test {
 protected:
  // The last argument is the entry count written above the entries and must match their number,
  // here one. A test that needs another configuration writes over these files before its run.
  void SetUp() override { folder_.write_small(3, 1, "g 6 3 0.7\n", 1); }
  scenario_folder folder_;
};

TEST_F(HeadlessRunner, TraceIntoANamedPipeIsWrittenThroughItAndThePipeStays) {
  const fs::path pipe = folder_.path() / "trace.fifo";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  // The reader must be running before the run starts, because opening a pipe for writing normally
  // waits for a reader. read_file() returns once the writing end is closed.
  std::thread reader([&] { received = read_file(pipe); });
  run_request options = small_run(folder_);
  options.trace = pipe;
  const headless_run r = run(options);
  // The thread fills `received`, so the string may be looked at only after the join.
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(received.starts_with(std::string(trace_columns) + "\n")) << received.substr(0, 80);
  // More than five line ends means the header and at least five rows.
  EXPECT_GT(std::count(received.begin(), received.end(), '\n'), 5);
}

TEST_F(HeadlessRunner, TraceOnStandardOutputLeavesTheSummaryToTheErrorStream) {
  run_request options = small_run(folder_);
  options.trace = "-";
  const headless_run r = run(options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with(std::string(trace_columns) + "\n"));
  EXPECT_FALSE(contains(r.out, "Run 1:"));
  EXPECT_TRUE(contains(r.err, "Run 1:")) << r.err;
  EXPECT_FALSE(fs::exists(folder_.path() / "-"));
}

TEST_F(HeadlessRunner, TraceThatCannotBeWrittenIsRefusedBeforeTheRun) {
  fs::create_directory(folder_.path() / "a_folder");
  // Two different obstacles: the target is itself a folder, and the target's parent folder does
  // not exist.
  for (const fs::path& trace : {folder_.path() / "a_folder", folder_.path() / "none" / "t.csv"}) {
    SCOPED_TRACE(trace.string());
    run_request options = small_run(folder_);
    options.trace = trace;
    const headless_run r = run(options);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with(trace.string() + ": cannot be written")) << r.err;
    EXPECT_FALSE(fs::exists(folder_.path() / "info.txt"));  // nothing ran
  }
}

TEST_F(HeadlessRunner, TraceOnAFullDeviceIsAFailureNamingItAndTheDeviceStays) {
  // Writes to /dev/full fail with "no space left", which gives a write error after a successful
  // open. Systems without the device skip the test.
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  run_request options = small_run(folder_);
  options.trace = "/dev/full";
  const headless_run r = run(options);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "/dev/full: cannot be written: No space left on device")) << r.err;
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(HeadlessRunner, RegularTraceIsReplacedWholeKeepingItsPermissions) {
  const fs::path trace = folder_.path() / "trace.csv";
  test_support::write_file(trace, "old trace\n");
  // Owner-only permissions differ from what a new file gets under a common umask, so a replacement
  // that forgot to carry them over would show.
  fs::permissions(trace, fs::perms::owner_read | fs::perms::owner_write);
  run_request options = small_run(folder_);
  options.trace = trace;
  const headless_run r = run(options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(read_file(trace).starts_with(trace_columns));
  EXPECT_EQ(fs::status(trace).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  for (const auto& entry : fs::directory_iterator(folder_.path())) {
    EXPECT_FALSE(contains(entry.path().filename().string(), "partial")) << entry.path();
  }

  // A configuration error: the previous trace stays, no temporary is left.
  folder_.write("observer.txt", "3\n1\n");
  // The observer file now ends after its first two numbers, so the run fails on its configuration
  // with status 2, not the 1 of a failed write.
  const headless_run bad = run(options);
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(read_file(trace).starts_with(trace_columns));
  // The five entries are the three configuration files, trace.csv and the info.txt of the first
  // run. A leftover temporary would make six.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 5);
}

TEST_F(HeadlessRunner, ResultSetThatCannotBeSavedExitsOneNamingTheFile) {
  // A folder under the result's own name blocks the replacement whatever the user's permissions
  // are.
  fs::create_directory(folder_.path() / "info.txt");
  const headless_run r = run(small_run(folder_));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(
      r.err, (folder_.path() / "info.txt").string() + ": cannot be replaced: Is a directory"))
      << r.err;
  EXPECT_TRUE(fs::is_directory(folder_.path() / "info.txt"));
}

TEST_F(HeadlessRunner, EachConfigurationWarningIsPrintedOnceAndStopsNothing) {
  folder_.write_small(3, 3, "u 0 0 0.05\n", 1);
  run_request options = small_run(folder_);
  // With two starts, a warning printed per start instead of per configuration would appear twice.
  options.starts = 2;
  const headless_run r = run(options);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* warning : {"observer.txt:2: warning: q = 3 is not less than m = 3",
                              "controller.txt: warning: no waypoint"}) {
    const std::size_t first = r.err.find(warning);
    EXPECT_NE(first, std::string::npos) << r.err;
    // The search resumes one character after the first hit. If there was none, npos + 1 wraps to 0
    // and this check passes, leaving the failure to the line above.
    EXPECT_EQ(r.err.find(warning, first + 1), std::string::npos) << r.err;
  }
  EXPECT_TRUE(contains(r.out, "Run 2:"));
}

// What each start's summary counts, against the same start's trace rows:
// the steps, the estimating ones, those whose paving held the true state,
// the boxes; then the folder the results are in.
TEST_F(HeadlessRunner, EachStartsSummaryCountsItsOwnTraceRows) {
  // Steps and t keep the value of the start's last row, while the other members add up over its
  // rows.
  struct counts {
    int steps = 0, estimating = 0, holding = 0;
    long long boxes = 0;
    double t = 0;
  };
  run_request options = small_run(folder_);
  options.starts = 2;
  options.trace = "-";
  const headless_run r = run(options);
  ASSERT_EQ(r.status, 0) << r.err;

  std::map<int, counts> from_trace;
  std::istringstream rows(r.out);
  std::string line;
  std::getline(rows, line);  // the header
  while (std::getline(rows, line)) {
    std::vector<std::string> field;
    std::istringstream cells(line);
    // getline drops an empty cell after a final comma, so the count of 36 also requires the last
    // column to be filled.
    for (std::string cell; std::getline(cells, cell, ',');) field.push_back(cell);
    ASSERT_EQ(field.size(), 36u) << line;
    counts& c = from_trace[std::stoi(field[0])];
    c.steps = std::stoi(field[1]);
    c.t = std::stod(field[2]);
    // A filling row still counts as a step, since steps and t are taken before this line, but it
    // adds nothing to the paving figures.
    if (field[13] == "filling") continue;
    ++c.estimating;
    c.holding += field[30] == "1";
    c.boxes += std::stoll(field[34]);
  }
  ASSERT_EQ(from_trace.size(), 2u);

  for (const auto& [start, c] : from_trace) {
    SCOPED_TRACE("run " + std::to_string(start));
    const std::string heading = "Run " + std::to_string(start) + ": ";
    const std::size_t from = r.err.find(heading);
    ASSERT_NE(from, std::string::npos) << r.err;
    // Cutting at "wall time" keeps the next start's figures out, so a match must come from this
    // start's own summary.
    const std::string summary = r.err.substr(from, r.err.find("wall time", from) - from);
    // t in the stream's default six digits, in every start's summary.
    std::ostringstream t;
    // The stream prints 2 where std::to_string would print 2.000000, so the two are not
    // interchangeable here.
    t << c.t;
    EXPECT_TRUE(
        summary.starts_with(heading + std::to_string(c.steps) + " steps, t = " + t.str() + " s"))
        << summary;
    const std::string holding = "true state inside the paving's box: " + std::to_string(c.holding) +
                                " of " + std::to_string(c.estimating) + " estimating steps";
    const std::string boxes = "boxes examined by the pavings: " + std::to_string(c.boxes) + " (";
    // The comparison works both ways: the paving lines must be there when a step estimated and
    // absent when none did.
    EXPECT_EQ(contains(summary, holding), c.estimating > 0) << summary;
    EXPECT_EQ(contains(summary, boxes), c.estimating > 0) << summary;
  }
  const std::string folder = fs::absolute(folder_.path()).lexically_normal().string();
  EXPECT_TRUE(r.err.ends_with(" s\ninfo.txt is in " + folder + "\n")) << r.err;
}

TEST_F(HeadlessRunner, SummaryCountsOnlyTheGEntriesAsWaypoints) {
  // The x entry is steered to like a waypoint, but it is none.
  folder_.write_small(3, 1, "g 6 3 0.7\nx 2 2 0.7\nu 0 0 0.05\ng 3 6 0.7\n", 4);
  const headless_run r = run(small_run(folder_));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "waypoints reached: ")) << r.out;
  // Two of the four entries are g, so the waypoint total is 2 while the entry total below stays 4.
  EXPECT_TRUE(contains(r.out, " (of 2, ")) << r.out;
  EXPECT_TRUE(contains(r.out, "/4 entries done)")) << r.out;
}

// ------------------------------------------------- the command as a process

using test_support::process_result;

// Both helpers use the same stderr file, so a test waits for one child before it spawns the next.
class Command : public ::testing::Test {
 protected:
  pid_t spawn(const std::vector<std::string>& args) {
    return test_support::spawn_psse(args, err_path());
  }
  process_result wait_for(pid_t pid) { return test_support::wait_for_psse(pid, err_path()); }
  fs::path err_path() const { return folder_.path() / "stderr.txt"; }

  scenario_folder folder_;
};

// On one thread and on the estimator's team, whose threads are all busy
// when the interrupt comes.
TEST_F(Command, CtrlCStopsTheRunSavesNothingAndExits130) {
  folder_.copy_bundled();
  for (const char* threads : {"1", "auto"}) {
    SCOPED_TRACE(threads);
    const fs::path out = folder_.path() / (std::string("out-") + threads);
    const fs::path trace = out / "trace.csv";
    const pid_t pid = spawn({"run", "--dir", folder_.path().string(), "--out", out.string(),
                             "--trace", trace.string(), "--threads", threads});
    // The check also guards the kill below: a pid of 0 or less would address a process group or
    // many processes instead of the child.
    ASSERT_GT(pid, 0);
    // The trace's temporary shows that the run is under way.
    fs::path temporary = trace;
    temporary += ".partial-" + std::to_string(pid);
    // Waits up to 500 x 10 ms = 5 s for more than 10000 bytes, so the interrupt arrives while rows
    // are being written. The existence test comes first because file_size throws on a missing
    // file.
    for (int i = 0; i < 500 && !(fs::exists(temporary) && fs::file_size(temporary) > 10000); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(temporary));
    ::kill(pid, SIGINT);
    const process_result r = wait_for(pid);
    // 130 is the shell convention for an interrupt, 128 plus signal number 2.
    EXPECT_EQ(r.exit_status, 130) << r.err;
    EXPECT_TRUE(contains(r.err, "stopped by Ctrl-C")) << r.err;
    EXPECT_TRUE(fs::is_empty(out));  // no log, no picture, no trace, no temporary
  }
}

// Outside a desktop session there is no XDG_RUNTIME_DIR; a toolkit object
// that looks for it says so on standard error, on every run.
TEST_F(Command, RunDrawingAndSavingPrintsNothingOnStandardError) {
  folder_.copy_bundled();
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The value is copied because the pointer from getenv may not survive the unsetenv.
  const std::string kept = runtime != nullptr ? runtime : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  const pid_t pid = spawn({"run", "--dir", folder_.path().string(), "--out",
                           (folder_.path() / "out").string(), "--max-steps", "200", "--png"});
  // The child took its environment when it was spawned, so the variable can be put back now. Doing
  // it before the assertion restores it even when the spawn failed.
  if (runtime != nullptr) ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  ASSERT_GT(pid, 0);
  const process_result r = wait_for(pid);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_FALSE(contains(r.err, "QStandardPaths")) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::exists(folder_.path() / "out" / "Rsivia.png"));
}

TEST_F(Command, CountsOutOfRangeSayWhatIsAllowed) {
  // Each row is a command line and a fragment its message must contain; a fragment such as ", or
  // auto" leaves the rest of the text open.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"run", "--starts", "0"}, "--starts: must be a whole number from 1 to 1000000"},
      {{"run", "--max-steps", "-5"}, "--max-steps: must be a whole number from 1 to 1000000000"},
      {{"run", "--starts", "two"}, "--starts: must be a whole number from 1 to 1000000"},
      {{"run", "--estimator", "kalman"}, "--estimator: must be set, particles or set,particles"},
      {{"run", "--particles", "0"}, "--particles: must be a whole number from 1 to 10000000"},
      {{"run", "--threads", "0"}, ", or auto"},
      {{"estimate", "--readings", "r.csv", "--threads", "all"}, ", or auto"},
      {{"estimate", "--readings", "r.csv", "--particle-set", "noise_xy=0.01,noise_v=0.01"},
       "--particle-set: expects NAME=VALUE with one number, not \"noise_xy=0.01,noise_v=0.01\""},
      {{"run", "--particle-set", "sigma=1"}, "\"sigma\" is not a setting of the particle filter"},
      {{"run", "--particle-set", "range_floor=0"}, "range_floor must be a number above 0 to 1"},
      {{"run", "--particle-set", "noise_v=1", "--particle-set", "noise_v=2"},
       "--particle-set: noise_v is given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const process_result r = wait_for(spawn(c.args));
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
  }
}

}  // namespace
}  // namespace psse
