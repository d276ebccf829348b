// Recorded readings, for running the estimator on data it did not simulate:
// a CSV file whose header names the columns, one row per step. Required:
// t, d, alpha, u1, u2 and theta (the heading as the compass gives it).
// Optional: run (a new value starts a new recorded run), the true state
// x, y and v (all three or none), theta_true and flag (1 genuine, 0 an
// outlier). Any other column is ignored, so a trace of `psse run` reads
// back as it is; its theta is the true heading, so read back it stands for
// a compass without error. Numbers must be finite but d, which is inf for
// a beam that met nothing.
//
// Every fault in the text is a config_error naming the file, the line (the
// header is line 1) and, for a field, its column by number and name; a
// file that cannot be opened or read is a failure of kind system.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace psse {

struct recorded_step {
  double t = 0, d = 0, alpha = 0, u1 = 0, u2 = 0;
  double theta = 0;                  // as the compass gives it
  std::optional<double> x, y, v;     // the true position and speed
  std::optional<double> theta_true;  // the true heading
  std::optional<int> flag;           // 1 genuine, 0 an outlier
  int line = 0;                      // in the file, for messages about this step
};

struct recorded_run {
  int run = 1;
  std::vector<recorded_step> steps;  // never empty
};

struct recorded_readings {
  std::filesystem::path file;
  bool has_truth = false;          // every step has x, y and v
  bool has_true_heading = false;   // every step has theta_true
  bool has_flags = false;          // every step has flag
  std::vector<recorded_run> runs;  // in the file's order, never empty
};

// Within a run each time follows the previous one by dt, within this.
inline constexpr double time_step_tolerance = 1e-9;

// The readings of a file; `dt` is the step of the experiment they come from.
recorded_readings read_readings(const std::filesystem::path& file, double dt);

// The same from text already in memory; `file_name` names it in messages.
recorded_readings parse_readings(std::string_view text, const std::string& file_name, double dt);

// The files a campaign is given: a file stands for itself, a folder for the
// *.csv files directly in it (not those whose name starts with "."), in
// name order. A folder holding none, or nothing given, is bad input; a
// path that cannot be looked at is a system failure.
std::vector<std::filesystem::path> readings_files(const std::vector<std::filesystem::path>& given);

}  // namespace psse
