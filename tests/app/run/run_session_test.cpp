// A session taken a step at a time, as the window takes it, gives the
// numbers of `psse run`; so does one whose opening failed on a file that
// was then mended.
#include <gtest/gtest.h>

#include <sstream>

#include "app/run/recorded_trace.h"
#include "app/run/run.h"
#include "app/run/scenario_folder.h"
#include "config/config_reader.h"

namespace psse {
namespace {

using test_support::scenario_folder;

run_request headless(const std::filesystem::path& folder) {
  run_request r;
  r.dir = folder;
  r.draw = false;
  r.save_results = false;
  return r;
}

// The trace of every start of `run` for the request.
std::string trace_of_run(const run_request& request) {
  recorded_trace trace;
  run_hooks hooks;
  hooks.step = [&](int start, const step_record& r) { trace.add(start, r); };
  run(request, hooks);
  std::ostringstream out;
  trace.write_csv(out);
  return out.str();
}

TEST(RunSession, StepByStepGivesTheTraceOfAWholeRun) {
  scenario_folder folder;
  folder.write_small(6, 2, "g 5 5 0.7\ng 3 3 0.7\n", 2);
  run_request request = headless(folder.path());
  request.starts = 2;
  recorded_trace trace;
  run_hooks hooks;
  hooks.step = [&](int start, const step_record& r) { trace.add(start, r); };
  run_session session(request);
  session.open(hooks);
  for (int n = 0; n < 2; ++n) {
    session.begin_start(hooks);
    EXPECT_TRUE(session.start_in_progress());
    while (session.advance()) {
    }
    // Asked again once ended, nothing more happens.
    EXPECT_FALSE(session.advance());
    session.finish_start();
    EXPECT_FALSE(session.start_in_progress());
  }
  std::ostringstream stepped;
  trace.write_csv(stepped);
  EXPECT_EQ(stepped.str(), trace_of_run(request));
}

TEST(RunSession, StartAfterAFailedOpeningGivesTheNumbersOfAGoodOne) {
  scenario_folder folder;
  folder.copy_bundled();
  const std::string good_auv = folder.read("auv.txt");
  // The opening reads observer.txt and controller.txt, then fails on
  // auv.txt before the vehicle's random draws.
  folder.write("auv.txt", "12\n1\nseven\n");
  run_request request = headless(folder.path());
  run_session session(request);
  EXPECT_THROW(session.open({}), config_error);
  EXPECT_FALSE(session.opened());
  folder.write("auv.txt", good_auv);

  recorded_trace trace;
  run_hooks hooks;
  hooks.step = [&](int start, const step_record& r) { trace.add(start, r); };
  const start_report report = session.start(hooks);
  EXPECT_TRUE(session.opened());
  std::ostringstream out;
  trace.write_csv(out);
  EXPECT_EQ(out.str(), trace_of_run(request));
  EXPECT_EQ(report.run.reason, run_end::controller_finished);
}

TEST(RunSession, ACancelledStepEndsTheStartAndSavesNothing) {
  scenario_folder folder;
  folder.copy_bundled();
  run_request request;
  request.dir = folder.path();
  run_session session(request);
  bool stop = false;
  run_hooks hooks;
  hooks.cancelled = [&] { return stop; };
  session.open(hooks);
  session.begin_start(hooks);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(session.advance());
  stop = true;
  EXPECT_FALSE(session.advance());
  const start_report report = session.finish_start();
  EXPECT_EQ(report.run.reason, run_end::cancelled);
  EXPECT_EQ(report.run.k, 100);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "info.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Rsivia.bmp"));
}

}  // namespace
}  // namespace psse
