// The campaign's summary: one row per folder × settings, from the rows of
// runs.csv alone, so that a merge of shards gives the same bytes.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/campaign/run_row.h"
#include "app/campaign/statistics.h"
#include "observer/loss_prediction.h"

namespace psse {

struct summary_row {
  run_row settings;  // the group's folder and settings (its first run's)
  int runs = 0;
  int reached_every_waypoint = 0;
  proportion_interval reached_interval;
  int went_empty = 0;
  double containment = 0;  // pooled over the estimating steps
  double containment_min = 0, containment_p5 = 0, containment_median = 0;  // per run
  int last_step = 0;         // the longest run's steps
  double kept_measured = 1;  // Kaplan–Meier: not lost by the last step
  double bk_at_last = 0;     // what the observer reported there
  double p_outlier = 0;      // of the vehicle's draw
  double kept_predicted = 1;
  double kept_predicted_error = 0;  // standard error; 0 when exact
  int without_overflow = 0;         // runs in which no window held more than q wrong readings
  proportion_interval without_overflow_interval;
  int open_basin_runs = 0;  // runs in which some beam met no wall
  // The same three figures at every step 0 … last_step, for survival.csv.
  std::vector<survival_point> kept_curve;
  std::vector<double> bk_curve;
  survival_curve predicted_curve;
};

// Monte Carlo samples of the prediction where it is not exact.
inline constexpr int prediction_samples = 20000;

// Groups the rows (in grid order) by their group, seeds_per_group runs each.
std::vector<summary_row> summarize(const std::vector<run_row>& rows, std::size_t seeds_per_group);

extern const char* const summary_columns;
std::string format_summary_row(const summary_row& s);
// summary.csv: the header and a line per group.
std::string summary_csv(const std::vector<summary_row>& rows);

// survival.csv: per group, a line per step 0 … last_step with the
// Kaplan–Meier estimate and its band, bk, and the prediction.
extern const char* const survival_columns;
std::string survival_csv(const std::vector<summary_row>& rows);
// The table on the terminal.
void print_summary_table(std::ostream& out, const std::vector<summary_row>& rows);

}  // namespace psse
