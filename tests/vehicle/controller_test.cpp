/*
 * Drives the controller with a short text file written to a temporary folder, or with one waypoint
 * filled in by hand, and compares the results with values worked out in advance. The tests on
 * parsing check entries, warnings and the position given in errors. The tests on steering pass
 * command() a state estimate and look at the two outputs, the index of the current entry and the
 * elapsed time. That index and time live in the controller and change from call to call, so the
 * order of calls matters within a test.
 */
#include "vehicle/controller.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "config/config_reader.h"
#include "interval/box.h"
#include "interval/interval.h"
#include "test_folder.h"
#include "vehicle/test_run.h"

namespace psse {
namespace {

namespace fs = std::filesystem;

constexpr double inf = std::numeric_limits<double>::infinity();

// A state estimate with the given centre and half-widths in x and y.
box estimate(double x, double y, double theta, double half_width = 0) {
  // Components are numbered from 1: x, y, heading, then v.
  box X(4);
  X[1] = interval(x - half_width, x + half_width);
  X[2] = interval(y - half_width, y + half_width);
  X[3] = interval(theta);
  // A width of 1 stays under the limit of 5 at which a waypoint is no longer steered to, so v does
  // not disturb the tests on x, y and heading.
  X[4] = interval(0, 1);
  return X;
}

struct controls {
  double u1;
  double u2;
};

// Each test reads its "controller.txt" from a fresh folder of its own.
class ControllerTest : public ::testing::Test {
 protected:
  // Binary mode keeps the bytes as given, so a "\r\n" in a test reaches the parser unchanged on
  // any platform. Truncating lets a loop write one case after another, and the stream is closed on
  // return, before a controller reads the file.
  void write(const std::string& contents) {
    std::ofstream out(folder_ / "controller.txt", std::ios::binary | std::ios::trunc);
    out << contents;
  }
  controller read(const std::string& contents) {
    write(contents);
    return controller(folder_);
  }
  // One waypoint entry.
  controller waypoint(double x, double y, double reach) {
    // The four vectors must be as long as nb_entries, since one index is used for all of them.
    controller c;
    c.nb_entries = 1;
    c.kind = {entry_kind::waypoint};
    c.val1 = {x};
    c.val2 = {y};
    c.val3 = {reach};
    return c;
  }
  controls command(controller& c, const box& X) {
    // No test expects -7, so an output that command() leaves unset shows up as a failure. The
    // controller comes by reference because the call may advance its entry or its elapsed time.
    controls u{-7, -7};
    c.command(ctx_.state.dt, X, u.u1, u.u2);
    return u;
  }

