// One run of a campaign as a row of runs.csv: its grid point, how it ended,
// and what its estimate did, gathered step by step.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/campaign/estimator_scores.h"
#include "app/run/run_simulation.h"
#include "app/run/run_tally.h"

namespace psse {

struct run_row {
  std::size_t run = 0;  // 1-based place in the grid
  std::string folder;
  std::uint32_t seed = 1;
  int m = 0, q = 0, budget_startup = 0, budget_tracking = 0;
  double p2 = 0, p3 = 0, p4 = 0, p_inlier = run_p_inlier;
  std::string recovery = "none";  // as the options spell the rule
  double range_tolerance = 0, map_error = 0;
  int steps = 0, startup_steps = 0;
  int waypoints_reached = 0, waypoints = 0;
  std::string ended;  // "finished", "empty" or "step limit"
  std::optional<int> first_empty_k, first_miss_k, first_overflow_k;
  int estimating_steps = 0, steps_holding_truth = 0;
  int wrong_readings = 0;
  double wrong_fraction = 0;
  // Over the tracking steps with an estimate: x, y, heading, speed; none
  // when there was no such step.
  std::optional<double> mean_width[4], max_width[4];
  double bk = 0, alpha_bk = 0;
  long long boxes = 0;
  int open_basin = 0;  // 1 when some beam met no wall: the basin is not closed
  // What the recovery rule did (run_tally's fields).
  int recoveries = 0, steps_held = 0, relocalisations = 0;
  int steps_after_recovery = 0, holding_after_recovery = 0;
  int reached_truly = 0;
  // With estimators compared: which one the row scores (the columns above
  // are the set estimator's, which steered), its settings, and its scores.
  std::string estimator = "set";  // "set" or "particles"
  long long particles = 0;
  double noise_xy = 0, noise_theta = 0, noise_v = 0, range_floor = 0;
  estimator_scores scores;

  bool reached_every_waypoint() const { return waypoints > 0 && waypoints_reached == waypoints; }
};

// The columns a campaign's rows have: `with_recovery` adds the recovery
// rule, range tolerance and map error after p_inlier and what the recovery
// did at the end; `with_estimators` adds to those the estimator and its
// settings after map_error and its scores at the end. A campaign without
// those axes keeps the plain columns.
enum class row_layout { plain, with_recovery, with_estimators };

// The header line of runs.csv, without its line end.
extern const char* const run_row_columns;
std::string run_row_header(row_layout layout);

// One line, without its line end; every double written so that it reads
// back as the same double.
std::string format_run_row(const run_row& row, row_layout layout = row_layout::plain);
// The inverse of format_run_row; nothing when the text is not such a row.
std::optional<run_row> parse_run_row(const std::string& line,
                                     row_layout layout = row_layout::plain);

// Gathers a row from the steps of one run, in order.
class run_row_builder {
 public:
  // The row's settings come from the observer as the run read it.
  void add(const step_record& record);
  // Completes the row once the run has ended; the tally of the same steps
  // gives the counts that `psse run` prints.
  run_row finish(run_row settings, const run_result& result, int waypoints_reached,
                 const run_tally& tally) const;

 private:
  int steps_ = 0, startup_steps_ = 0;
  std::optional<int> first_empty_k_, first_miss_k_, first_overflow_k_;
  int wrong_readings_ = 0;
  int tracked_ = 0;
  double width_sum_[4] = {0, 0, 0, 0}, width_max_[4] = {0, 0, 0, 0};
  double bk_ = 0, alpha_bk_ = 0;
};

}  // namespace psse
