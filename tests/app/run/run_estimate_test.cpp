/*
 * Runs a small experiment with its trace written to a file, estimates again from the readings in
 * that trace, and compares the two traces as text, cell by cell. The experiment helper owns the
 * folder and both trace paths: building it makes the run's trace, and estimating again writes the
 * second one beside it. Tests hand back either the recorded file itself or text rebuilt from some
 * of its columns, which lets them leave out or falsify readings.
 */
#include "app/run/run_estimate.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/run/scenario_folder.h"
#include "config/failure.h"

namespace psse {
namespace {

using test_support::read_file;
using test_support::scenario_folder;

// std::getline gives no last field after a trailing comma, so "a,b," would split into two; the
// added empty string makes it three and keeps cells in line with the header. An empty line has no
// fields.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream s(line);
  for (std::string f; std::getline(s, f, ',');) fields.push_back(f);
  if (!line.empty() && line.back() == ',') fields.push_back("");
  return fields;
}

// A trace as columns by name.
struct trace_table {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;

  explicit trace_table(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    names = fields_of(line);
    while (std::getline(lines, line)) rows.push_back(fields_of(line));
  }
  // An unknown name gives an empty vector, which is how the tests show that a trace lacks a
  // column. A known name needs rows at least as long as the header, since r[at] is not checked.
  std::vector<std::string> column(const std::string& name) const {
    std::size_t at = 0;
    while (at < names.size() && names[at] != name) ++at;
    std::vector<std::string> values;
    if (at == names.size()) return values;
    for (const auto& r : rows) values.push_back(r[at]);
    return values;
  }
};

// A run of a small experiment traced, then its trace estimated again.
struct recorded_experiment {
  scenario_folder folder;
  std::filesystem::path run_trace, estimate_trace;

  // The bundled experiment with no controller given.
  recorded_experiment(const std::string& controller, int entries, long long starts = 1) {
    // The entry count alone chooses the experiment: with 0 the controller text is ignored,
    // otherwise the window is ten readings of which five may be wrong.
    if (entries == 0) {
      folder.copy_bundled();
    } else {
      folder.write_small(10, 5, controller, entries);
    }
    run_trace = folder.path() / "run.csv";
    estimate_trace = folder.path() / "estimate.csv";
    run_request r;
    r.dir = folder.path();
    r.save_results = false;
    r.draw = false;
    r.max_steps = 250;
    r.starts = starts;
    r.trace = run_trace;
    run(r);
  }

  // With no argument the readings come from the run's own trace file; given text is passed along
  // as readings_text while the path stays set.
  estimate_report estimate_again(const std::string& readings_text = "") {
    estimate_request e;
    e.run.dir = folder.path();
    e.run.trace = estimate_trace;
    e.readings = run_trace;
    if (!readings_text.empty()) e.readings_text = readings_text;
    return estimate(e);
  }
};

TEST(Estimate, ATraceReadBackGivesItsEstimateToTheBit) {
  recorded_experiment ex("", 0, 2);
  const estimate_report report = ex.estimate_again();
  ASSERT_EQ(report.runs.size(), 2u);
  const trace_table ran(read_file(ex.run_trace)), again(read_file(ex.estimate_trace));
  ASSERT_EQ(ran.rows.size(), again.rows.size());
  std::vector<std::string> compared{"run",      "k", "status", "contains", "boxes", "bk",
                                    "outliers", "x", "theta",  "d",        "flag"};
  for (const std::string& name : ran.names) {
    if (name.starts_with("pav_") || name.starts_with("est_")) compared.push_back(name);
  }
  // Guards the prefix search above: if the pav_ or est_ columns were renamed, the loop below would
  // silently compare fewer of them.
  ASSERT_EQ(compared.size(), 11u + 16);
  for (const std::string& name : compared) {
    EXPECT_EQ(ran.column(name), again.column(name)) << name;
  }
  // The controller is not in the readings.
  EXPECT_TRUE(again.column("waypoint").empty());
  // Both starts ran to the step limit; the window is full from step m = 50.
  EXPECT_EQ(report.runs[1].rows, 250);
  // Steps 1 to 49 only fill the window, so steps 50 to 250 estimate: 201 of them.
  EXPECT_EQ(report.runs[0].tally.estimating_steps, 250 - 49);
}

TEST(Estimate, ReadingsWithoutTruthOrFlagsAreEstimatedAndComparedWithNothing) {
  recorded_experiment ex("g 6 3 0.7\n", 1);
  // The trace's inputs only: no x, y, v, flag nor run.
  const trace_table ran(read_file(ex.run_trace));
  std::string text = "t,d,alpha,u1,u2,theta\n";
  for (std::size_t i = 0; i < ran.rows.size(); ++i) {
    for (const char* name : {"t", "d", "alpha", "u1", "u2"}) text += ran.column(name)[i] + ",";
    text += ran.column("theta")[i] + "\n";
  }
  ex.estimate_again(text);
  const trace_table again(read_file(ex.estimate_trace));
  // The paving depends on the inputs alone, so leaving out the truth and the flags must not move
  // its bounds by a digit.
  EXPECT_EQ(again.column("pav_x_lo"), ran.column("pav_x_lo"));
  EXPECT_TRUE(again.column("flag").empty());
  EXPECT_TRUE(again.column("outliers").empty());
  for (const std::string& c : again.column("contains")) EXPECT_EQ(c, "");
  for (const std::string& x : again.column("x")) EXPECT_EQ(x, "");
}

TEST(Estimate, AnEmptyEstimateEndsItsRecordedRun) {
  recorded_experiment ex("g 6 3 0.7\n", 1);
  // Every range after the start-up says the vehicle stands 50 m from any
  // wall: no state agrees with enough of them.
  const trace_table ran(read_file(ex.run_trace));
  std::string text = "t,d,alpha,u1,u2,theta\n";
  for (std::size_t i = 0; i < ran.rows.size(); ++i) {
    // Rows 0 to 10 are the start-up of a window of ten: ten steps to fill it and one more. The
    // basin's diagonal is about 14.1, so 50 fits no position inside, and a sixth such range
    // exceeds the five tolerated.
    const std::string d = i < 11 ? ran.column("d")[i] : "50";
    text += ran.column("t")[i] + "," + d + "," + ran.column("alpha")[i] + "," +
            ran.column("u1")[i] + "," + ran.column("u2")[i] + "," + ran.column("theta")[i] + "\n";
  }
  const estimate_report report = ex.estimate_again(text);
  // Fatal on failure, because the lines below dereference the optional.
  ASSERT_TRUE(report.runs[0].empty_at_k.has_value());
  EXPECT_EQ(report.runs[0].steps, *report.runs[0].empty_at_k);
  const trace_table again(read_file(ex.estimate_trace));
  // The step that comes out empty still gets its row and is the last one; the readings after it
  // are not estimated.
  EXPECT_EQ(again.rows.size(), static_cast<std::size_t>(*report.runs[0].empty_at_k));
  EXPECT_EQ(again.column("status").back(), "empty");
}

TEST(Estimate, ABadReadingsFileLeavesNoTrace) {
  recorded_experiment ex("g 6 3 0.7\n", 1);
  // The header is good and the fault sits in the d cell of the first row, so the failure comes
  // from reading a value.
  EXPECT_THROW(ex.estimate_again("t,d,alpha,u1,u2,theta\n0.01,abc,0,0,0,0\n"), failure);
  EXPECT_FALSE(std::filesystem::exists(ex.estimate_trace));
}

}  // namespace
}  // namespace psse