  psse::test_support::test_folder temp_;
  // Must stay below temp_: members are initialised in the order of declaration, and this one calls
  // temp_.path().
  const fs::path folder_ = temp_.path();
  test_support::test_run ctx_{false};
};

// ------------------------------------------------------- controller.txt

TEST_F(ControllerTest, ReadsEntriesWithTheirLetterFromTheFirstCharacter) {
  // The first character of an entry line is its letter whatever it is, even a space or a digit: "9
  // 8 7 6" has the letter 9 and the numbers 8, 7, 6. Text after the third number, or after the
  // count, is ignored, and comments and blank lines do not count as entries.
  const controller c = read(
      "% waypoints\n"
      "5 entries\n"
      "\n"
      "g 1 2 0.5 first waypoint\n"
      "% a timed command\n"
      "u0.1 -0.2 3\n"
      " 5 6 7\n"
      "9 8 7 6\n"
      "x\t1e1 2.5 -3\r\n"
      "this line is not read\n");
  EXPECT_EQ(c.nb_entries, 5);
  EXPECT_EQ(c.current, 0);
  EXPECT_EQ(c.elapsed, 0.0);
  EXPECT_FALSE(c.finished());
  const entry_kind g = entry_kind::waypoint, u = entry_kind::timed, other = entry_kind::unknown;
  EXPECT_EQ(c.kind, (std::vector<entry_kind>{g, u, other, other, other}));
  EXPECT_EQ(c.val1, (std::vector<double>{1, 0.1, 5, 8, 10}));
  EXPECT_EQ(c.val2, (std::vector<double>{2, -0.2, 6, 7, 2.5}));
  EXPECT_EQ(c.val3, (std::vector<double>{0.5, 3, 7, 6, -3}));
}

TEST_F(ControllerTest, WarnsOfUnknownLettersAndOfAListWithoutWaypoint) {
  const struct {
    const char* text;
    std::vector<std::string> warnings;  // each a part of the message, in order
  } cases[] = {
      {"2\ng 1 2 0.5\nu 0 0 1\n", {}},
      {"0\n", {"controller.txt: warning: no entry"}},
      {"1\nu 0 0 1\n", {"controller.txt: warning: no waypoint"}},
      {"% c\n3\ng 1 2 0.5\nx 1 2 0.5\n\x01 1 2 0.5\n",
       {"controller.txt:4: warning: entry 2 has the letter \"x\"",
        "controller.txt:5: warning: entry 3 has the letter of code 1"}},
      {"1\nG 1 2 0.5\n",
       {"controller.txt:2: warning: entry 1 has the letter \"G\", neither g (waypoint) nor u",
        "controller.txt: warning: no waypoint"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write(c.text);
    std::vector<std::string> warnings;
    const controller read_back(folder_, warnings);
    // Stops the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(warnings.size(), c.warnings.size());
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_NE(warnings[i].find(c.warnings[i]), std::string::npos) << warnings[i];
    }
  }
}

TEST_F(ControllerTest, NoEntriesIsFinishedFromTheStart) {
  // The second text has an entry line after a count of 0, which must be left unread.
  for (const char* text : {"0\n", "0\ng 1 2 3\n", "% none\n0 entries\n"}) {
    SCOPED_TRACE(text);
    const controller c = read(text);
    EXPECT_EQ(c.nb_entries, 0);
    EXPECT_TRUE(c.finished());
    EXPECT_TRUE(c.kind.empty() && c.val1.empty() && c.val2.empty() && c.val3.empty());
  }
  EXPECT_TRUE(controller().finished());
}

TEST_F(ControllerTest, CommandAfterTheLastEntryStandsStill) {
  controller c = waypoint(0, 0, 1);
  // With one entry, index 1 is already past the end. The call must still write both outputs, as
  // zeros, and must not move the index further.
  c.current = 1;
  const controls u = command(c, estimate(0, 0, 0));
  EXPECT_EQ(u.u1, 0.0);
  EXPECT_EQ(u.u2, 0.0);
  EXPECT_EQ(c.current, 1);
}

TEST_F(ControllerTest, ConfigurationErrorsNameTheFileAndLine) {
  const struct {
    const char* name;
    std::optional<std::string> text;  // none: no file at all
    int line;
  } cases[] = {
      {"missing file", std::nullopt, 0},
      {"empty file", "", 1},
      {"count not an integer", "two\n", 1},
      {"count negative", "-1\n", 1},
      {"count too large", "1000001\n", 1},
      {"largest count, no entry lines", "1000000\n", 2},
      {"ends before the announced entries", "2\ng 1 2 3\n% more to come\n", 4},
      {"two numbers", "1\ng 1 2\n", 2},
      {"letter alone", "1\ng\n", 2},
      {"two letters", "1\ngg 1 2 3\n", 2},
      {"infinite number", "1\nu 1 2 inf\n", 2},
      {"not a number", "1\nu nan 2 3\n", 2},
      {"line counted with comments and blanks", "1\n% c\n\ng 1 2 x\n", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(folder_ / "controller.txt", ec);
    if (c.text) write(*c.text);
    try {
      const controller read_back(folder_);
      ADD_FAILURE() << "no error";
    } catch (const config_error& e) {
      EXPECT_EQ(fs::path(e.file()).filename(), "controller.txt");
      EXPECT_EQ(e.line(), c.line) << e.what();
      const std::string located =
          c.line == 0 ? "controller.txt: " : "controller.txt:" + std::to_string(c.line) + ": ";
      EXPECT_NE(std::string(e.what()).find(located), std::string::npos) << e.what();
    }
  }
}

// ------------------------------------------------------- timed entries

TEST_F(ControllerTest, TimedEntryLastsUntilItsTimeIsStrictlyExceeded) {
  // Repeated addition of 0.01 passes 1.0 at the 100th call, not before.
  double sum = 0;
  for (int i = 0; i < 99; ++i) sum = sum + 0.01;
  // Checks the rounding that the case of 100 calls relies on: 99 steps of 0.01 must stay below 1.0
  // and the next must pass it.
  ASSERT_LT(sum, 1.0);
  ASSERT_GT(sum + 0.01, 1.0);

  // An entry ends on the call where the summed time first exceeds its duration, and it takes at
  // least one call. With a step of 0.25 and a duration of 1.0, the fourth call gives 1.0, which is
  // not enough, and the fifth gives 1.25.
  const struct {
    double dt;
    double duration;
    int calls;
  } cases[] = {
      {0.01, 1.0, 100},
      {0.01, 0.0, 1},
      {0.25, 1.0, 5},  // 1.0 itself is reached exactly and not enough
      {0.5, -3.0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "dt " << c.dt << ", duration " << c.duration);
    write("2\nu 0.3 -0.4 " + std::to_string(c.duration) + "\ng 0 0 0\n");
    controller ctrl(folder_);
    ctx_.state.dt = c.dt;
    int calls = 0;
    // The bound of 1000 keeps an entry that never ends from hanging the test.
    while (ctrl.current == 0 && calls < 1000) {
      // The estimate is not looked at, however wide.
      const controls u = command(ctrl, estimate(0, 0, 0, 50));
      ++calls;
      ASSERT_EQ(u.u1, 0.3);
      ASSERT_EQ(u.u2, -0.4);
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(ctrl.elapsed, 0.0);
    EXPECT_EQ(ctrl.current, 1);
  }
}

TEST_F(ControllerTest, ElapsedTimeCarriesOnlyWithinTimedEntries) {
  // The step is 0.01 here. The first entry reaches 0.01, then 0.02 > 0.015 and ends; the 0.005 in
  // excess is dropped, not passed on to the next entry.
  controller c = read("3\nu 1 2 0.015\nu 3 4 0.02\ng 5 5 0\n");
  command(c, estimate(0, 0, 0));
  EXPECT_EQ(c.elapsed, 0.01);
  EXPECT_EQ(c.current, 0);
  const controls last = command(c, estimate(0, 0, 0));
  EXPECT_EQ(last.u1, 1);  // the ending call still outputs its entry
  EXPECT_EQ(c.current, 1);
  // The next entry starts from zero: 0.01, 0.02, then 0.03 > 0.02.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.current, 1);
    EXPECT_EQ(command(c, estimate(0, 0, 0)).u2, 4);
  }
  EXPECT_EQ(c.current, 2);
  EXPECT_EQ(c.elapsed, 0.0);
}

// ---------------------------------------------------------- waypoints

TEST_F(ControllerTest, SteersTowardsTheWaypointsSide) {
  const controls left{0.0, 0.2};
  const controls right{0.2, 0.0};
  // The side is the sign of cos(theta) * wy - sin(theta) * wx, with zero counted as left. At 3 rad
  // and a waypoint above, this is cos(3), about -0.99, hence right, although the waypoint has a
  // positive y.
  const struct {
    const char* name;
    double theta;
    double wx, wy;
    controls u;
  } cases[] = {
      {"to the left", 0, 0, 1, left},
      {"to the right", 0, 0, -1, right},
      {"straight ahead", 0, 1, 0, left},
      {"straight behind", 0, -1, 0, left},
      {"heading up, waypoint along x is to the right", half_pi, 1, 0, right},
      {"heading up, waypoint at -x is to the left", half_pi, -1, 0, left},
      {"heading 3 rad, waypoint above", 3.0, 0, 1, right},
      {"heading 3 rad, waypoint below", 3.0, 0, -1, left},
      {"heading beyond 2 pi", two_pi + 1.0, -1, 2, left},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Shifting the waypoint and the estimate by the same (10, 20) shows that the side depends on
    // their difference, not on the coordinates themselves.
    controller ctrl = waypoint(c.wx + 10, c.wy + 20, 0.5);
    const controls u = command(ctrl, estimate(10, 20, c.theta));
    EXPECT_EQ(u.u1, c.u.u1);
    EXPECT_EQ(u.u2, c.u.u2);
    EXPECT_EQ(ctrl.current, 0);  // a distance of 1 or more is not reached
  }
}

TEST_F(ControllerTest, ReachedWhenTheSquaredReachExceedsDistancePlusAThousandth) {
  // The test is reach * reach > distance + 0.001, with the distance itself not squared. For a
  // reach of 0.5, a distance of 0.2485 gives 0.25 > 0.2495 and is reached, while 0.2495 gives
  // 0.2505 and is not.
  const struct {
    double reach;
    double distance;
    bool reached;
  } cases[] = {
      {0.5, 0.24, true},    {0.5, 0.2485, true},
      {0.5, 0.2495, false},  // within 0.25 but not within 0.25 - 0.001
      {0.5, 0.3, false},     // within the reach itself and its square
      {-0.5, 0.24, true},    // only the square counts
      {2.0, 3.9985, true},  {2.0, 3.9995, false},
      {0.04, 0.0, true},  // coincidence: 0.0016 > 0.001
      {0.03, 0.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "reach " << c.reach << ", distance " << c.distance);
    // The waypoint lies to the right, so the output shows it was steered to.
    controller ctrl = waypoint(3, 4 - c.distance, c.reach);
    const controls u = command(ctrl, estimate(3, 4, 0));
    EXPECT_EQ(ctrl.current, c.reached ? 1 : 0);
    EXPECT_EQ(ctrl.finished(), c.reached);
    if (c.distance > 0) {
      EXPECT_EQ(u.u1, 0.2);
      EXPECT_EQ(u.u2, 0.0);
    } else {
      // At the estimated position itself the side counts as the left.
      EXPECT_EQ(u.u1, 0.0);
      EXPECT_EQ(u.u2, 0.2);
    }
  }
}

TEST_F(ControllerTest, ReachingCallSteersToTheReachedWaypointThenTheNext) {
  // The first waypoint is 1 away and 4 > 1.001, so it is reached at once, yet that call still
  // turns left towards it. The second has 0.25 < 1.001 and lies to the right, so the index stays
  // at 1.
  controller c = read("2\ng 0 1 2\ng 0 -1 0.5\n");
  const controls first = command(c, estimate(0, 0, 0));
  EXPECT_EQ(c.current, 1);
  EXPECT_EQ(first.u1, 0.0);
  EXPECT_EQ(first.u2, 0.2);
  const controls second = command(c, estimate(0, 0, 0));
  EXPECT_EQ(c.current, 1);
  EXPECT_EQ(second.u1, 0.2);
  EXPECT_EQ(second.u2, 0.0);
}

TEST_F(ControllerTest, EstimateWiderThanFiveStopsWithoutAdvancing) {
  // The smallest double above 5. The intervals using it start at 0, so their width is exactly this
  // value, with no rounding in the subtraction.
  const double just_over = std::nextafter(5.0, inf);
  const struct {
    const char* name;
    int component;
    interval I;
    bool steers;
  } cases[] = {
      {"x exactly 5 wide", 1, interval(-2.5, 2.5), true},
      {"v exactly 5 wide", 4, interval(0, 5), true},
      {"x just over 5", 1, interval(0, just_over), false},
      {"y just over 5", 2, interval(0, just_over), false},
      {"heading just over 5", 3, interval(0, just_over), false},
      {"v unbounded", 4, interval(0, inf), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reached at once if steered to: the estimate's centre is near it.
    controller ctrl = waypoint(0, 0, 3);
    box X = estimate(0, 0, 0);
    X[c.component] = c.I;
    const controls u = command(ctrl, X);
    EXPECT_EQ(ctrl.current, c.steers ? 1 : 0);
    EXPECT_EQ(u.u1, 0.0);
    EXPECT_EQ(u.u2, c.steers ? 0.2 : 0.0);
  }
}

TEST_F(ControllerTest, AnyLetterButUIsSteeredToLikeAWaypoint) {
  for (const char letter : {'g', 'x', 'U', 'G', ' ', '7', '\t'}) {
    SCOPED_TRACE(testing::Message() << "letter code " << static_cast<int>(letter));
    // As a timed command it would output (5, -1); as a waypoint it lies to
    // the right.
    controller ctrl = read(std::string("1\n") + letter + "5 -1 0.5\n");
    ASSERT_EQ(ctrl.kind.size(), 1u);
    EXPECT_EQ(ctrl.kind[0], letter == 'g' ? entry_kind::waypoint : entry_kind::unknown);
    const controls u = command(ctrl, estimate(5, 0, 0));
    EXPECT_EQ(u.u1, 0.2);
    EXPECT_EQ(u.u2, 0.0);
    EXPECT_EQ(ctrl.elapsed, 0.0);
    EXPECT_EQ(ctrl.current, 0);
  }
}

}  // namespace
}  // namespace psse
