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

// The columns in their order, written from a row into a csv_line or read
// from a csv_reader into a row: one list, so the two cannot disagree.
template <typename Fields, typename Row>
void row_columns(Fields& io, Row& r) {
  io.column(r.run).text_column(r.folder).column(r.seed).column(r.m).column(r.q);
  io.column(r.budget_startup).column(r.budget_tracking).column(r.p2).column(r.p3).column(r.p4);
  io.column(r.p_inlier).column(r.steps).column(r.startup_steps).column(r.waypoints_reached);
  io.column(r.waypoints).text_column(r.ended).column(r.first_empty_k).column(r.first_miss_k);
  io.column(r.first_overflow_k).column(r.estimating_steps).column(r.steps_holding_truth);
  io.column(r.wrong_readings).column(r.wrong_fraction);
  for (int i = 0; i < 4; ++i) io.column(r.mean_width[i]).column(r.max_width[i]);
  io.column(r.bk).column(r.alpha_bk).column(r.boxes).column(r.open_basin);
}

}  // namespace

std::string format_run_row(const run_row& r) {
  csv_line line;
  row_columns(line, r);
  return line.text();
}

std::optional<run_row> parse_run_row(const std::string& text) {
  csv_reader in(text);
  run_row r;
  row_columns(in, r);
  if (!in.complete()) return std::nullopt;
  return r;
}

void run_row_builder::add(const step_record& r) {
  const observer& obs = *r.obs;
  steps_ = r.k;
  if (!r.tracking) startup_steps_ = r.k;
  if (r.reading.flag == 0) ++wrong_readings_;
  // Once the window is full it holds exactly the last m readings.
  if (!first_overflow_k_ && obs.m > 0 && r.k >= obs.m && outliers_in_window(obs) > obs.q) {
    first_overflow_k_ = r.k;
  }
  bk_ = obs.bk;
  alpha_bk_ = obs.alpha_bk;
  if (r.outcome.status == estimate_status::filling) return;
  const bool holds =
      r.outcome.status == estimate_status::ok && holds_true_state(r.outcome.paving, r);
  if (!holds && !first_miss_k_) first_miss_k_ = r.k;  // an empty estimate misses it too
  if (r.outcome.status == estimate_status::empty && !first_empty_k_) first_empty_k_ = r.k;
  if (r.outcome.status != estimate_status::ok || !r.tracking) return;
  ++tracked_;
  for (int i = 0; i < 4; ++i) {
    const double w = width(r.outcome.paving[i + 1]);
    width_sum_[i] += w;
    if (tracked_ == 1 || w > width_max_[i]) width_max_[i] = w;
  }
}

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
  row.wrong_fraction = steps_ > 0 ? static_cast<double>(wrong_readings_) / steps_ : 0.0;
  for (int i = 0; i < 4; ++i) {
    if (tracked_ == 0) continue;
    row.mean_width[i] = width_sum_[i] / tracked_;
    row.max_width[i] = width_max_[i];
  }
  row.bk = bk_;
  row.alpha_bk = alpha_bk_;
  row.boxes = tally.boxes;
  row.open_basin = result.unbounded_range ? 1 : 0;
  return row;
}

}  // namespace psse
