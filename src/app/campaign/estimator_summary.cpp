/*
 * Reduces the rows from `from` up to but not including `to` to one estimator_summary, then writes
 * it as CSV columns. summarize_estimator adds up the counts of each run and hands the two phases
 * to phase_of, which calls spread_of for each figure. add_estimator_summary writes the result in
 * the order of estimator_summary_columns, so the two have to change together. Shares and means
 * with nothing to average stay absent and become blank fields.
 */
#include "app/campaign/estimator_summary.h"

#include <algorithm>

namespace psse {

// Each group of _mean, _median and _p90 is one add_spread call, seven to a phase: four widths,
// then three errors.
const char* const estimator_summary_columns =
    "contains_x,contains_y,contains_theta,contains_v,contains,longest_miss_median,"
    "longest_miss_max,ended_empty,ended_lost,ended_holding,lost_silently,lost_silently_lo,"
    "lost_silently_hi,reinitialisations,"
    "startup_width_x_mean,startup_width_x_median,startup_width_x_p90,"
    "startup_width_y_mean,startup_width_y_median,startup_width_y_p90,"
    "startup_width_theta_mean,startup_width_theta_median,startup_width_theta_p90,"
    "startup_width_v_mean,startup_width_v_median,startup_width_v_p90,"
    "startup_error_xy_mean,startup_error_xy_median,startup_error_xy_p90,"
    "startup_error_theta_mean,startup_error_theta_median,startup_error_theta_p90,"
    "startup_error_v_mean,startup_error_v_median,startup_error_v_p90,"
    "tracking_width_x_mean,tracking_width_x_median,tracking_width_x_p90,"
    "tracking_width_y_mean,tracking_width_y_median,tracking_width_y_p90,"
    "tracking_width_theta_mean,tracking_width_theta_median,tracking_width_theta_p90,"
    "tracking_width_v_mean,tracking_width_v_median,tracking_width_v_p90,"
    "tracking_error_xy_mean,tracking_error_xy_median,tracking_error_xy_p90,"
    "tracking_error_theta_mean,tracking_error_theta_median,tracking_error_theta_p90,"
    "tracking_error_v_mean,tracking_error_v_median,tracking_error_v_p90,"
    "seconds_per_step";

namespace {

// One figure of a phase over the runs that estimated in it.
template <typename Figure>
spread spread_of(const std::vector<run_row>& rows, std::size_t from, std::size_t to,
                 Figure figure_of) {
  std::vector<double> means;
  double pooled = 0;
  long long steps = 0;
  for (std::size_t i = from; i < to; ++i) {
    // A run without an estimate in the phase has no mean. It is left out of the pooled mean and of
    // the quantiles, not counted as 0.
    const auto [value, n] = figure_of(rows[i]);
    if (!value) continue;
    means.push_back(*value);
    // A run's mean times its steps gives back its sum, so longer runs weigh more: means of 1 over
    // 10 steps and 4 over 30 give (10 + 120) / 40 = 3.25, not 2.5.
    pooled += *value * n;
    steps += n;
  }
  spread s;
  if (means.empty()) return s;
  s.mean = pooled / static_cast<double>(steps);
  s.median = quantile(means, 0.5);
  s.p90 = quantile(means, 0.9);
  return s;
}

template <typename PhaseOf>
phase_summary phase_of(const std::vector<run_row>& rows, std::size_t from, std::size_t to,
                       PhaseOf phase) {
  // Pairs the mean that `member` picks with the phase's step count, the weight that spread_of
  // needs.
  const auto figure = [&](auto member) {
    return spread_of(rows, from, to, [&](const run_row& r) {
      const phase_scores& p = phase(r);
      return std::pair{member(p), p.steps};
    });
  };
  phase_summary s;
  for (int i = 0; i < 4; ++i)
    s.width[i] = figure([i](const phase_scores& p) { return p.width[i]; });
  s.error_xy = figure([](const phase_scores& p) { return p.error_xy; });
  s.error_theta = figure([](const phase_scores& p) { return p.error_theta; });
  s.error_v = figure([](const phase_scores& p) { return p.error_v; });
  return s;
}

// A whole of zero gives no share, so that no division by zero reaches the file.
std::optional<double> share(long long part, long long whole) {
  if (whole == 0) return std::nullopt;
  return static_cast<double>(part) / static_cast<double>(whole);
}

void add_spread(csv_line& line, const spread& s) { line.add(s.mean).add(s.median).add(s.p90); }

void add_phase(csv_line& line, const phase_summary& p) {
  for (const spread& w : p.width) add_spread(line, w);
  add_spread(line, p.error_xy);
  add_spread(line, p.error_theta);
  add_spread(line, p.error_v);
}

}  // namespace

estimator_summary summarize_estimator(const std::vector<run_row>& rows, std::size_t from,
                                      std::size_t to) {
  estimator_summary s;
  long long holding[4] = {0, 0, 0, 0}, holding_all = 0, steps = 0;
  double seconds = 0;
  std::vector<double> longest;
  for (std::size_t i = from; i < to; ++i) {
    const estimator_scores& r = rows[i].scores;
    s.tracking_steps += r.tracking_steps;
    for (int c = 0; c < 4; ++c) holding[c] += r.holding[c];
    holding_all += r.holding_all;
    longest.push_back(r.longest_miss);
    s.longest_miss_max = std::max(s.longest_miss_max, r.longest_miss);
    s.ended_empty += r.end_state == "empty";
    s.ended_lost += r.end_state == "lost";
    s.ended_holding += r.end_state == "holding";
    s.reinitialisations += r.reinitialisations;
    seconds += r.seconds;
    steps += rows[i].steps;
  }
  for (int c = 0; c < 4; ++c) s.contains[c] = share(holding[c], s.tracking_steps);
  s.contains_all = share(holding_all, s.tracking_steps);
  s.longest_miss_median = quantile(longest, 0.5);
  // A run that ended "empty" counts among the runs here but not among the losses, even if it also
  // had a silent loss later.
  s.lost_interval = wilson_interval(s.ended_lost, static_cast<int>(to - from));
  s.startup = phase_of(rows, from, to,
                       [](const run_row& r) -> const phase_scores& { return r.scores.startup; });
  s.tracking = phase_of(rows, from, to,
                        [](const run_row& r) -> const phase_scores& { return r.scores.tracking; });
  // Divides by the rows' own step counts, not by tracking_steps.
  if (steps > 0) s.seconds_per_step = seconds / static_cast<double>(steps);
  return s;
}

// `runs` divides ended_lost, so it must be above zero. It has to be the same to - from that the
// summary was made with, or the share and its interval would speak of different groups.
void add_estimator_summary(csv_line& line, const estimator_summary& s, int runs) {
  for (const std::optional<double>& c : s.contains) line.add(c);
  line.add(s.contains_all).add(s.longest_miss_median).add(s.longest_miss_max);
  line.add(s.ended_empty).add(s.ended_lost).add(s.ended_holding);
  line.add(static_cast<double>(s.ended_lost) / runs);
  line.add(s.lost_interval.lower).add(s.lost_interval.upper);
  line.add(s.reinitialisations);
  add_phase(line, s.startup);
  add_phase(line, s.tracking);
  line.add(s.seconds_per_step);
}

}  // namespace psse
