/*
 * Checks headless runs both by calling run_headless inside the test process and by starting the
 * built program as a child. The in-process tests pass string streams, then compare the exit
 * status, the two texts and what is left in the scenario folder. The child tests cover what needs
 * a real process: a signal, the exit code and the parsing of arguments. The expected statuses are
 * 0 for a finished run, 1 for output that cannot be written, 2 for a wrong configuration or
 * argument and 130 after Ctrl-C.
 */
#include "app/headless_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/scenario_folder.h"
#include "app/trace_csv.h"
#include "test_text.h"

namespace psse {
namespace {

namespace fs = std::filesystem;
using test_support::contains;
using test_support::read_file;
using test_support::scenario_folder;

struct headless_run {
  int status = -1;
  std::string out, err;
};

headless_run run(const headless_options& options) {
  std::ostringstream out, err;
  headless_run r;
  r.status = run_headless(options, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// A short run of the small basin, drawing off, into its own folder.
headless_options small_run(const scenario_folder& folder) {
  headless_options options;
  options.dir = folder.path();
  options.draw = false;
  options.max_steps = 20;
  return options;
}

class HeadlessRunner : public ::testing::Test {
 protected:
  // Three for m and one for q; the last argument is the number of entry lines in the text before
  // it.
  void SetUp() override { folder_.write_small(3, 1, "g 6 3 0.7\n", 1); }
  scenario_folder folder_;
};

TEST_F(HeadlessRunner, TraceIntoANamedPipeIsWrittenThroughItAndThePipeStays) {
  const fs::path pipe = folder_.path() / "trace.fifo";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  // Opening a pipe normally waits until its other end is opened too, so the reader needs its own
  // thread, started before the run. It reads until the writing end is closed.
  std::thread reader([&] { received = read_file(pipe); });
  headless_options options = small_run(folder_);
  options.trace = pipe;
  const headless_run r = run(options);
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(received.starts_with(std::string(trace_columns) + "\n")) << received.substr(0, 80);
  EXPECT_GT(std::count(received.begin(), received.end(), '\n'), 5);
}

TEST_F(HeadlessRunner, TraceOnStandardOutputLeavesTheSummaryToTheErrorStream) {
  headless_options options = small_run(folder_);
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
  for (const fs::path& trace : {folder_.path() / "a_folder", folder_.path() / "none" / "t.csv"}) {
    SCOPED_TRACE(trace.string());
    headless_options options = small_run(folder_);
    options.trace = trace;
    const headless_run r = run(options);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with(trace.string() + ": cannot be written")) << r.err;
    EXPECT_FALSE(fs::exists(folder_.path() / "info.txt"));  // nothing ran
  }
}

TEST_F(HeadlessRunner, TraceOnAFullDeviceIsAFailureNamingItAndTheDeviceStays) {
  // This device can be opened, but each write to it fails with ENOSPC, so the error comes from
  // writing and not from opening.
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  headless_options options = small_run(folder_);
  options.trace = "/dev/full";
  const headless_run r = run(options);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "/dev/full: cannot be written: No space left on device")) << r.err;
  // Replacing the target by a rename, as is done for a regular trace, would put a plain file where
  // the device was.
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(HeadlessRunner, RegularTraceIsReplacedWholeKeepingItsPermissions) {
  const fs::path trace = folder_.path() / "trace.csv";
  test_support::write_file(trace, "old trace\n");
  // Read and write for the owner alone differs from what a new file gets under the usual umask, so
  // permissions not carried over would show.
  fs::permissions(trace, fs::perms::owner_read | fs::perms::owner_write);
  headless_options options = small_run(folder_);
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
  const headless_run bad = run(options);
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(read_file(trace).starts_with(trace_columns));
  // The three configuration files, trace.csv and the first run's info.txt; a leftover temporary
  // would make six.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 5);
}

TEST_F(HeadlessRunner, ResultSetThatCannotBeSavedExitsOneNamingTheFile) {
  fs::create_directory(folder_.path() / "info.txt");
  const headless_run r = run(small_run(folder_));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, (folder_.path() / "info.txt").string() +
                                  ": cannot be replaced: Is a directory"))
      << r.err;
  EXPECT_TRUE(fs::is_directory(folder_.path() / "info.txt"));
}

TEST_F(HeadlessRunner, EachConfigurationWarningIsPrintedOnceAndStopsNothing) {
  // q = 3 with m = 3 brings the first warning, and a list holding only a u entry the second.
  folder_.write_small(3, 3, "u 0 0 0.05\n", 1);
  headless_options options = small_run(folder_);
  // Two starts give each warning a second chance to appear.
  options.starts = 2;
  const headless_run r = run(options);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* warning : {"observer.txt:2: warning: q = 3 is not less than m = 3",
                              "controller.txt: warning: no waypoint"}) {
    const std::size_t first = r.err.find(warning);
    EXPECT_NE(first, std::string::npos) << r.err;
    // The search goes on one character past the first hit. For a missing warning npos + 1 wraps to
    // 0, so the whole text is searched again and only the check above fails.
    EXPECT_EQ(r.err.find(warning, first + 1), std::string::npos) << r.err;
  }
  EXPECT_TRUE(contains(r.out, "Run 2:"));
}

// ------------------------------------------------- the command as a process

struct process_result {
  int exit_status = -1;  // -1 when it did not exit normally
  std::string err;
};

class Command : public ::testing::Test {
 protected:
  pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // argv points into these strings, so the vector must be complete before the pointers are taken
    // and must live until the spawn returns.
    std::vector<std::string> all = {PSSE_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Truncated at each spawn, so the file holds the errors of the latest command only.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
  }
  // The error text is read after the child has ended, when it is complete. A child killed by a
  // signal gives -1, so a status of 130 means that the program handled the signal and exited by
  // itself.
  process_result wait_for(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(err_path())};
  }
  fs::path err_path() const { return folder_.path() / "stderr.txt"; }

  scenario_folder folder_;
};

TEST_F(Command, CtrlCStopsTheRunSavesNothingAndExits130) {
  folder_.copy_bundled();
  const fs::path out = folder_.path() / "out";
  const fs::path trace = out / "trace.csv";
  const pid_t pid = spawn(
      {"run", "--dir", folder_.path().string(), "--out", out.string(), "--trace", trace.string()});
  ASSERT_GT(pid, 0);
  // The trace's temporary shows that the run is under way.
  fs::path temporary = trace;
  temporary += ".partial-" + std::to_string(pid);
  // Waits up to 500 times 10 ms, about five seconds, for more than 10000 bytes of trace. The
  // exists test comes first because file_size throws for a missing file.
  for (int i = 0; i < 500 && !(fs::exists(temporary) && fs::file_size(temporary) > 10000); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(temporary));
  ::kill(pid, SIGINT);
  const process_result r = wait_for(pid);
  EXPECT_EQ(r.exit_status, 130) << r.err;
  EXPECT_TRUE(contains(r.err, "stopped by Ctrl-C")) << r.err;
  EXPECT_TRUE(fs::is_empty(out));  // no log, no picture, no trace, no temporary
}

TEST_F(Command, CountsOutOfRangeSayWhatIsAllowed) {
  // Two counts below the limit and one that is no number, which gets a fuller message.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"run", "--starts", "0"}, "--starts: must be at least 1"},
      {{"run", "--max-steps", "-5"}, "--max-steps: must be at least 1"},
      {{"run", "--starts", "two"}, "--starts: must be a whole number, at least 1"},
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
