/*
 * Gathers a run's figures into one row and turns rows into CSV text and back. run_row_builder::add
 * takes the steps in order and keeps counts, sums and first occurrences; finish then joins them
 * with the run's result and tally in a row the caller has begun. format_run_row and parse_run_row
 * both go through row_columns, whose layout decides which optional columns appear. The header
 * texts are kept apart from that list, so a column added, moved or removed must be changed in
 * both.
 */
#include "app/campaign/run_row.h"

#include <charconv>
#include <cmath>

#include "app/campaign/csv_fields.h"
#include "app/run/trace_csv.h"

namespace psse {

const char* const run_row_columns =
    "run,folder,seed,m,q,budget_startup,budget_tracking,p2,p3,p4,p_inlier,steps,startup_steps,"
    "waypoints_reached,waypoints,ended,first_empty_k,first_miss_k,first_overflow_k,"
    "estimating_steps,steps_holding_truth,wrong_readings,wrong_fraction,mean_width_x,max_width_x,"
    "mean_width_y,max_width_y,mean_width_theta,max_width_theta,mean_width_v,max_width_v,bk,"
    "alpha_bk,boxes,open_basin";

namespace {

// Has to stay an exact prefix of run_row_columns, trailing comma included: run_row_header uses
// only its length, to find where the axes are inserted.
constexpr const char* plain_head =
    "run,folder,seed,m,q,budget_startup,budget_tracking,p2,p3,p4,p_inlier,";
constexpr const char* recovery_axes = "recovery,range_tolerance,map_error,";
constexpr const char* recovery_figures =
    ",recoveries,steps_held,relocalisations,steps_after_recovery,contains_after_recovery,"
    "reached_truly";
constexpr const char* estimator_axes =
    "estimator,particles,noise_xy,noise_theta,noise_v,range_floor,";
// Follows score_columns: the four holding counts by coordinate come before the joint one, and each
// phase repeats the order of phase_columns.
constexpr const char* estimator_figures =
    ",tracking_steps,holding_x,holding_y,holding_theta,holding_v,holding,longest_miss,lost_k,"
    "end_state,reinitialisations,startup_estimated,startup_width_x,startup_width_y,"
    "startup_width_theta,startup_width_v,startup_error_xy,startup_error_theta,startup_error_v,"
    "tracking_estimated,tracking_width_x,tracking_width_y,tracking_width_theta,tracking_width_v,"
    "tracking_error_xy,tracking_error_theta,tracking_error_v,estimator_seconds";

// Phase is deduced as const when a row is written and as mutable when it is read, so the same
// auto& loop serves both directions.
template <typename Fields, typename Phase>
void phase_columns(Fields& io, Phase& p) {
  io.column(p.steps);
  for (auto& w : p.width) io.column(w);
  io.column(p.error_xy).column(p.error_theta).column(p.error_v);
}

template <typename Fields, typename Scores>
void score_columns(Fields& io, Scores& s) {
  io.column(s.tracking_steps);
  for (auto& h : s.holding) io.column(h);
  io.column(s.holding_all).column(s.longest_miss).column(s.lost_k).text_column(s.end_state);
  io.column(s.reinitialisations);
  phase_columns(io, s.startup);
  phase_columns(io, s.tracking);
  io.column(s.seconds);
}

// contains_after_recovery is holding / steps after a recovery, blank when
// there was none; it is written as that share and read back into the count.
void contains_column(csv_line& line, const run_row& r) {
  std::optional<double> share;
  if (r.steps_after_recovery > 0) {
    share = static_cast<double>(r.holding_after_recovery) / r.steps_after_recovery;
  }
  line.add(share);
}

// A share that is no count over steps_after_recovery leaves the count at
// -1, which parse_run_row refuses.
void contains_column(csv_reader& in, run_row& r) {
  std::optional<double> share;
  in.get(share);
  // Set first, so that every early return below leaves the row marked as refused.
  r.holding_after_recovery = -1;
  // A blank share is right only when no step followed a recovery; beside a positive count it is an
  // error.
  if (!share) {
    if (r.steps_after_recovery == 0) r.holding_after_recovery = 0;
    return;
  }
  const int steps = r.steps_after_recovery;
  // Keeps the division below from a zero count, and the rounding from a NaN or a share outside 0
  // to 1.
  if (steps <= 0 || !(*share >= 0 && *share <= 1)) return;
  // The product may land just beside a whole number, so it is rounded, then checked by repeating
  // the writer's division. With 4 steps, 0.75 gives 3 and is accepted; 0.7 gives 2.8, rounds to 3,
  // and is refused because 3 / 4 is not 0.7.
  const int holding = static_cast<int>(std::lround(*share * steps));
  if (static_cast<double>(holding) / steps == *share) r.holding_after_recovery = holding;
}

// The columns in their order, written from a row into a csv_line or read
// from a csv_reader into a row: one list, so the two cannot disagree.
template <typename Fields, typename Row>
void row_columns(Fields& io, Row& r, row_layout layout) {
  const bool estimators = layout == row_layout::with_estimators;
  // The estimator layout contains the recovery layout, so its rows carry both sets of columns.
  const bool recovery = layout == row_layout::with_recovery || estimators;
  io.column(r.run).text_column(r.folder).column(r.seed).column(r.m).column(r.q);
  io.column(r.budget_startup).column(r.budget_tracking).column(r.p2).column(r.p3).column(r.p4);
  io.column(r.p_inlier);
  if (recovery) io.text_column(r.recovery).column(r.range_tolerance).column(r.map_error);
  if (estimators) {
    io.text_column(r.estimator).column(r.particles).column(r.noise_xy).column(r.noise_theta);
    io.column(r.noise_v).column(r.range_floor);
  }
  io.column(r.steps).column(r.startup_steps).column(r.waypoints_reached);
  io.column(r.waypoints).text_column(r.ended).column(r.first_empty_k).column(r.first_miss_k);
  io.column(r.first_overflow_k).column(r.estimating_steps).column(r.steps_holding_truth);
  io.column(r.wrong_readings).column(r.wrong_fraction);
  for (int i = 0; i < 4; ++i) io.column(r.mean_width[i]).column(r.max_width[i]);
  io.column(r.bk).column(r.alpha_bk).column(r.boxes).column(r.open_basin);
  // A plain row ends here with holding_after_recovery at its default, which must not be negative
  // or parse_run_row would refuse it.
  if (!recovery) return;
  io.column(r.recoveries).column(r.steps_held).column(r.relocalisations);
  // Has to come before contains_column, which needs this count to turn the share back into a
  // number of steps.
  io.column(r.steps_after_recovery);
  contains_column(io, r);
  io.column(r.reached_truly);
  if (estimators) score_columns(io, r.scores);
}

}  // namespace

// Cuts the plain header just after "p_inlier," and puts the axes in the gap, giving
// "p_inlier,recovery,…,map_error,steps". The axis texts therefore end with a comma, while the
// figures, added at the end, begin with one.
std::string run_row_header(row_layout layout) {
  if (layout == row_layout::plain) return run_row_columns;
  const std::string plain = run_row_columns;
  const std::size_t head = std::string(plain_head).size();
  if (layout == row_layout::with_recovery) {
    return plain.substr(0, head) + recovery_axes + plain.substr(head) + recovery_figures;
  }
  return plain.substr(0, head) + recovery_axes + estimator_axes + plain.substr(head) +
         recovery_figures + estimator_figures;
}

std::string format_run_row(const run_row& r, row_layout layout) {
  csv_line line;
  row_columns(line, r, layout);
  return line.text();
}

// Tells only whether the text can be read as a row of this layout; whether the values make sense
// is for invalid_fields. The caller must know the layout, as it is not worked out from the text.
std::optional<run_row> parse_run_row(const std::string& text, row_layout layout) {
  csv_reader in(text);
  run_row r;
  row_columns(in, r, layout);
  if (!in.complete() || r.holding_after_recovery < 0) return std::nullopt;
  return r;
}

// Expects each step once, in rising k: the plain assignments keep the last step's value and the
// first_ fields the earliest k.
void run_row_builder::add(const step_record& r) {
  const observer& obs = *r.obs;
  steps_ = r.k;
  if (!r.tracking) startup_steps_ = r.k;
  if (r.reading.flag == 0) ++wrong_readings_;
  // Once the window is full it holds exactly the last m readings.
  if (!first_overflow_k_ && obs.m > 0 && r.k >= obs.m && outliers_in_window(obs) > obs.q) {
    // Exactly q outliers are still within bounds. With m = 20 and q = 3, a fourth outlier in the
    // window at step 25 records 25, and later steps leave it alone.
    first_overflow_k_ = r.k;
  }
  // Taken before the early returns below, so the row ends with the last step's values whatever
  // became of its estimate.
  bk_ = obs.bk;
  alpha_bk_ = obs.alpha_bk;
  // While the window fills there is no estimate yet, so such a step is neither a miss nor empty.
  if (r.outcome.status == estimate_status::filling) return;
  // The status is tested first, so the paving is looked at only when the estimate is ok.
  const bool holds =
      r.outcome.status == estimate_status::ok && holds_true_state(r.outcome.paving, r);
  if (!holds && !first_miss_k_) first_miss_k_ = r.k;  // an empty estimate misses it too
  if (r.outcome.status == estimate_status::empty && !first_empty_k_) first_empty_k_ = r.k;
  // Start-up estimates count for misses and empties above but not for widths, which describe
  // tracking alone.
  if (r.outcome.status != estimate_status::ok || !r.tracking) return;
  ++tracked_;
  for (int i = 0; i < 4; ++i) {
    // The coordinates x, y, theta and v are at 1 to 4 of the paving, hence the shift by one.
    const double w = width(r.outcome.paving[i + 1]);
    width_sum_[i] += w;
    // The first tracked step sets the maximum whatever it was before; later ones only raise it.
    if (tracked_ == 1 || w > width_max_[i]) width_max_[i] = w;
  }
}

// The row comes by value with the run's number, folder, seed, settings and axes filled in; those
// and the estimator's scores are passed through untouched. Call it after the last add.
run_row run_row_builder::finish(run_row row, const run_result& result, int waypoints_reached,
                                const run_tally& tally) const {
  row.steps = steps_;
  row.startup_steps = startup_steps_;
  row.waypoints_reached = waypoints_reached;
  row.ended = short_name(result.reason);
  row.first_empty_k = first_empty_k_;
  row.first_miss_k = first_miss_k_;
  row.first_overflow_k = first_overflow_k_;
  row.estimating_steps = tally.estimating_steps;
  row.steps_holding_truth = tally.steps_holding_truth;
  row.wrong_readings = wrong_readings_;
  // invalid_fields repeats this division and compares exactly, so the two must stay the same
  // expression.
  row.wrong_fraction = steps_ > 0 ? static_cast<double>(wrong_readings_) / steps_ : 0.0;
  for (int i = 0; i < 4; ++i) {
    // Without a tracked estimate the widths stay as they came in the row, and the mean never
    // divides by zero.
    if (tracked_ == 0) continue;
    row.mean_width[i] = width_sum_[i] / tracked_;
    row.max_width[i] = width_max_[i];
  }
  row.bk = bk_;
  row.alpha_bk = alpha_bk_;
  row.boxes = tally.boxes;
  row.open_basin = result.unbounded_range ? 1 : 0;
  row.recoveries = tally.recoveries;
  row.steps_held = tally.steps_held;
  row.relocalisations = tally.relocalisations;
  row.steps_after_recovery = tally.steps_after_recovery;
  row.holding_after_recovery = tally.holding_after_recovery;
  row.reached_truly = tally.reached_truly;
  return row;
}

}  // namespace psse
