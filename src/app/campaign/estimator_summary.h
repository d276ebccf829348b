// The comparison figures of one group of runs and one estimator, from the
// rows' estimator_scores alone (so that a merge gives the same bytes).
#pragma once

#include <string>
#include <vector>

#include "app/campaign/csv_fields.h"
#include "app/campaign/run_row.h"
#include "app/campaign/statistics.h"

namespace psse {

// A phase's figure over the group: `mean` pooled over its steps, `median`
// and `p90` over the runs' means.
struct spread {
  std::optional<double> mean, median, p90;
};

struct phase_summary {
  spread width[4];  // x, y, heading, speed
  spread error_xy, error_theta, error_v;
};

struct estimator_summary {
  long long tracking_steps = 0;
  // Shares of the tracking steps whose box held the component, and all four.
  std::optional<double> contains[4], contains_all;
  double longest_miss_median = 0;
  int longest_miss_max = 0;
  int ended_empty = 0, ended_lost = 0, ended_holding = 0;
  proportion_interval lost_interval;  // of ended_lost over the runs
  long long reinitialisations = 0;
  phase_summary startup, tracking;
  std::optional<double> seconds_per_step;  // in the estimator's own steps
};

estimator_summary summarize_estimator(const std::vector<run_row>& rows, std::size_t from,
                                      std::size_t to);

// The columns after the others in summary.csv with estimators compared.
extern const char* const estimator_summary_columns;
void add_estimator_summary(csv_line& line, const estimator_summary& s, int runs);

}  // namespace psse
