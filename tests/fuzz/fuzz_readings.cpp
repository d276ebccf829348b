// Recorded readings as parse_readings takes them: readings that hold what
// the reader promises, or a config_error that names the file and a line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>

#include "app/run/readings_file.h"
#include "config/config_reader.h"
#include "fuzz_support.h"

namespace {

using psse::fuzz::check;

// The optional fields go by the whole recording: a step must hold x, y and v exactly when
// has_truth is set, and likewise for the other two flags. Of the numbers, only d may be infinite,
// and then only +inf.
void check_step(const psse::recorded_readings& r, const psse::recorded_step& s) {
  for (double v : {s.t, s.alpha, s.u1, s.u2, s.theta})
    check(std::isfinite(v), "a value not finite");
  check(!std::isnan(s.d) && s.d != -INFINITY, "a range that is NaN or -inf");
  check(s.x.has_value() == r.has_truth && s.y.has_value() == r.has_truth &&
            s.v.has_value() == r.has_truth,
        "a step whose true state does not match has_truth");
  check(s.theta_true.has_value() == r.has_true_heading, "a true heading unlike has_true_heading");
  check(s.flag.has_value() == r.has_flags, "a flag unlike has_flags");
  if (s.flag) check(*s.flag == 0 || *s.flag == 1, "a flag other than 0 or 1");
  for (const auto& v : {s.x, s.y, s.v, s.theta_true}) {
    if (v) check(std::isfinite(*v), "a true value not finite");
  }
}

void check_readings(const psse::recorded_readings& r, std::string_view text) {
  // Counted as newlines plus one, so "a\nb\n" gives 3: an upper bound for line numbers, not the
  // number of text lines.
  long long lines = 1;
  for (char c : text) lines += c == '\n';
  check(!r.runs.empty(), "readings without a run");
  std::set<int> runs;
  int last_line = 1;
  for (const psse::recorded_run& run : r.runs) {
    check(run.run >= 1 && runs.insert(run.run).second, "a run number below 1 or given twice");
    check(!run.steps.empty(), "a run without a step");
    for (std::size_t i = 0; i < run.steps.size(); ++i) {
      const psse::recorded_step& s = run.steps[i];
      check(s.line > last_line && s.line <= lines,
            "a step's line out of order or outside the file");
      last_line = s.line;
      check_step(r, s);
      if (i > 0) {
        // The 0.01 is the dt handed to parse_readings below; the two must change together.
        check(std::abs(s.t - run.steps[i - 1].t - 0.01) <= psse::time_step_tolerance,
              "a time that does not follow the previous one by dt");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = psse::fuzz::as_text(data, size);
  try {
    // A failed check aborts instead of throwing, so the catch below cannot swallow it.
    check_readings(psse::parse_readings(text, "readings.csv", 0.01), text);
  } catch (const psse::config_error& e) {
    psse::fuzz::check_refusal(e, "readings.csv", text);
    check(e.line() >= 1, "a fault in the text not on a line");
  }
  return 0;
}
