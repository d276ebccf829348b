/*
 * Checks that trace numbers survive being written and read back, and that a run writes one
 * well-formed row per step. The run's step callback writes each row and keeps a copy of its
 * record, so the text can afterwards be compared with the values it came from.
 */
#include "app/run/trace_csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "app/run/experiment.h"
#include "app/run/scenario_folder.h"

namespace psse {
namespace {

using psse::test_support::scenario_folder;

// Keeps the empty field after a trailing comma, which std::getline drops; without it a row ending
// in a blank cell would seem one column short.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream s(line);
  std::string f;
  while (std::getline(s, f, ',')) fields.push_back(f);
  if (!line.empty() && line.back() == ',') fields.push_back("");
  return fields;
}

TEST(TraceCsv, NumbersReadBackAsTheSameDouble) {
  const double inf = std::numeric_limits<double>::infinity();
  // 1.0 / 3 written with six digits would read back as another double. NaN could not be listed, as
  // it never equals itself.
  for (double v : {0.1, 1.0 / 3, -2.5e-300, 0.01 + 0.01 + 0.01, 1e21, 0.0, inf, -inf}) {
    const std::string text = round_trip(v);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
  }
  EXPECT_EQ(round_trip(inf), "inf");
  EXPECT_EQ(round_trip(-inf), "-inf");
}

TEST(TraceCsv, OneRowPerStepWithTheStatusOfEachPhase) {
  scenario_folder folder;
  folder.write_small(3, 1, "g 6 3 0.7\n", 1);
  run_context ctx(false);
  experiment ex(ctx, {folder.path(), folder.path()});
  ex.open();
  std::ostringstream csv;
  write_trace_header(csv);
  std::vector<step_record> records;
  start_options options;
  options.run.max_steps = 50;
  options.run.on_step = [&](const step_record& r) {
    write_trace_row(csv, 1, r);
    records.push_back(r);
  };
  const start_result result = ex.start(options);

  std::istringstream lines(csv.str());
  std::string line;
  std::getline(lines, line);
  // Taken from the header, so the rows are measured against it.
  const std::size_t columns = split(line).size();
  EXPECT_EQ(columns, 36u);
  EXPECT_EQ(split(line)[13], "status");
  int rows = 0;
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = split(line);
    ASSERT_EQ(f.size(), columns) << line;
    // Counted before the checks, so rows equals the step number k and the matching record is at
    // rows - 1.
    ++rows;
    EXPECT_EQ(f[0], "1");
    EXPECT_EQ(f[1], std::to_string(rows));
    // The first three steps fill the window of three; the fourth is the last
    // start-up step.
    EXPECT_EQ(f[3], rows <= 4 ? "startup" : "tracking") << line;
    // Rows 1 and 2 have too few readings for a window of three; from row 3 on, a paving is checked
    // only where the status is ok.
    if (rows < 3) {
      EXPECT_EQ(f[13], "filling");
      EXPECT_EQ(f[14], "");  // no paving box
      EXPECT_EQ(f[30], "");  // no containment figure
      EXPECT_EQ(f[34], "0");
    } else if (f[13] == "ok") {
      EXPECT_TRUE(f[30] == "0" || f[30] == "1");
      // Box coordinates count from 1, so this is the lower bound of the first one.
      EXPECT_EQ(std::strtod(f[14].c_str(), nullptr), records[rows - 1].outcome.paving[1].inf);
    }
    EXPECT_EQ(std::strtod(f[2].c_str(), nullptr), records[rows - 1].t);
    EXPECT_EQ(std::strtod(f[8].c_str(), nullptr), records[rows - 1].reading.d);
  }
  // The run's final k equals the row count, so no step was skipped or written twice.
  EXPECT_EQ(rows, result.run.k);
}

}  // namespace
}  // namespace psse
