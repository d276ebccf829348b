#include "app/campaign/run_row.h"

#include <charconv>
#include <cmath>

#include "app/campaign/csv_fields.h"
#include "app/trace_csv.h"

namespace psse {

const char* const run_row_columns =
    "run,folder,seed,m,q,budget_startup,budget_tracking,p2,p3,p4,p_inlier,steps,startup_steps,"
    "waypoints_reached,waypoints,ended,first_empty_k,first_miss_k,first_overflow_k,"
    "estimating_steps,steps_holding_truth,wrong_readings,wrong_fraction,mean_width_x,max_width_x,"
    "mean_width_y,max_width_y,mean_width_theta,max_width_theta,mean_width_v,max_width_v,bk,"
    "alpha_bk,boxes";

namespace {

const char* ended_name(run_end reason) {
  switch (reason) {
    case run_end::controller_finished:
      return "finished";
    case run_end::estimate_empty:
      return "empty";
    case run_end::step_limit:
      return "step limit";
    case run_end::cancelled:
      break;
  }
  return "stopped";
}

}  // namespace

std::string format_run_row(const run_row& r) {
  csv_line line;
  line.add(r.run).add_text(r.folder).add(r.seed).add(r.m).add(r.q).add(r.budget_startup);
  line.add(r.budget_tracking).add(r.p2).add(r.p3).add(r.p4).add(r.p_inlier).add(r.steps);
  line.add(r.startup_steps).add(r.waypoints_reached).add(r.waypoints).add_text(r.ended);
  line.add(r.first_empty_k).add(r.first_miss_k).add(r.first_overflow_k);
  line.add(r.estimating_steps).add(r.steps_holding_truth).add(r.wrong_readings);
  line.add(r.wrong_fraction);
  for (int i = 0; i < 4; ++i) line.add(r.mean_width[i]).add(r.max_width[i]);
  line.add(r.bk).add(r.alpha_bk).add(r.boxes);
  return line.text();
}

std::optional<run_row> parse_run_row(const std::string& text) {
  csv_reader in(text);
  run_row r;
  in.get(r.run).get_text(r.folder).get(r.seed).get(r.m).get(r.q).get(r.budget_startup);
  in.get(r.budget_tracking).get(r.p2).get(r.p3).get(r.p4).get(r.p_inlier).get(r.steps);
  in.get(r.startup_steps).get(r.waypoints_reached).get(r.waypoints).get_text(r.ended);
  in.get(r.first_empty_k).get(r.first_miss_k).get(r.first_overflow_k);
  in.get(r.estimating_steps).get(r.steps_holding_truth).get(r.wrong_readings);
  in.get(r.wrong_fraction);
  for (int i = 0; i < 4; ++i) in.get(r.mean_width[i]).get(r.max_width[i]);
  in.get(r.bk).get(r.alpha_bk).get(r.boxes);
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
  ++estimating_steps_;
  boxes_ += r.outcome.boxes_taken;
  const bool holds =
      r.outcome.status == estimate_status::ok && holds_true_state(r.outcome.paving, r);
  if (holds) {
    ++steps_holding_truth_;
  } else if (!first_miss_k_) {
    first_miss_k_ = r.k;  // an empty estimate misses it too
  }
  if (r.outcome.status == estimate_status::empty && !first_empty_k_) first_empty_k_ = r.k;
  if (r.outcome.status != estimate_status::ok || !r.tracking) return;
  ++tracked_;
  for (int i = 0; i < 4; ++i) {
    const double w = width(r.outcome.paving[i + 1]);
    width_sum_[i] += w;
    if (tracked_ == 1 || w > width_max_[i]) width_max_[i] = w;
  }
}

run_row run_row_builder::finish(run_row row, const run_result& result,
                                int waypoints_reached) const {
  row.steps = steps_;
  row.startup_steps = startup_steps_;
  row.waypoints_reached = waypoints_reached;
  row.ended = ended_name(result.reason);
  row.first_empty_k = first_empty_k_;
  row.first_miss_k = first_miss_k_;
  row.first_overflow_k = first_overflow_k_;
  row.estimating_steps = estimating_steps_;
  row.steps_holding_truth = steps_holding_truth_;
  row.wrong_readings = wrong_readings_;
  row.wrong_fraction = steps_ > 0 ? static_cast<double>(wrong_readings_) / steps_ : 0.0;
  for (int i = 0; i < 4; ++i) {
    if (tracked_ == 0) continue;
    row.mean_width[i] = width_sum_[i] / tracked_;
    row.max_width[i] = width_max_[i];
  }
  row.bk = bk_;
  row.alpha_bk = alpha_bk_;
  row.boxes = boxes_;
  return row;
}

}  // namespace psse
