// Recorded readings read from CSV: the columns found by name, every fault
// located at its file, line and column, and a trace of `psse run` read back
// bit for bit.
#include "app/run/readings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/run/run.h"
#include "app/run/scenario_folder.h"
#include "app/run/trace_csv.h"
#include "config/config_reader.h"
#include "test_folder.h"

namespace psse {
namespace {

using namespace std::string_literals;
using test_support::scenario_folder;
using test_support::test_folder;

// The step between rows that the tests pass unless they set their own; `parse` takes it as its
// default, so the rows below are written 0.01 apart.
constexpr double dt = 0.01;
const double inf = std::numeric_limits<double>::infinity();

const std::string header = "t,d,alpha,u1,u2,theta\n";

// Parses text held in memory under a fixed file name, which is the name the refusals must then
// carry in front of their line.
recorded_readings parse(const std::string& text, double step = dt) {
  return parse_readings(text, "readings.csv", step);
}

// The message of the refusal, checked to be a located bad-input error.
std::string refusal(const std::string& text, int line, double step = dt) {
  // Only a `config_error` is caught. An error of another type leaves this helper and fails the
  // test as an uncaught exception, so a wrong error type cannot pass for a refusal.
  try {
    parse(text, step);
  } catch (const config_error& e) {
    // EXPECT and not ASSERT: the fatal macros return without a value, which a function returning a
    // string does not allow.
    EXPECT_EQ(e.kind(), failure_kind::bad_input);
    EXPECT_EQ(e.file(), "readings.csv");
    EXPECT_EQ(e.line(), line);
    return e.what();
  }
  // Reached only when the text parsed. The empty string returned next also differs from any
  // expected message, so the caller's comparison fails as well.
  ADD_FAILURE() << "read without an error:\n" << text;
  return "";
}

// Compares two parses step by step with exact equality. The size checks are fatal because the
// loops index both sides with one counter; being fatal, they leave this function only, and the
// calling test goes on.
void expect_same_steps(const recorded_readings& a, const recorded_readings& b) {
  ASSERT_EQ(a.runs.size(), b.runs.size());
  for (std::size_t r = 0; r < a.runs.size(); ++r) {
    EXPECT_EQ(a.runs[r].run, b.runs[r].run);
    ASSERT_EQ(a.runs[r].steps.size(), b.runs[r].steps.size());
    for (std::size_t i = 0; i < a.runs[r].steps.size(); ++i) {
      const recorded_step& s = a.runs[r].steps[i];
      const recorded_step& o = b.runs[r].steps[i];
      // Line numbers must agree too, so a CR LF has to count as one line end and a byte order mark
      // must not shift the count.
      EXPECT_EQ(s.line, o.line);
      EXPECT_EQ(s.t, o.t);
      EXPECT_EQ(s.d, o.d);
      EXPECT_EQ(s.alpha, o.alpha);
      EXPECT_EQ(s.u1, o.u1);
      EXPECT_EQ(s.u2, o.u2);
      EXPECT_EQ(s.theta, o.theta);
      EXPECT_EQ(s.x, o.x);
      EXPECT_EQ(s.flag, o.flag);
    }
  }
}

TEST(ReadingsFile, RequiredColumnsOnlyMakeOneRunWithoutTruth) {
  const recorded_readings r = parse(header +
                                    "0.01,5.5,0.1,0.2,0.3,0.4\n"
                                    "0.02,inf,-0.1,1e-3,2,-3.5\n");
  EXPECT_EQ(r.file, "readings.csv");
  EXPECT_FALSE(r.has_truth);
  EXPECT_FALSE(r.has_true_heading);
  EXPECT_FALSE(r.has_flags);
  ASSERT_EQ(r.runs.size(), 1u);
  // Without a run column all rows belong to a single run, numbered 1.
  EXPECT_EQ(r.runs[0].run, 1);
  ASSERT_EQ(r.runs[0].steps.size(), 2u);
  const recorded_step& first = r.runs[0].steps[0];
  EXPECT_EQ(first.line, 2);
  EXPECT_EQ(first.t, 0.01);
  EXPECT_EQ(first.d, 5.5);
  EXPECT_EQ(first.alpha, 0.1);
  EXPECT_EQ(first.u1, 0.2);
  EXPECT_EQ(first.u2, 0.3);
  EXPECT_EQ(first.theta, 0.4);
  // None of the optional columns is in the header, so each of these must test as false. An absent
  // flag is thereby kept apart from a reading flagged 0.
  EXPECT_FALSE(first.x || first.y || first.v || first.theta_true || first.flag);
  const recorded_step& second = r.runs[0].steps[1];
  EXPECT_EQ(second.line, 3);
  EXPECT_EQ(second.d, inf);  // a beam that met nothing
  EXPECT_EQ(second.u1, 0.001);
  // The heading is kept as written: -3.5 lies below -pi and is not wrapped into a single turn.
  EXPECT_EQ(second.theta, -3.5);
}

TEST(ReadingsFile, ColumnsAreFoundByNameInAnyOrderAndOthersIgnored) {
  // A DataFrame's unnamed index first, blanks around names, a quoted name,
  // and quoted text with a comma in a column nobody reads.
  const recorded_readings r = parse(
      ",flag,theta_true, note ,v,y,x,\"theta\",u2,u1,alpha,d,t,run\n"
      "0,1,0.5,\"a, b\",0.8,2,3,0.45,0.3,0.2,0.1,5.5,0.01,4\n"
      "1,0,0.6,,0.9,2.5,3.5,0.55,-0.3,-0.2,-0.1,6.5,0.02,4\n");
  EXPECT_TRUE(r.has_truth);
  EXPECT_TRUE(r.has_true_heading);
  EXPECT_TRUE(r.has_flags);
  ASSERT_EQ(r.runs.size(), 1u);
  // The number comes from the run column and need not begin at 1.
  EXPECT_EQ(r.runs[0].run, 4);
  ASSERT_EQ(r.runs[0].steps.size(), 2u);
  // If the comma inside "a, b" split its field, v and all the columns after it would be read one
  // place off: y would get 0.8 and x would get 2. The distinct values of the row make such a shift
  // show.
  const recorded_step& s = r.runs[0].steps[0];
  EXPECT_EQ(s.t, 0.01);
  EXPECT_EQ(s.d, 5.5);
  EXPECT_EQ(s.alpha, 0.1);
  EXPECT_EQ(s.u1, 0.2);
  EXPECT_EQ(s.u2, 0.3);
  // theta and theta_true are columns of their own: 0.45 is the heading that goes with the reading,
  // 0.5 the true one, and neither stands in for the other.
  EXPECT_EQ(s.theta, 0.45);
  EXPECT_EQ(s.x, 3);
  EXPECT_EQ(s.y, 2);
  EXPECT_EQ(s.v, 0.8);
  EXPECT_EQ(s.theta_true, 0.5);
  EXPECT_EQ(s.flag, 1);
  EXPECT_EQ(r.runs[0].steps[1].flag, 0);
  EXPECT_EQ(r.runs[0].steps[1].u2, -0.3);
}

TEST(ReadingsFile, LineEndsByteOrderMarkAndBlankLinesAtTheEndReadTheSame) {
  const std::string rows = "0.01,5.5,0.1,0.2,0.3,0.4\n0.02,6.5,0.1,0.2,0.3,0.4\n";
  const recorded_readings plain = parse(header + rows);
  const std::string crlf =
      "t,d,alpha,u1,u2,theta\r\n0.01,5.5,0.1,0.2,0.3,0.4\r\n0.02,6.5,0.1,0.2,0.3,0.4\r\n";
  // Every element has to be a `std::string` already, since the list's type is deduced from all of
  // them together. The cuts by one and by two characters remove a final LF and a final CR LF; a
  // last line holding only spaces counts as blank.
  for (const std::string& text : {
           header + rows.substr(0, rows.size() - 1),  // no final line end
           crlf,
           crlf.substr(0, crlf.size() - 2),
           header + rows + "\n\n  \n",
           crlf + "\r\n\r\n",
           "\xEF\xBB\xBF" + header + rows,
       }) {
    SCOPED_TRACE(text);
    expect_same_steps(parse(text), plain);
  }
}

TEST(ReadingsFile, ARunValueStartsARunAndTheTimeMayStartAnywhere) {
  // The time jumps from 0.02 to 5 where the run value changes from 3 to 1. That is accepted
  // because the spacing by dt is checked only between rows of one run.
  const recorded_readings r = parse(
      "run,t,d,alpha,u1,u2,theta\n"
      "3,0.01,1,0,0,0,0\n"
      "3,0.02,2,0,0,0,0\n"
      "1,5,3,0,0,0,0\n"
      "1,5.01,4,0,0,0,0\n"
      "1,5.02,5,0,0,0,0\n");
  ASSERT_EQ(r.runs.size(), 2u);
  // Runs stay in the order of the file, 3 before 1, and are not sorted by number.
  EXPECT_EQ(r.runs[0].run, 3);
  EXPECT_EQ(r.runs[1].run, 1);
  ASSERT_EQ(r.runs[0].steps.size(), 2u);
  ASSERT_EQ(r.runs[1].steps.size(), 3u);
  EXPECT_EQ(r.runs[1].steps[0].d, 3);
  // Lines are counted through the whole file and not per run: the header is 1, run 3 has 2 and 3,
  // so run 1 begins on 4.
  EXPECT_EQ(r.runs[1].steps[0].line, 4);
  EXPECT_EQ(r.runs[1].steps[2].t, 5.02);
}

TEST(ReadingsFile, TimesFollowByTheGivenStepWithinANanosecond) {
  struct timing {
    double step;
    std::string second_t;
    bool follows;
  };
  // The limit is tried from both sides: 0.0100000009 is 0.9 ns from the step and follows,
  // 0.0100000011 is 1.1 ns from it and does not. A repeated time (0) and a skipped step (0.02) are
  // refused, and the cases with 0.5 show that the step passed in decides, not a fixed 0.01.
  for (const timing& c : std::vector<timing>{
           {0.01, "0.01", true},
           {0.01, "0.0100000009", true},
           {0.01, "0.0099999991", true},
           {0.01, "0.0100000011", false},
           {0.01, "0.0099999989", false},
           {0.01, "0", false},
           {0.01, "0.02", false},
           {0.5, "0.5", true},
           {0.5, "0.01", false},
       }) {
    // The first row is at t = 0, so the second row's time is itself the difference that gets
    // checked.
    const std::string text = header + "0,1,0,0,0,0\n" + c.second_t + ",1,0,0,0,0\n";
    SCOPED_TRACE(text);
    if (c.follows) {
      EXPECT_EQ(parse(text, c.step).runs[0].steps.size(), 2u);
    } else {
      EXPECT_THROW(parse(text, c.step), config_error);
    }
  }
}

TEST(ReadingsFile, EveryFaultNamesItsLineColumnAndWhatWasExpected) {
  // A good row of six fields with its line end. Cases with a seventh column cut off that last
  // character, append their field and close the line again.
  const std::string row = "0.01,5.5,0.1,0.2,0.3,0.4\n";
  struct bad_case {
    std::string text;
    // Used twice: compared with the error's own line number and spelled into the expected text, so
    // the two cannot drift apart.
    int line;
    std::string message;  // after "readings.csv:LINE: "
  };
  const std::vector<bad_case> cases{
      {"", 1, "expected a header line naming the columns, but the file is empty"},
      {"\n" + header + row, 1, "expected a header line naming the columns, found a blank line"},
      {header, 2, "expected a row of readings after the header, found none"},
      {header + "\r\n\r\n\n", 2, "expected a row of readings after the header, found none"},
      {"t,d,u1,u2,theta\n" + row, 1, "missing column \"alpha\""},
      {"t,d,u1\n", 1, "missing columns \"alpha\", \"u2\" and \"theta\""},
      {"t,d,alpha,u1,u2,theta,x\n", 1,
       "missing columns \"y\" and \"v\" beside \"x\": the true position and speed come together"},
      {"t,d,alpha,u1,u2,theta,v,x\n", 1,
       "missing column \"y\" beside \"x\" and \"v\": the true position and speed come together"},
      {"t,d,alpha,u1,u2,theta,d\n", 1, "column \"d\" is named twice (columns 2 and 7)"},
      {"t,d,alpha,u1,u2,theta,phase,phase\n", 1,
       "column \"phase\" is named twice (columns 7 and 8)"},
      {"t,d,alpha,u1,u2,\"theta\n", 1,
       "column 6 (theta): a quote opens the field and does not close before the end of the line"},
      {header + "0.01,abc,0.1,0.2,0.3,0.4\n", 2, "column 2 (d): expected a number, found \"abc\""},
      {header + "0.01,5.5,0.1x,0.2,0.3,0.4\n", 2,
       "column 3 (alpha): expected a number, found \"0.1x\""},
      {header + "0.01,5.5,0.1,,0.3,0.4\n", 2, "column 4 (u1): expected a number, found nothing"},
      {header + "nan,5.5,0.1,0.2,0.3,0.4\n", 2, "column 1 (t): expected a number, found \"nan\""},
      {header + "0.01,5.5,0.1,0.2,0.3,inf\n", 2,
       "column 6 (theta): expected a finite number, found \"inf\""},
      {header + "0.01,-inf,0.1,0.2,0.3,0.4\n", 2,
       "column 2 (d): expected a number or inf, found \"-inf\""},
      {header + "0.01,5.5,0.1,0.2,-inf,0.4\n", 2,
       "column 5 (u2): expected a finite number, found \"-inf\""},
      {header + "1e400,5.5,0.1,0.2,0.3,0.4\n", 2,
       "column 1 (t): expected a number within the range of a double, found \"1e400\""},
      {"t,d,alpha,u1,u2,theta,run\n" + row.substr(0, row.size() - 1) + ",0\n", 2,
       "column 7 (run): expected a whole number from 1, found \"0\""},
      {"t,d,alpha,u1,u2,theta,run\n" + row.substr(0, row.size() - 1) + ",1.5\n", 2,
       "column 7 (run): expected a whole number from 1, found \"1.5\""},
      {"t,d,alpha,u1,u2,theta,run\n" + row.substr(0, row.size() - 1) + ",99999999999\n", 2,
       "column 7 (run): expected a whole number from 1, found \"99999999999\""},
      {"t,d,alpha,u1,u2,theta,flag\n" + row.substr(0, row.size() - 1) + ",2\n", 2,
       "column 7 (flag): expected 0 or 1, found \"2\""},
      {"t,d,alpha,u1,u2,theta,flag\n" + row.substr(0, row.size() - 1) + ",\n", 2,
       "column 7 (flag): expected 0 or 1, found nothing"},
      {"t,d,alpha,u1,u2,theta,x,y,v\n" + row.substr(0, row.size() - 1) + ",1,,3\n", 2,
       "column 8 (y): expected a number, found nothing"},
      {header + "0.01,5.5,0.1,0.2,0.3,0.4,7\n", 2,
       "expected 6 fields (the header's columns), found 7"},
      {header + "0.01,5.5,0.1,0.2\n", 2,
       "column 5 (u2): expected a field, but the row ends after 4 fields"},
      {"t,d,alpha,u1,u2,theta,phase\n" + row, 2,
       "column 7 (phase): expected a field, but the row ends after 6 fields"},
      {header + row + "\n" + row, 3,
       "expected a row of readings, found a blank line (only the end of the file may have them)"},
      {header + "0.01,1,0,0,0,0\n0.02,1,0,0,0,0\n0.04,1,0,0,0,0\n", 4,
       "column 1 (t): t = 0.04 does not follow 0.02 by dt = 0.01"},
      {header + "0.02,1,0,0,0,0\n0.01,1,0,0,0,0\n", 3,
       "column 1 (t): t = 0.01 does not follow 0.02 by dt = 0.01"},
      {"run,t,d,alpha,u1,u2,theta\n1,0,1,0,0,0,0\n2,0,1,0,0,0,0\n1,0.01,1,0,0,0,0\n", 4,
       "run 1 appears again after run 2 (a run's rows must follow one another)"},
      // The CR of a CR LF line end is no part of the last field.
      {"t,d,alpha,u1,u2,theta\r\n0.01,5.5,0.1,0.2,0.3,0.4\r\n0.02,5.5,0.1,0.2,0.3,abc\r\n", 3,
       "column 6 (theta): expected a number, found \"abc\""},
      // A quoted comma splits no field.
      {header + "0.01,\"5,5\",0.1,0.2,0.3,0.4\n", 2,
       "column 2 (d): expected a number, found \"5,5\""},
      {header + "0.01,\"5.5,0.1,0.2,0.3,0.4\n", 2,
       "column 2 (d): a quote opens the field and does not close before the end of the line"},
      // Bytes of a binary file are shown, not copied into the message.
      {header + "0.01,\x01\xff,0.1,0.2,0.3,0.4\n", 2,
       "column 2 (d): expected a number, found \"\\x01\\xFF\""},
      {header + "0.01,1\0,0.1,0.2,0.3,0.4\n"s, 2,
       "column 2 (d): expected a number, found \"1\\x00\""},
      {header + "0.01," + std::string(100000, 'a') + ",0.1,0.2,0.3,0.4\n", 2,
       "column 2 (d): expected a number, found \"" + std::string(40, 'a') + "...\""},
  };
  for (const bad_case& c : cases) {
    // Cut to 200 characters because one case holds a field of 100000, which would flood the log of
    // a failure.
    SCOPED_TRACE(c.text.substr(0, 200));
    // The whole message is compared, so rewording an error in the parser means changing its case
    // here too.
    EXPECT_EQ(refusal(c.text, c.line), "readings.csv:" + std::to_string(c.line) + ": " + c.message);
  }
}

TEST(ReadingsFile, AStepThatIsNoPositiveNumberIsRefused) {
  // NaN needs its own case: every ordering comparison with it is false, so a check written as
  // `step <= 0` would let it through.
  for (double step : {0.0, -0.01, inf, std::numeric_limits<double>::quiet_NaN()}) {
    // The row itself is valid and has no neighbour to be compared with, so the step has to be
    // checked even when no spacing depends on it. The error is an `option_error`, as the fault
    // lies in the argument and not in a line of the file.
    EXPECT_THROW(parse(header + "0,1,0,0,0,0\n", step), option_error) << step;
  }
}

// Rows of the trace's header, every field in its place: the numbers as
// `psse run` writes them, the paving's box absent as on a filling row.
std::string trace_row(const std::string& t, const std::string& x, const std::string& v,
                      const std::string& d, const std::string& alpha, const std::string& flag) {
  // The caller adds the line end, so that it can put the recovery fields in between. The parser
  // refuses a row with more or fewer fields than the header, so a column added to `trace_columns`
  // needs a field at the same place here.
  return "1,1," + t + ",startup," + x + ",3,-7.000000000000001," + v + "," + d + "," + alpha + "," +
         flag + ",0,0,filling,,,,,,,,,0,10,0,10,-3.2,3.2,0,0.5,,6,0.9,0.98,0,0";
}

TEST(ReadingsFile, ATraceOfPsseRunReadsBackBitForBit) {
  for (const bool with_recovery : {false, true}) {
    SCOPED_TRACE(with_recovery ? "with a recovery rule" : "without");
    const std::string columns = std::string(trace_columns) +
                                (with_recovery ? "," + std::string(recovery_trace_columns) : "");
    // Two more fields for the recovery columns, or only the line end, to match the header chosen
    // above.
    const std::string tail = with_recovery ? ",2,held\n" : "\n";
    const recorded_readings r =
        parse(columns + "\n" +
              trace_row("0.2800000000000001", "0.30000000000000004", "5e-324", "inf",
                        "0.2800000000000001", "0") +
              tail + trace_row("0.29000000000000015", "-2", "1.8", "3.25", "-1e-300", "1") + tail);
    EXPECT_TRUE(r.has_truth);
    EXPECT_TRUE(r.has_flags);
    // The trace names its heading column theta, so the heading lands in `theta` and no separate
    // true heading is reported.
    EXPECT_FALSE(r.has_true_heading);
    ASSERT_EQ(r.runs.size(), 1u);
    ASSERT_EQ(r.runs[0].steps.size(), 2u);
    const recorded_step& s = r.runs[0].steps[0];
    EXPECT_EQ(s.t, 0.2800000000000001);
    // Guards the check above: the two literals are different doubles, so a reader that rounded to
    // fewer digits would be caught.
    EXPECT_NE(s.t, 0.28);
    // 0.1 + 0.2 in doubles is not 0.3 but the value written in the row as 0.30000000000000004.
    EXPECT_EQ(s.x, 0.1 + 0.2);
    EXPECT_EQ(s.y, 3);
    EXPECT_EQ(s.theta, -7.000000000000001);
    // 5e-324 is read as the smallest positive double. A reader that took underflow for an error,
    // or flushed it to zero, would fail here.
    EXPECT_EQ(s.v, std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(s.d, inf);
    EXPECT_EQ(s.alpha, 0.2800000000000001);
    EXPECT_EQ(s.flag, 0);
    EXPECT_EQ(r.runs[0].steps[1].alpha, -1e-300);
    EXPECT_EQ(r.runs[0].steps[1].flag, 1);
  }
}

TEST(ReadingsFile, TheTraceOfARealRunReadsBackAsTheStepsItRecorded) {
  scenario_folder folder;
  folder.write_small(6, 2, "g 5 5 0.7\ng 3 3 0.7\n", 2);
  run_request request;
  request.dir = folder.path();
  request.save_results = false;
  request.draw = false;
  request.starts = 2;
  request.recovery = recovery_rule::hold_relocalise;
  request.trace = folder.path() / "trace.csv";
  // One list for each start. Starts are numbered from 1, so the hook subtracts one, and `at`
  // throws if a start outside the two is ever reported.
  std::vector<std::vector<step_record>> recorded(2);
  run_hooks hooks;
  hooks.step = [&](int start, const step_record& r) { recorded.at(start - 1).push_back(r); };
  run(request, hooks);

  // Read only after `run` has returned, and with the step of the runs themselves instead of this
  // file's `dt`.
  const recorded_readings r = read_readings(*request.trace, run_dt);
  EXPECT_TRUE(r.has_truth);
  EXPECT_TRUE(r.has_flags);
  ASSERT_EQ(r.runs.size(), 2u);
  // The header's line. The count is raised once per step and carries on from the first run into
  // the second, because the trace has a single header for both.
  int line = 1;
  // Inside this loop `run` is the index and hides the function of that name called above.
  for (std::size_t run = 0; run < 2; ++run) {
    EXPECT_EQ(r.runs[run].run, static_cast<int>(run) + 1);
    ASSERT_EQ(r.runs[run].steps.size(), recorded[run].size());
    // The second run is its start-up phase only: the list of waypoints is done.
    ASSERT_GE(recorded[run].size(), 7u);
    for (std::size_t i = 0; i < recorded[run].size(); ++i) {
      const step_record& want = recorded[run][i];
      const recorded_step& got = r.runs[run].steps[i];
      EXPECT_EQ(got.line, ++line);
      // Exact equality and not a tolerance: the digits the trace writes must lead back to the very
      // same double, here and in the fields below.
      EXPECT_EQ(got.t, want.t);
      EXPECT_EQ(got.d, want.reading.d);
      EXPECT_EQ(got.alpha, want.reading.alpha);
      EXPECT_EQ(got.u1, want.u1);
      EXPECT_EQ(got.u2, want.u2);
      EXPECT_EQ(got.theta, want.theta);  // the trace's heading is the true one
      EXPECT_EQ(got.x, want.x);
      EXPECT_EQ(got.y, want.y);
      EXPECT_EQ(got.v, want.v);
      EXPECT_EQ(got.flag, want.reading.flag);
    }
  }
}

TEST(ReadingsFile, AFileIsReadAndWhatCannotBeReadIsASystemFailure) {
  test_folder folder;
  folder.write("a.csv", "t,d,alpha,u1,u2,theta\r\n0.01,5.5,0.1,0.2,0.3,0.4\r\n");
  const recorded_readings r = read_readings(folder.path() / "a.csv", dt);
  EXPECT_EQ(r.file, folder.path() / "a.csv");
  ASSERT_EQ(r.runs.size(), 1u);
  EXPECT_EQ(r.runs[0].steps[0].theta, 0.4);

  folder.write("bad.csv", "t,d,alpha,u1,u2,theta\n0.01,x,0.1,0.2,0.3,0.4\n");
  const std::string bad = (folder.path() / "bad.csv").string();
  try {
    read_readings(folder.path() / "bad.csv", dt);
    ADD_FAILURE() << "read without an error";
  } catch (const config_error& e) {
    EXPECT_EQ(std::string(e.what()), bad + ":2: column 2 (d): expected a number, found \"x\"");
    EXPECT_EQ(e.file(), bad);
  }

  // Opening a pipe to read normally waits until someone opens it for writing, and nobody does
  // here. A reader that simply opened the path would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((folder.path() / "pipe.csv").c_str(), 0600), 0);
  const std::string name = folder.path().string();
  struct unreadable {
    std::string file, message;
  };
  for (const unreadable& c : std::vector<unreadable>{
           {"none.csv", "cannot be opened: No such file or directory"},
           {"", "cannot be read: it is a folder, not a file"},
           {"pipe.csv", "cannot be read: it is not a regular file"},
       }) {
    // The empty name leaves the path of the folder itself, with a separator at its end. The
    // expected texts use the normalised path for that reason as well.
    const std::filesystem::path path = folder.path() / c.file;
    try {
      read_readings(path, dt);
      ADD_FAILURE() << c.file << " read without an error";
    } catch (const failure& e) {
      // A file that cannot be read is a system failure, while a fault in its contents, as in
      // bad.csv above, is bad input.
      EXPECT_EQ(e.kind(), failure_kind::system);
      EXPECT_EQ(std::string(e.what()), path.lexically_normal().string() + ": " + c.message);
      EXPECT_EQ(e.path(), path.lexically_normal().string());
    }
  }
}

TEST(ReadingsFile, AFolderStandsForItsCsvFilesInNameOrder) {
  test_folder folder;
  const std::filesystem::path runs = folder.path() / "runs";
  std::filesystem::create_directories(runs / "sub");
  // A folder whose name ends in .csv: it must not be listed as a file, nor may the files of sub be
  // collected.
  std::filesystem::create_directories(runs / "dir.csv");
  for (const char* name :
       {"b.csv", "a.csv", "10.csv", "notes.txt", ".hidden.csv", "sub/c.csv", "a.csv.bak"}) {
    // A header without rows is refused by the parser, so this content shows that listing goes by
    // names and kinds of entry and does not parse the files.
    test_support::write_file(runs / name, header);
  }
  // It has no .csv ending, yet is taken because it is named directly; the choice by ending applies
  // to what is found inside a folder.
  test_support::write_file(folder.path() / "one.txt", header);
  const std::vector<std::filesystem::path> files =
      readings_files({folder.path() / "one.txt", runs});
  // The order is that of characters, so 10.csv comes before a.csv. The hidden file, the text file
  // and the .bak copy are left out.
  EXPECT_EQ(files, (std::vector<std::filesystem::path>{folder.path() / "one.txt", runs / "10.csv",
                                                       runs / "a.csv", runs / "b.csv"}));

  std::filesystem::create_directories(folder.path() / "empty");
  // The folder is not bare: it holds a text file, which does not count when it is only found
  // there.
  test_support::write_file(folder.path() / "empty" / "x.txt", header);
  try {
    // The first folder has CSV files, but that does not make up for the second: one folder without
    // any refuses the whole list.
    readings_files({runs, folder.path() / "empty"});
    ADD_FAILURE() << "a folder without CSV files was taken";
  } catch (const failure& e) {
    EXPECT_EQ(e.kind(), failure_kind::bad_input);
    EXPECT_EQ(std::string(e.what()),
              (folder.path() / "empty").string() + ": no *.csv file in this folder");
  }
  try {
    readings_files({folder.path() / "missing"});
    ADD_FAILURE() << "a missing path was taken";
  } catch (const failure& e) {
    // A path that does not exist is a system failure, unlike the folder without CSV files, which
    // is bad input.
    EXPECT_EQ(e.kind(), failure_kind::system);
    EXPECT_EQ(std::string(e.what()), (folder.path() / "missing").string() +
                                         ": cannot be opened: No such file or directory");
  }
  // Naming nothing at all is refused as well, so a caller does not get an empty list back for it.
  EXPECT_THROW(readings_files({}), failure);
}

}  // namespace
}  // namespace psse
