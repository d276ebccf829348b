// The campaign's summary: one row per folder × settings, from the rows of
// runs.csv alone, so that a merge of shards gives the same bytes.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/campaign/estimator_summary.h"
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
  // What the recovery did, written only for a campaign with its axes.
  int runs_lost = 0;  // ended with the estimate empty
  proportion_interval runs_lost_interval;
  long long recoveries = 0, steps_held = 0, relocalisations = 0;
  int steps_after_recovery = 0, holding_after_recovery = 0;  // pooled over the runs
  proportion_interval contains_after_recovery_interval;
  int truly_reached_every_waypoint = 0;  // runs whose true position reached each waypoint
  proportion_interval truly_reached_interval;
  // How the group's estimator did, written only for a campaign that
  // compares estimators.
  estimator_summary estimator;
  // The same three figures at every step 0 … last_step, for survival.csv.
  std::vector<survival_point> kept_curve;
  std::vector<double> bk_curve;
  survival_curve predicted_curve;
};

// Monte Carlo samples of the prediction where it is not exact.
inline constexpr int prediction_samples = 20000;

// Groups the rows (in grid order) by their group, seeds_per_group runs each.
std::vector<summary_row> summarize(const std::vector<run_row>& rows, std::size_t seeds_per_group);

// With row_layout::with_recovery each file names the group's recovery
// rule, range tolerance and map error after p_inlier, and summary.csv ends
// with what the recovery did.
extern const char* const summary_columns;
std::string summary_header(row_layout layout);
std::string format_summary_row(const summary_row& s, row_layout layout = row_layout::plain);
// summary.csv: the header and a line per group.
std::string summary_csv(const std::vector<summary_row>& rows,
                        row_layout layout = row_layout::plain);

// survival.csv: per group, a line per step 0 … last_step with the
// Kaplan–Meier estimate and its band, bk, and the prediction.
extern const char* const survival_columns;
std::string survival_header(row_layout layout);
std::string survival_csv(const std::vector<summary_row>& rows,
                         row_layout layout = row_layout::plain);
// The table on the terminal.
void print_summary_table(std::ostream& out, const std::vector<summary_row>& rows,
                         row_layout layout = row_layout::plain);

}  // namespace psse
