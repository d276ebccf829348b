#include "app/files/trace_output.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "app/files/file_faults.h"
#include "test_folder.h"

namespace psse {
namespace {

namespace fs = std::filesystem;
using test_support::failing_at;
using test_support::in_child;
using test_support::killing_at;
using test_support::read_file;
using test_support::test_folder;

using contents = std::map<std::string, std::string>;

class TraceOutput : public ::testing::Test {
 protected:
  void SetUp() override { test_support::write_file(target(), old_trace); }

  fs::path target() const { return folder.path() / "trace.csv"; }
  contents now() const {
    contents c;
    for (const auto& e : fs::directory_iterator(folder.path())) {
      c[e.path().filename().string()] = read_file(e.path());
    }
    return c;
  }
  // Writes the new trace through the operations: "" when it is in place,
  // else the error.
  std::string write_new_trace(const file_ops& ops) const {
    std::ostringstream standard_output;
    trace_output trace(target().string(), standard_output, ops);
    if (!trace.is_open()) return trace.error();
    trace.stream() << new_trace;
    trace.check();
    return trace.commit() ? "" : trace.error();
  }

  const test_folder folder;
  // Of different lengths, so that a trace cut short shows.
  const std::string old_trace = "run,k\n1,0\n";
  const std::string new_trace = "run,k\n1,0\n1,1\n1,2\n";
  const contents old_only{{"trace.csv", old_trace}};
  const contents new_only{{"trace.csv", new_trace}};
};

// One call fails, for every call of its kind: the trace is refused, naming
// itself and the system's reason, the previous one stays and no temporary
// is left. A failure after the rename (the folder's sync) loses nothing.
TEST_F(TraceOutput, FailedCallKeepsThePreviousTraceAndNamesIt) {
  const struct {
    const char* call;
    int error;
    const char* message;
  } faults[] = {
      {"open", EACCES, "cannot be written: Permission denied"},
      {"write", ENOSPC, "cannot be written: No space left on device"},
      {"fsync", EIO, "cannot be written: Input/output error"},
      {"close", EIO, "cannot be written: Input/output error"},
      {"rename", EXDEV, "cannot be replaced: Invalid cross-device link"},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(std::string(f.call) + " failing with " + std::strerror(f.error));
    int refused = 0;
    for (int n = 1;; ++n) {
      ASSERT_LT(n, 100) << "the trace never ran through";
      test_support::write_file(target(), old_trace);
      int seen = 0;
      const std::string error = write_new_trace(failing_at(f.call, n, f.error, seen));
      if (error.empty()) {
        EXPECT_EQ(now(), new_only) << "call " << n;
      } else {
        ++refused;
        EXPECT_EQ(error, target().string() + ": " + f.message) << "call " << n;
        EXPECT_EQ(now(), old_only) << "call " << n;
      }
      if (seen < n) break;  // the trace made fewer such calls
    }
    EXPECT_GT(refused, 0);
  }
}

// Killed at any call, the trace is the previous one or the new one whole;
// at most a temporary of the killed process is beside it.
TEST_F(TraceOutput, KillAtAnyCallLeavesThePreviousTraceOrTheNewOneWhole) {
  for (int at = 1;; ++at) {
    ASSERT_LT(at, 200) << "the trace never ran through";
    test_support::write_file(target(), old_trace);
    for (const auto& e : fs::directory_iterator(folder.path())) {
      if (e.path() != target()) fs::remove(e.path());
    }
    const int status = in_child([&] { return write_new_trace(killing_at(at)).empty() ? 0 : 1; });
    if (status == 0) {
      EXPECT_EQ(now(), new_only);
      break;
    }
    ASSERT_EQ(status, -SIGKILL) << "kill at call " << at;
    const std::string trace = read_file(target());
    EXPECT_TRUE(trace == old_trace || trace == new_trace) << "kill at call " << at;
    for (const auto& [name, bytes] : now()) {
      if (name != "trace.csv") {
        EXPECT_TRUE(name.starts_with("trace.csv.partial-")) << name;
      }
    }
  }
}

}  // namespace
}  // namespace psse
