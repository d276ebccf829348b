/*
 * Checks how an observer is built from "observer.txt", and how it resets and copies. One reference
 * file, held as value lines, is the base: tests replace, drop or reformat lines, write the result
 * into a temporary folder and construct an observer from it. Valid variants are compared field by
 * field with the expected values, and faulty ones must throw a config_error naming the file, the
 * physical line and the expected value. Value lines count from 1 and skip comments and blanks, so
 * they match physical lines only when nothing is put between or before them.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "config/config_reader.h"
#include "interval/box.h"
#include "interval/interval.h"
#include "observer/observer.h"
#include "test_folder.h"
#include "test_text.h"

namespace psse {
namespace {

namespace fs = std::filesystem;

using lines = std::vector<std::string>;

using test_support::contains;
using test_support::join;

// The 17 value lines, two circles and three walls. Every number is distinct,
// so that a value stored in the wrong field shows.
const lines reference = {
    "20",     // 1 m
    "7",      // 2 q
    "500",    // 3 budget_startup
    "40",     // 4 budget_tracking
    "0.5",    // 5 omega_sonar
    "1.25",   // 6 p2
    "2.5",    // 7 p3
    "-0.75",  // 8 p4
    "-12.5",  // 9 x_min
    "30",     // 10 x_max
    "-5",     // 11 y_min
    "25.25",  // 12 y_max
    "-3.5",   // 13 theta_min
    "3.75",   // 14 theta_max
    "0",      // 15 v_min
    "2",      // 16 v_max
    "2",      // 17 nb_circles
    "5 6 1.5", "15.5 -2 0.25", "1 2 3 4", "5 6 7 8", "-9.5 10 11 -12.25",
};
constexpr int first_circle = 18;
constexpr int first_wall = 20;

// The reference with value line k (from 1) replaced.
lines with(int k, const std::string& text) {
  lines l = reference;
  // Line numbers start at 1 and the vector at 0, so k = 17 replaces l[16], the circle count. k
  // must lie within the reference, as nothing checks it.
  l[k - 1] = text;
  return l;
}

// The first n lines of the reference.
lines first(int n) { return lines(reference.begin(), reference.begin() + n); }

void expect_reference(const observer& o) {
  EXPECT_EQ(o.m, 20);
  EXPECT_EQ(o.q, 7);
  EXPECT_EQ(o.budget_startup, 500);
  EXPECT_EQ(o.budget_tracking, 40);
  EXPECT_EQ(o.omega_sonar, 0.5);
  EXPECT_EQ(o.p2, 1.25);
  EXPECT_EQ(o.p3, 2.5);
  EXPECT_EQ(o.p4, -0.75);
  EXPECT_EQ(o.x_min, -12.5);
  EXPECT_EQ(o.x_max, 30);
  EXPECT_EQ(o.y_min, -5);
  EXPECT_EQ(o.y_max, 25.25);
  EXPECT_EQ(o.theta_min, -3.5);
  EXPECT_EQ(o.theta_max, 3.75);
  EXPECT_EQ(o.v_min, 0);
  EXPECT_EQ(o.v_max, 2);

  EXPECT_EQ(o.map.circle_count(), 2);
  // Circles and walls are stored as one vector per coordinate, so entry i of each vector comes
  // from the same line: "5 6 1.5" and "15.5 -2 0.25" give the x values 5 and 15.5.
  EXPECT_EQ(o.map.circle_x, (std::vector<double>{5, 15.5}));
  EXPECT_EQ(o.map.circle_y, (std::vector<double>{6, -2}));
  EXPECT_EQ(o.map.circle_r, (std::vector<double>{1.5, 0.25}));
  EXPECT_EQ(o.map.wall_count(), 3);
  EXPECT_EQ(o.map.wall_x1, (std::vector<double>{1, 5, -9.5}));
  EXPECT_EQ(o.map.wall_y1, (std::vector<double>{2, 6, 10}));
  EXPECT_EQ(o.map.wall_x2, (std::vector<double>{3, 7, 11}));
  EXPECT_EQ(o.map.wall_y2, (std::vector<double>{4, 8, -12.25}));

  // The components are indexed from 1 to 4 below, so a wrong dimension has to stop this function
  // first.
  ASSERT_EQ(o.bounds.dim(), 4);
  EXPECT_EQ(o.bounds[1], interval(-12.5, 30));
  EXPECT_EQ(o.bounds[2], interval(-5, 25.25));
  EXPECT_EQ(o.bounds[3], interval(-3.5, 3.75));
  EXPECT_EQ(o.bounds[4], interval(0, 2));
  EXPECT_FALSE(o.bounds[1].empty || o.bounds[2].empty || o.bounds[3].empty || o.bounds[4].empty);

  // Nothing has been measured or estimated yet.
  EXPECT_TRUE(o.window_u1.empty() && o.window_u2.empty() && o.window_alpha.empty() &&
              o.window_range.empty() && o.window_flag.empty());
  EXPECT_TRUE(o.trace_x.empty() && o.trace_y.empty() && o.trace_theta.empty() &&
              o.trace_alpha.empty() && o.trace_range.empty());
  // The estimate has its four components from the start, but each stays empty until reset() copies
  // the bounds into it.
  ASSERT_EQ(o.estimate.dim(), 4);
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(o.estimate[i].empty) << "estimate component " << i;
}

// Comparing field by field makes a failure name the field that differs. A field that is not listed
// here can differ unnoticed in the reset and copy tests.
void expect_same(const observer& a, const observer& b) {
  EXPECT_EQ(a.m, b.m);
  EXPECT_EQ(a.q, b.q);
  EXPECT_EQ(a.budget_startup, b.budget_startup);
  EXPECT_EQ(a.budget_tracking, b.budget_tracking);
  EXPECT_EQ(a.omega_sonar, b.omega_sonar);
  EXPECT_EQ(a.p2, b.p2);
  EXPECT_EQ(a.p3, b.p3);
  EXPECT_EQ(a.p4, b.p4);
  EXPECT_EQ(a.x_min, b.x_min);
  EXPECT_EQ(a.x_max, b.x_max);
  EXPECT_EQ(a.y_min, b.y_min);
  EXPECT_EQ(a.y_max, b.y_max);
  EXPECT_EQ(a.theta_min, b.theta_min);
  EXPECT_EQ(a.theta_max, b.theta_max);
  EXPECT_EQ(a.v_min, b.v_min);
  EXPECT_EQ(a.v_max, b.v_max);
  EXPECT_EQ(a.map.wall_x1, b.map.wall_x1);
  EXPECT_EQ(a.map.wall_y1, b.map.wall_y1);
  EXPECT_EQ(a.map.wall_x2, b.map.wall_x2);
  EXPECT_EQ(a.map.wall_y2, b.map.wall_y2);
  EXPECT_EQ(a.map.circle_x, b.map.circle_x);
  EXPECT_EQ(a.map.circle_y, b.map.circle_y);
  EXPECT_EQ(a.map.circle_r, b.map.circle_r);
  EXPECT_EQ(a.bounds, b.bounds);
  EXPECT_EQ(a.window_u1, b.window_u1);
  EXPECT_EQ(a.window_u2, b.window_u2);
  EXPECT_EQ(a.window_alpha, b.window_alpha);
  EXPECT_EQ(a.window_range, b.window_range);
  EXPECT_EQ(a.window_flag, b.window_flag);
  EXPECT_EQ(a.trace_x, b.trace_x);
  EXPECT_EQ(a.trace_y, b.trace_y);
  EXPECT_EQ(a.trace_theta, b.trace_theta);
  EXPECT_EQ(a.trace_alpha, b.trace_alpha);
  EXPECT_EQ(a.trace_range, b.trace_range);
  EXPECT_EQ(a.estimate, b.estimate);
  EXPECT_EQ(a.alpha_bk, b.alpha_bk);
  EXPECT_EQ(a.bk, b.bk);
}

// Two steps in the windows, three in the traces, a narrowed estimate.
void run_a_little(observer& o) {
  o.window_u1 = {0.5, 1};
  o.window_u2 = {-0.5, 0.25};
  o.window_alpha = {0.1, 0.2};
  o.window_range = {interval(3, 4), interval(5, 6)};
  o.window_flag = {1, 0};
  o.trace_x = {1, 2, 3};
  o.trace_y = {4, 5, 6};
  o.trace_theta = {0.1, 0.2, 0.3};
  o.trace_alpha = {0.4, 0.5, 0.6};
  o.trace_range = {7, 8, 9};
  // Only component 1 is narrowed, from [-12.5, 30] to [2, 3], so the estimate differs from the
  // bounds and a reset that leaves it alone is caught.
  o.estimate = o.bounds;
  o.estimate[1] = interval(2, 3);
  o.alpha_bk = 0.9;
  o.bk = 0.75;
}

// Each test reads its "observer.txt" from a fresh folder of its own.
class ObserverConfigTest : public ::testing::Test {
 protected:
  void write(const std::string& contents) {
    // Binary mode keeps the line ends as the test wrote them, where text mode may translate "\n"
    // on some platforms. Truncating matters because several tests write one variant after another
    // into the same folder.
    std::ofstream out(folder_ / "observer.txt", std::ios::binary | std::ios::trunc);
    out << contents;
  }
  // Goes through the file like any other caller of the constructor, so a config_error from the
  // reader passes on to the test.
  observer read(const lines& l) {
    write(join(l));
    return observer(folder_);
  }

  // Must stay declared before folder_: members are initialized in declaration order, and folder_
  // takes its path from this one.
  psse::test_support::test_folder temp_;
  const fs::path folder_ = temp_.path();
};

// ------------------------------------------------------------ valid files

TEST_F(ObserverConfigTest, WarnsOfAWindowThatCannotEstimateAnythingUseful) {
  // The cases sit on both sides of the limit: q = 19 with m = 20 is accepted silently, q = 20 is
  // not. With m = 0 and q = 0 only the warning about m is expected, although q is not less than m
  // there either. No header is written, so the line numbers in the warnings are 1 for m and 2 for
  // q.
  const struct {
    int m, q;
    std::string warning;  // empty: none
  } cases[] = {
      {20, 7, ""},
      {20, 19, ""},
      {20, 20, ":2: warning: q = 20 is not less than m = 20: every state passes"},
      {20, 35, ":2: warning: q = 35 is not less than m = 20"},
      {0, 0, ":1: warning: m = 0: the window holds no reading, so there is no estimate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.m) + ", " + std::to_string(c.q));
    lines l = with(1, std::to_string(c.m));
    l[1] = std::to_string(c.q);
    write(join(l));
    std::vector<std::string> warnings;
    const observer o(folder_, warnings);
    EXPECT_EQ(o.q, c.q);  // read as written: a warning stops nothing
    if (c.warning.empty()) {
      // The streamed message is evaluated only when the expectation fails, so front() is not
      // called on an empty vector.
      EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_TRUE(contains(warnings[0], "observer.txt" + c.warning)) << warnings[0];
    }
  }
}

TEST_F(ObserverConfigTest, ReadsEveryFieldOfTheReferenceFile) { expect_reference(read(reference)); }

TEST_F(ObserverConfigTest, RemarksCommentsBlankLinesAndLineEndsChangeNothing) {
  // Each entry turns the same value lines into a differently laid out text, and every text must
  // give the reference observer.
  const struct {
    const char* name;
    std::function<std::string(const lines&)> text;
  } variants[] = {
      {"remark after every value",
       [](const lines& l) {
         std::string t;
         for (const std::string& s : l) t += s + " a remark, 3 words\n";
         return t;
       }},
      {"tab, then a remark with % and digits",
       [](const lines& l) {
         std::string t;
         for (const std::string& s : l) t += s + "\t% 99 not read\n";
         return t;
       }},
      {"comment between every two lines, before the first and after the last",
       [](const lines& l) {
         // Without its "%", the inserted line would read as four numbers, which is a valid wall. A
         // comment taken for data would therefore show up among the values, the circles or the
         // walls.
         std::string t = "% observer settings\n";
         for (const std::string& s : l) t += s + "\n% 1 2 3 4\n";
         return t;
       }},
      {"blank and white-space lines between every two lines",
       [](const lines& l) {
         std::string t = "\n";
         for (const std::string& s : l) t += s + "\n\n \t \n";
         return t;
       }},
      {"leading blanks",
       [](const lines& l) {
         std::string t;
         for (const std::string& s : l) t += "  \t" + s + "\n";
         return t;
       }},
      {"CR LF line ends",
       [](const lines& l) {
         // A remark stands between each value and the carriage return here; the error cases
         // include a word directly followed by one.
         std::string t;
         for (const std::string& s : l) t += s + " remark\r\n% comment\r\n";
         return t;
       }},
      {"no newline after the last wall",
       [](const lines& l) {
         std::string t = join(l);
         // Drops the final newline only. Losing a digit instead would turn the last coordinate
         // from -12.25 into -12.2 and fail the wall check.
         t.pop_back();
         return t;
       }},
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    write(v.text(reference));
    // Catching the error inside the loop reports a rejected variant under its own name and lets
    // the remaining ones run.
    try {
      expect_reference(observer(folder_));
    } catch (const config_error& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST_F(ObserverConfigTest, BoundPairInDecreasingOrderGivesTheSameComponent) {
  lines l = reference;
  std::swap(l[8], l[9]);    // x: 30, then -12.5
  std::swap(l[12], l[13]);  // theta: 3.75, then -3.5
  const observer o = read(l);
  // The fields keep what their lines say; only the box orders the pair.
  EXPECT_EQ(o.x_min, 30);
  EXPECT_EQ(o.x_max, -12.5);
  EXPECT_EQ(o.bounds[1], interval(-12.5, 30));
  EXPECT_EQ(o.bounds[2], interval(-5, 25.25));
  EXPECT_EQ(o.bounds[3], interval(-3.5, 3.75));
  EXPECT_EQ(o.bounds, read(reference).bounds);
}

TEST_F(ObserverConfigTest, WithNoCirclesTheLineAfterTheCountIsAWall) {
  // Sixteen lines end with v_max, so the "0" becomes the circle count. The next line starts with
  // the same three numbers as the reference's first circle, but must be read as a wall from (5, 6)
  // to (1.5, 9).
  lines l = first(16);
  l.insert(l.end(), {"0", "5 6 1.5 9", "1 2 3 4"});
  const observer o = read(l);
  EXPECT_EQ(o.map.circle_count(), 0);
  EXPECT_TRUE(o.map.circle_y.empty() && o.map.circle_r.empty());
  EXPECT_EQ(o.map.wall_x1, (std::vector<double>{5, 1}));
  EXPECT_EQ(o.map.wall_y1, (std::vector<double>{6, 2}));
  EXPECT_EQ(o.map.wall_x2, (std::vector<double>{1.5, 3}));
  EXPECT_EQ(o.map.wall_y2, (std::vector<double>{9, 4}));
}

TEST_F(ObserverConfigTest, FileEndingAfterTheCirclesGivesNoWalls) {
  // Walls have no count of their own: they run to the end of the file, so ending right after the
  // last announced circle is valid, with or without trailing comments and blanks.
  for (const std::string& tail : {std::string(), std::string("% no walls\n\n")}) {
    SCOPED_TRACE(tail.empty() ? "ends at once" : "ends with a comment and a blank line");
    write(join(first(first_wall - 1)) + tail);
    const observer o(folder_);
    EXPECT_EQ(o.map.wall_count(), 0);
    EXPECT_TRUE(o.map.wall_y1.empty() && o.map.wall_x2.empty() && o.map.wall_y2.empty());
    EXPECT_EQ(o.map.circle_x, (std::vector<double>{5, 15.5}));
  }

  // No circles and no walls at all.
  lines l = first(16);
  // The count itself is still required when there are no circles; a file that stops after v_max is
  // an error.
  l.push_back("0");
  const observer bare = read(l);
  EXPECT_EQ(bare.map.circle_count(), 0);
  EXPECT_EQ(bare.map.wall_count(), 0);
  EXPECT_EQ(bare.bounds[4], interval(0, 2));
}

TEST_F(ObserverConfigTest, LimitValuesAreAccepted) {
  const struct {
    int line;
    const char* text;
    // A pointer to member lets one loop check different fields: each case names the line it
    // replaces and the field that must receive the value.
    int observer::*field;
    int value;
  } int_cases[] = {
      {1, "0", &observer::m, 0},
      {1, "10000", &observer::m, 10000},
      {2, "0", &observer::q, 0},
      {2, "10000", &observer::q, 10000},
      {2, "30", &observer::q, 30},  // more outliers than the window holds
      {3, "-1", &observer::budget_startup, -1},
      {3, "-1000000", &observer::budget_startup, -1000000},
      {3, "0", &observer::budget_startup, 0},
      {4, "1000000", &observer::budget_tracking, 1000000},
      {4, "-250", &observer::budget_tracking, -250},
  };
  for (const auto& c : int_cases) {
    SCOPED_TRACE(std::string("line ") + std::to_string(c.line) + ": " + c.text);
    try {
      EXPECT_EQ(read(with(c.line, c.text)).*c.field, c.value);
    } catch (const config_error& e) {
      ADD_FAILURE() << e.what();
    }
  }

  // Only p2 = 100 itself makes the backward model divide by zero.
  for (const double p2 : {99.99, 100.01, -100.0, 0.0, 1e6}) {
    SCOPED_TRACE(p2);
    try {
      // std::to_string writes six decimals, so 99.99 becomes "99.990000", which reads back as the
      // same double. A value needing more decimals would fail this exact comparison.
      EXPECT_EQ(read(with(6, std::to_string(p2))).p2, p2);
    } catch (const config_error& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST_F(ObserverConfigTest, LargestCircleCountIsAccepted) {
  lines l = first(16);
  l.push_back("100000");
  for (int i = 0; i < 100000; ++i) l.push_back(std::to_string(i) + " 1 0.5");
  // This line shows that circle reading stops at the announced count: it has to arrive as the
  // single wall, not as another circle.
  l.push_back("1 2 3 4");
  const observer o = read(l);
  ASSERT_EQ(o.map.circle_count(), 100000);
  EXPECT_EQ(o.map.circle_x.back(), 99999);
  EXPECT_EQ(o.map.wall_count(), 1);
}

// --------------------------------------------------------- estimate, reset

TEST_F(ObserverConfigTest, ResetSetsTheEstimateToTheBoundsAndEmptiesOnlyTheTraces) {
  // The first reset starts from the empty estimate of a freshly read observer, the second from one
  // with windows, traces and a narrowed estimate.
  observer o = read(reference);
  o.reset();
  EXPECT_EQ(o.estimate, o.bounds);
  EXPECT_EQ(o.bounds, read(reference).bounds);

  run_a_little(o);
  const observer before = o;
  o.reset();
  EXPECT_TRUE(o.trace_x.empty() && o.trace_y.empty() && o.trace_theta.empty() &&
              o.trace_alpha.empty() && o.trace_range.empty());
  EXPECT_EQ(o.estimate, o.bounds);

  // Everything else is as it was.
  observer expected = before;
  // The expected state is built by hand from the copy taken before the reset, so whatever else
  // reset() changes shows up in the full comparison.
  expected.trace_x.clear();
  expected.trace_y.clear();
  expected.trace_theta.clear();
  expected.trace_alpha.clear();
  expected.trace_range.clear();
  expected.estimate = before.bounds;
  expect_same(o, expected);
  EXPECT_EQ(o.window_range, before.window_range);
  EXPECT_EQ(o.window_flag, (std::deque<int>{1, 0}));
}

TEST_F(ObserverConfigTest, CopyAndAssignmentCopyEverything) {
  observer source = read(reference);
  run_a_little(source);

  const observer copy = source;
  expect_same(copy, source);

  // The target had a larger map and other windows: nothing of it survives.
  lines bigger = with(17, "3");
  // Goes in at index 17, ahead of the reference's circles. With the wall appended below, the
  // target has three circles and four walls against the source's two and three.
  bigger.insert(bigger.begin() + first_circle - 1, "0 0 9");
  bigger.push_back("7 7 7 7");
  observer target = read(bigger);
  // Three entries against the source's two, so an assignment that only overwrote the leading
  // entries would leave a 9 behind.
  target.window_u1 = {9, 9, 9};
  target.trace_x = {9};
  target = source;
  expect_same(target, source);

  // The copies are independent of the source.
  source.map.add_wall(0, 0, 1, 1);
  source.window_u1.push_back(2);
  source.estimate[2] = interval(0, 1);
  EXPECT_EQ(copy.map.wall_count(), 3);
  EXPECT_EQ(copy.window_u1.size(), 2u);
  // run_a_little() left component 2 of the estimate equal to the bounds, and the bounds were not
  // touched since, so the copy must still show [-5, 25.25] after the source's own component became
  // [0, 1].
  EXPECT_EQ(copy.estimate[2], source.bounds[2]);
  EXPECT_EQ(target.map.wall_count(), 3);
}

// ------------------------------------------------------------------ errors

// Two comment lines come first, so value line k sits on physical line k + 2.
std::string headed(const lines& l) { return "% observer settings\n% for the tests\n" + join(l); }

TEST_F(ObserverConfigTest, EveryConfigurationErrorNamesTheFileTheLineAndWhatWasExpected) {
  // Exactly 255 characters: the value, then blanks. Text appended to it begins at character 256,
  // and the cases below expect it to be reported as the next value on the same physical line:
  // "abc" after m is refused as q.
  std::string long_m(255, ' ');
  long_m.replace(0, 2, "20");
  std::string long_wall(255, ' ');
  long_wall.replace(0, 7, "1 2 3 4");

  lines no_walls_three_circles = first(first_wall - 1);
  no_walls_three_circles[16] = "3";

  // The line is the physical one. For a file that ends too early it is the line after the last:
  // two header lines and eleven values make 13, so the absent y_max is reported at 14. The parts
  // are fragments the message must contain, which leaves the rest of its wording free. Writing 100
  // in three ways checks that p2 is refused by value and not by spelling.
  const struct {
    const char* name;
    std::string contents;
    int line;
    std::vector<std::string> parts;
    // True where the message must mention the 255 character limit; in the other cases the message
    // must not contain that number.
    bool remainder = false;
  } cases[] = {
      {"m not a number", headed(with(1, "abc")), 3, {"(m)", "found \"abc\""}},
      {"y_max not a number",
       headed(with(12, "abc")),
       14,
       {"expected a number (y_max), found \"abc\""}},
      {"y_max not a number, CR LF",
       "% a\r\n% b\r\n" +
           [] {
             // Built by hand because these lines need CR LF ends. The expected text has the
             // closing quote right after abc, so a carriage return kept in the word would fail the
             // match.
             std::string t;
             for (const std::string& s : with(12, "abc")) t += s + "\r\n";
             return t;
           }(),
       14,
       {"expected a number (y_max), found \"abc\""}},
      {"% after a blank is a value line", headed(with(2, " % 7")), 4, {"(q)", "\"%\""}},
      {"m = 10001", headed(with(1, "10001")), 3, {"(m)", "10000", "\"10001\""}},
      {"m beyond int", headed(with(1, "99999999999")), 3, {"(m)"}},
      {"m beyond long long", headed(with(1, "123456789012345678901234")), 3, {"(m)"}},
      {"q = -1", headed(with(2, "-1")), 4, {"(q)", "\"-1\""}},
      {"budget 1000001", headed(with(3, "1000001")), 5, {"(budget_startup)", "1000000"}},
      {"budget -1000001", headed(with(4, "-1000001")), 6, {"(budget_tracking)", "-1000000"}},
      {"omega nan", headed(with(5, "nan")), 7, {"omega_sonar", "finite", "\"nan\""}},
      {"p3 inf", headed(with(7, "inf")), 9, {"p3", "finite"}},
      {"x_min -inf", headed(with(9, "-inf")), 11, {"x_min", "finite"}},
      {"theta_min NaN", headed(with(13, "NaN rad")), 15, {"theta_min", "finite"}},
      {"v_max 1e999", headed(with(16, "1e999")), 18, {"v_max", "finite", "\"1e999\""}},
      {"p2 = 100", headed(with(6, "100")), 8, {"p2"}},
      {"p2 = 1e2", headed(with(6, "1e2 damping")), 8, {"p2"}},
      {"p2 = 100.000", headed(with(6, "100.000")), 8, {"p2"}},
      {"nb_circles 100001", headed(with(17, "100001")), 19, {"nb_circles", "100000"}},
      {"nb_circles -1", headed(with(17, "-1")), 19, {"nb_circles"}},
      {"circle line with 2 numbers", headed(with(first_circle, "5 6")), 20, {"circle 1"}},
      {"circle radius nan",
       headed(with(first_circle + 1, "15.5 -2 nan")),
       21,
       {"circle 2", "finite"}},
      {"short wall line", headed(with(first_wall, "1 2 3")), 22, {"wall 1"}},
      {"wall with a word", headed(with(first_wall + 2, "-9.5 10 11 x")), 24, {"wall 3", "\"x\""}},
      {"text among the walls",
       headed(with(first_wall + 1, "end of walls")),
       23,
       {"wall 2", "\"end\""}},
      {"wall inf", headed(with(first_wall + 1, "inf 6 7 8")), 23, {"wall 2", "finite"}},
      {"empty file", "", 1, {"(m)"}},
      {"only comments", headed({}), 3, {"(m)"}},
      {"ends before y_max", headed(first(11)), 14, {"(y_max)"}},
      {"ends before nb_circles", headed(first(16)) + "% c\n", 20, {"nb_circles"}},
      {"ends before circle 2", headed(first(first_circle)), 21, {"circle 2"}},
      {"ends before announced circle 3", headed(no_walls_three_circles), 22, {"circle 3"}},
      {"remainder of a long m line", headed(with(1, long_m + "abc")), 3, {"(q)", "\"abc\""}, true},
      {"remainder of a long wall line",
       headed(with(first_wall, long_wall + "5 6 7")),
       22,
       {"wall 2"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.contents);
    try {
      const observer o(folder_);
      ADD_FAILURE() << "read without error: m = " << o.m << ", walls " << o.map.wall_count();
    } catch (const config_error& e) {
      const std::string what = e.what();
      EXPECT_EQ(e.line(), c.line) << what;
      // Only the file name is compared, since the folder is a temporary one.
      EXPECT_EQ(fs::path(e.file()).filename(), "observer.txt");
      // rfind with position 0 matches only at the start, so the message has to begin with the
      // file, the line and a colon, as in "observer.txt:14: " after the folder's path.
      EXPECT_EQ(what.rfind(e.file() + ":" + std::to_string(c.line) + ": ", 0), 0u) << what;
      for (const std::string& part : c.parts) EXPECT_TRUE(contains(what, part)) << what;
      EXPECT_EQ(contains(what, "255"), c.remainder) << what;
    } catch (const std::exception& e) {
      // Another exception type is reported as a failure of this case, and the loop goes on to the
      // next.
      ADD_FAILURE() << "not a config_error: " << e.what();
    }
  }
}

TEST_F(ObserverConfigTest, MissingOrUnreadableFileIsAnError) {
  // The order matters: the first round needs the folder still empty, the second puts a directory
  // under the file's name. On POSIX systems a directory can be opened for reading and fails only
  // when read, so the two rounds can fail at different points.
  for (const bool folder_in_its_place : {false, true}) {
    SCOPED_TRACE(folder_in_its_place ? "a folder named observer.txt" : "no file");
    if (folder_in_its_place) fs::create_directories(folder_ / "observer.txt");
    try {
      const observer o(folder_);
      ADD_FAILURE() << "read without error: m = " << o.m;
    } catch (const config_error& e) {
      EXPECT_EQ(e.line(), 0);
      EXPECT_EQ(fs::path(e.file()).filename(), "observer.txt");
      EXPECT_TRUE(contains(e.what(), "observer.txt")) << e.what();
    }
  }
  EXPECT_THROW(observer(folder_ / "no such folder"), config_error);
}

}  // namespace
}  // namespace psse
