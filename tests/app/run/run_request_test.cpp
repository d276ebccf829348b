/*
 * Checks which run requests are accepted, what the error says about the others, and how many
 * threads a run gets. The request checks are a table: each case changes one default request, and
 * the loop expects either no exception or an option_error with the exact option and wording. The
 * thread tests compare against the machine's own limits, so they hold whatever the number of CPUs.
 */
#include "app/run/run_request.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "config/failure.h"
#include "observer/thread_team.h"

namespace psse {
namespace {

// The change is applied to a fresh default request, so a case sets only the fields it is about and
// nothing carries over to the next.
struct request_case {
  const char* what;
  std::function<void(run_request&)> change;
  const char* option;   // empty: accepted
  std::string allowed;  // what the option_error says after the option
};

// Built when the test runs, because the upper bound comes from max_threads() and is not a fixed
// number.
std::string threads_allowed() {
  return "must be a whole number from 1 to " + std::to_string(max_threads());
}

TEST(RunRequest, CheckSaysWhichValueIsNotAllowedAndWhatIs) {
  // Errors about an override add the value given in brackets, since the option name "overrides"
  // alone would not tell which entry was wrong.
  const std::string whole_m = "m must be a whole number from 0 to 10000";
  const request_case cases[] = {
      {"defaults", [](run_request&) {}, "", ""},
      {"smallest seed", [](run_request& r) { r.seed = 0; }, "", ""},
      {"largest seed", [](run_request& r) { r.seed = 4294967295LL; }, "", ""},
      {"seed below", [](run_request& r) { r.seed = -1; }, "seed",
       "must be a whole number from 0 to 4294967295"},
      {"seed above", [](run_request& r) { r.seed = 4294967296LL; }, "seed",
       "must be a whole number from 0 to 4294967295"},
      {"no start", [](run_request& r) { r.starts = 0; }, "starts",
       "must be a whole number from 1 to 1000000"},
      {"one step", [](run_request& r) { r.max_steps = 1; }, "", ""},
      {"step limit 0", [](run_request& r) { r.max_steps = 0; }, "max_steps",
       "must be a whole number from 1 to 1000000000"},
      {"step limit 2^31", [](run_request& r) { r.max_steps = 1LL << 31; }, "max_steps",
       "must be a whole number from 1 to 1000000000"},
      {"p_inlier 0 and 1 are probabilities", [](run_request& r) { r.p_inlier = 1; }, "", ""},
      {"p_inlier 2", [](run_request& r) { r.p_inlier = 2; }, "p_inlier",
       "must be a number from 0 to 1"},
      {"p_inlier below", [](run_request& r) { r.p_inlier = -0.1; }, "p_inlier",
       "must be a number from 0 to 1"},
      {"p_inlier nan", [](run_request& r) { r.p_inlier = std::nan(""); }, "p_inlier",
       "must be a number from 0 to 1"},
      {"no thread", [](run_request& r) { r.threads = 0; }, "threads", threads_allowed()},
      {"most threads", [](run_request& r) { r.threads = max_threads(); }, "", ""},
      {"too many threads", [](run_request& r) { r.threads = max_threads() + 1; }, "threads",
       threads_allowed()},
      {"auto threads, the count unread",
       [](run_request& r) {
         // A count of 0 is refused in the "no thread" case above; here it passes because
         // auto_threads makes the count irrelevant.
         r.auto_threads = true;
         r.threads = 0;
       },
       "", ""},
      {"an override",
       [](run_request& r) {
         r.overrides = {{"q", 3}, {"p2", 0.5}};
       },
       "", ""},
      {"override m 20000",
       [](run_request& r) {
         r.overrides = {{"m", 20000}};
       },
       "overrides", whole_m + " (20000 given)"},
      {"override m 20.5",
       [](run_request& r) {
         // Lies inside the range 0 to 10000, so only the demand for a whole number can refuse it.
         r.overrides = {{"m", 20.5}};
       },
       "overrides", whole_m + " (20.5 given)"},
      {"override budget",
       [](run_request& r) {
         // The message shows 2e+06 and not 2000000: the value is written with six significant
         // digits, and this one needs seven. 20000 above fits and stays plain.
         r.overrides = {{"budget_startup", 2e6}};
       },
       "overrides", "budget_startup must be a whole number from -1000000 to 1000000 (2e+06 given)"},
      {"override p3 inf",
       [](run_request& r) {
         r.overrides = {{"p3", INFINITY}};
       },
       "overrides", "p3 must be a finite number (inf given)"},
      {"override p2 1/dt",
       [](run_request& r) {
         // With a time step of 0.01, 1 / dt is 100, so one finite value in the middle of the range
         // is refused.
         r.overrides = {{"p2", 100}};
       },
       "overrides",
       "p2 must not be 100 (1 / dt), which makes the backward motion model divide by zero (100 "
       "given)"},
      {"override unknown",
       [](run_request& r) {
         r.overrides = {{"omega_sonar", 1}};
       },
       "overrides",
       "\"omega_sonar\" is not a setting of observer.txt (m, q, budget_startup, budget_tracking, "
       "p2, p3, p4)"},
      {"override twice",
       [](run_request& r) {
         // Both values would be accepted alone; the repetition is the error, and neither the first
         // nor the last wins.
         r.overrides = {{"q", 3}, {"q", 4}};
       },
       "overrides", "q is given twice"},
  };
  for (const request_case& c : cases) {
    SCOPED_TRACE(c.what);
    run_request r;
    c.change(r);
    if (std::string(c.option).empty()) {
      EXPECT_NO_THROW(check_run_request(r));
      continue;
    }
    try {
      check_run_request(r);
      // Reached only if the check did not throw. It records a failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const option_error& e) {
      EXPECT_EQ(e.option(), c.option);
      EXPECT_EQ(e.allowed(), c.allowed);
      EXPECT_EQ(e.kind(), failure_kind::bad_input);
    }
  }
}

// The limit on a requested count is at least 64 even where there are fewer CPUs; the automatic
// choice below is held to usable_cpus() instead.
TEST(RunRequest, ThreadsBoundLeavesRoomForTestsOnSmallMachines) { EXPECT_GE(max_threads(), 64); }

// Auto asks for what helps, never for no thread: not even for a window of
// no measurement, nor beyond the CPUs there are; a longer window never gets
// fewer threads. A count given is taken as it is.
TEST(RunRequest, AutoThreadsStayWithinTheCpusAndGrowWithTheWindow) {
  EXPECT_EQ(run_threads(false, 3, run_estimators::set, 50), 3);
  EXPECT_EQ(run_threads(true, 3, run_estimators::particles, 50), usable_cpus());
  // Starting from 1 makes the first pass, with m = 0, prove that at least one thread is given.
  // Later passes compare with the pass before, so the window sizes must stay in ascending order.
  int before = 1;
  for (const int m : {0, 1, 5, 20, 50, 200, 10000}) {
    const int threads = run_threads(true, 3, run_estimators::set, m);
    EXPECT_GE(threads, before) << "m = " << m;
    EXPECT_LE(threads, usable_cpus()) << "m = " << m;
    before = threads;
  }
}

}  // namespace
}  // namespace psse
