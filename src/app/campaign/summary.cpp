/*
 * Reduces the rows of runs.csv to one summary_row per group and writes the result three ways:
 * summary.csv, survival.csv and the terminal table. summarize cuts the rows into groups, and
 * summarize_group fills in the counts, the intervals and three curves indexed by step; the writers
 * then only divide and format. The column order is held twice, in the header strings and in the
 * order of the add calls, so the two have to change together. The row_layout given to a header
 * must also be the one given to its lines.
 */
#include "app/campaign/summary.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>

#include "app/campaign/csv_fields.h"
#include "config/number_text.h"
#include "observer/confidence.h"
#include "observer/loss_prediction.h"
#include "vehicle/auv.h"

namespace psse {

// The names follow the order in which add_group and format_summary_row add their values, up to the
// early return for the plain layout.
const char* const summary_columns =
    "folder,m,q,budget_startup,budget_tracking,p2,p3,p4,p_inlier,runs,reached_every_waypoint,"
    "reached_lo,reached_hi,went_empty,containment,containment_min,containment_p5,"
    "containment_median,last_step,kept_measured,bk_at_last,p_outlier,kept_predicted,"
    "kept_predicted_error,without_overflow,without_overflow_lo,without_overflow_hi,open_basin_runs";

// The names up to p_inlier come from add_group, the rest from the loop in survival_csv.
const char* const survival_columns =
    "folder,m,q,budget_startup,budget_tracking,p2,p3,p4,p_inlier,k,at_risk,kept_measured,"
    "kept_lower,kept_upper,bk,kept_predicted,kept_predicted_error";

namespace {

// Must stay the exact beginning of both plain headers: with_recovery_axes uses its length as the
// place to insert further columns.
constexpr const char* group_head = "folder,m,q,budget_startup,budget_tracking,p2,p3,p4,p_inlier";
constexpr const char* recovery_axes = ",recovery,range_tolerance,map_error";
// Same order as the adds after the plain return in format_summary_row. Each add_share there fills
// three of these names: the share, its lower and its upper bound.
constexpr const char* recovery_figures =
    ",runs_lost,runs_lost_lo,runs_lost_hi,recoveries,steps_held,relocalisations,"
    "steps_after_recovery,contains_after_recovery,contains_after_recovery_lo,"
    "contains_after_recovery_hi,truly_reached_every_waypoint,truly_reached_lo,truly_reached_hi";

constexpr const char* estimator_axes =
    ",estimator,particles,noise_xy,noise_theta,noise_v,range_floor";

// The plain header with the recovery's axes (and the estimator's) after
// the group's settings.
std::string with_recovery_axes(const std::string& plain, row_layout layout) {
  // The cut falls just before a comma, so what follows it already starts with its separator. The
  // inserted strings start with a comma too and end without one.
  const std::size_t head = std::string(group_head).size();
  const std::string estimator = layout == row_layout::with_estimators ? estimator_axes : "";
  return plain.substr(0, head) + recovery_axes + estimator + plain.substr(head);
}

// The prediction's Monte Carlo seed, from the group's own figures: the
// same summary on every machine and after any merge.
std::uint64_t prediction_seed(int m, int q, double p, int n) {
  // The bits of p are taken as they are, so that two values differing only in the last place still
  // give different input. They go in as two halves because seed_seq keeps 32 bits of each number.
  std::uint64_t p_bits = 0;
  static_assert(sizeof p_bits == sizeof p);
  std::memcpy(&p_bits, &p, sizeof p);
  std::seed_seq seq{static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(q),
                    static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(p_bits),
                    static_cast<std::uint32_t>(p_bits >> 32)};
  std::uint32_t words[2];
  seq.generate(words, words + 2);
  return (static_cast<std::uint64_t>(words[0]) << 32) | words[1];
}

// The observer's bk at every step: set by each start-up step, decayed by
// each tracking step, as the run does it; the value of step 1 at step 0.
std::vector<double> bk_by_step(const run_row& settings, int startup_steps, int last_step) {
  // Only m, q and p_inlier are set before compute_confidence; the other fields of the observer
  // keep their defaults.
  observer o;
  o.m = settings.m;
  o.q = settings.q;
  compute_confidence(o, settings.p_inlier);
  std::vector<double> bk;
  for (int k = 0; k <= last_step; ++k) {
    // With 5 start-up steps and a last step of 7, entries 0 to 5 hold the starting value, entry 6
    // is decayed once and entry 7 twice. The vector has last_step + 1 entries, so step k is entry
    // k.
    if (k > startup_steps) decay_confidence(o);
    bk.push_back(o.bk);
  }
  return bk;
}

// The group's folder and settings, as the first columns of its lines.
void add_group(csv_line& line, const run_row& g, row_layout layout) {
  line.add_text(g.folder).add(g.m).add(g.q).add(g.budget_startup).add(g.budget_tracking);
  line.add(g.p2).add(g.p3).add(g.p4).add(g.p_inlier);
  // The layouts nest: each returns once its own columns are written, and the next one adds to
  // them. The order is that of recovery_axes followed by estimator_axes.
  if (layout == row_layout::plain) return;
  line.add_text(g.recovery).add(g.range_tolerance).add(g.map_error);
  if (layout == row_layout::with_recovery) return;
  line.add_text(g.estimator).add(g.particles).add(g.noise_xy).add(g.noise_theta).add(g.noise_v);
  line.add(g.range_floor);
}

// A share with its interval; three blanks when there is nothing to share.
void add_share(csv_line& line, int part, int whole, const proportion_interval& interval) {
  // Avoids dividing by zero, and still writes three fields so that the later columns stay in
  // place.
  if (whole == 0) {
    line.add_text("").add_text("").add_text("");
    return;
  }
  line.add(static_cast<double>(part) / whole).add(interval.lower).add(interval.upper);
}

// Summarizes rows from up to but not including to. The range must hold at least one row, since the
// first one supplies the settings and the starting point for the longest run.
summary_row summarize_group(const std::vector<run_row>& rows, std::size_t from, std::size_t to) {
  summary_row s;
  s.settings = rows[from];
  s.runs = static_cast<int>(to - from);
  std::vector<double> per_run;
  std::vector<survival_time> losses;
  long long holding = 0, estimating = 0;
  const run_row* longest = &rows[from];
  for (std::size_t i = from; i < to; ++i) {
    const run_row& r = rows[i];
    s.reached_every_waypoint += r.reached_every_waypoint();
    // Counts a run whose estimate was empty at some step, whatever came after. runs_lost below
    // counts only the runs that ended that way, so a run that recovered is in the first count and
    // not in the second.
    s.went_empty += r.first_empty_k.has_value();
    s.without_overflow += !r.first_overflow_k.has_value();
    s.open_basin_runs += r.open_basin;
    s.runs_lost += r.ended == "empty";
    s.recoveries += r.recoveries;
    s.steps_held += r.steps_held;
    s.relocalisations += r.relocalisations;
    s.steps_after_recovery += r.steps_after_recovery;
    s.holding_after_recovery += r.holding_after_recovery;
    // The same test as reached_every_waypoint, but on the waypoints the true position reached. A
    // run with no waypoints counts in neither.
    s.truly_reached_every_waypoint += r.waypoints > 0 && r.reached_truly == r.waypoints;
    holding += r.steps_holding_truth;
    estimating += r.estimating_steps;
    // A run without an estimating step has no share of its own. It is left out of the minimum and
    // the quantiles but still counts in runs.
    if (r.estimating_steps > 0) {
      per_run.push_back(static_cast<double>(r.steps_holding_truth) / r.estimating_steps);
    }
    // A run that was first empty at step 12 and went on to step 40 is an event at 12: the curve
    // measures the first loss, even if a recovery followed. A run that was never empty is censored
    // at its last step.
    losses.push_back(r.first_empty_k ? survival_time{*r.first_empty_k, true}
                                     : survival_time{r.steps, false});
    // Strictly greater, so among runs of equal length the earliest row is kept and the choice
    // depends only on the row order.
    if (r.steps > longest->steps) longest = &r;
  }
  s.reached_interval = wilson_interval(s.reached_every_waypoint, s.runs);
  s.without_overflow_interval = wilson_interval(s.without_overflow, s.runs);
  s.runs_lost_interval = wilson_interval(s.runs_lost, s.runs);
  // The trials here are steps, not runs. With no step after a recovery the interval is [0, 1], and
  // the CSV leaves its three fields blank.
  s.contains_after_recovery_interval =
      wilson_interval(s.holding_after_recovery, s.steps_after_recovery);
  s.truly_reached_interval = wilson_interval(s.truly_reached_every_waypoint, s.runs);
  // Pooled, so long runs weigh more: 90 of 100 steps and 1 of 10 give 91 / 110, about 0.827, while
  // the median of the two runs' shares is 0.5.
  s.containment =
      estimating > 0 ? static_cast<double>(holding) / static_cast<double>(estimating) : 0.0;
  if (!per_run.empty()) {
    s.containment_min = *std::min_element(per_run.begin(), per_run.end());
    s.containment_p5 = quantile(per_run, 0.05);
    s.containment_median = quantile(per_run, 0.5);
  }
  // The longest run sets the length of all three curves, so that each run's end or loss falls
  // within them.
  s.last_step = longest->steps;
  s.kept_curve = kaplan_meier_curve(losses, s.last_step);
  // The curve has a point for each step from 0, so it is never empty and its last point is the one
  // at last_step.
  s.kept_measured = s.kept_curve.back().survival;
  // The decay starts where the longest run left its start-up phase; a run of the group with
  // another number of start-up steps does not affect this curve.
  s.bk_curve = bk_by_step(s.settings, longest->startup_steps, s.last_step);
  // Read from the row as the run recorded it, not from the recomputed curve.
  s.bk_at_last = longest->bk;
  s.p_outlier = outlier_probability(s.settings.p_inlier);
  const int m = s.settings.m, q = s.settings.q;
  // The seed depends on the same four figures as the prediction itself, so groups that agree in
  // them get the same samples and the same result.
  const survival_curve predicted =
      window_survival(m, q, s.p_outlier, s.last_step, prediction_samples,
                      prediction_seed(m, q, s.p_outlier, s.last_step));
  s.kept_predicted = predicted.survival.back();
  s.kept_predicted_error = predicted.standard_error.back();
  s.predicted_curve = predicted;
  s.estimator = summarize_estimator(rows, from, to);
  return s;
}

}  // namespace

// Only neighbouring rows are joined, so the rows must be in grid order, and seeds_per_group must
// not be 0.
std::vector<summary_row> summarize(const std::vector<run_row>& rows, std::size_t seeds_per_group) {
  std::vector<summary_row> out;
  for (std::size_t from = 0; from < rows.size();) {
    // Run numbers start at 1: with 10 seeds per group, runs 1 to 10 fall in group 0 and runs 11 to
    // 20 in group 1. Because the number decides and not the count of rows, a group with a row
    // absent does not shift the next one.
    const std::size_t group = (rows[from].run - 1) / seeds_per_group;
    std::size_t to = from;
    while (to < rows.size() && (rows[to].run - 1) / seeds_per_group == group) ++to;
    out.push_back(summarize_group(rows, from, to));
    from = to;
  }
  return out;
}

// Each richer layout extends the one before it: the settings are inserted after p_inlier, and the
// figures are appended at the end.
std::string summary_header(row_layout layout) {
  if (layout == row_layout::plain) return summary_columns;
  const std::string recovery = with_recovery_axes(summary_columns, layout) + recovery_figures;
  if (layout == row_layout::with_recovery) return recovery;
  return recovery + "," + estimator_summary_columns;
}

std::string survival_header(row_layout layout) {
  if (layout == row_layout::plain) return survival_columns;
  return with_recovery_axes(survival_columns, layout);
}

// Divides by runs without a test, so the row must stand for at least one run, as each row from
// summarize does.
std::string format_summary_row(const summary_row& s, row_layout layout) {
  csv_line line;
  add_group(line, s.settings, layout);
  line.add(s.runs);
  line.add(static_cast<double>(s.reached_every_waypoint) / s.runs);
  line.add(s.reached_interval.lower).add(s.reached_interval.upper);
  line.add(static_cast<double>(s.went_empty) / s.runs).add(s.containment);
  line.add(s.containment_min).add(s.containment_p5).add(s.containment_median);
  line.add(s.last_step).add(s.kept_measured).add(s.bk_at_last).add(s.p_outlier);
  line.add(s.kept_predicted).add(s.kept_predicted_error);
  line.add(static_cast<double>(s.without_overflow) / s.runs);
  line.add(s.without_overflow_interval.lower).add(s.without_overflow_interval.upper);
  line.add(s.open_basin_runs);
  if (layout == row_layout::plain) return line.text();
  add_share(line, s.runs_lost, s.runs, s.runs_lost_interval);
  line.add(s.recoveries).add(s.steps_held).add(s.relocalisations).add(s.steps_after_recovery);
  // The whole is a number of steps and can be 0 even though the group has runs, for instance when
  // no run needed a recovery.
  add_share(line, s.holding_after_recovery, s.steps_after_recovery,
            s.contains_after_recovery_interval);
  add_share(line, s.truly_reached_every_waypoint, s.runs, s.truly_reached_interval);
  if (layout == row_layout::with_estimators) add_estimator_summary(line, s.estimator, s.runs);
  return line.text();
}

std::string summary_csv(const std::vector<summary_row>& rows, row_layout layout) {
  std::string text = summary_header(layout) + "\n";
  for (const summary_row& s : rows) text += format_summary_row(s, layout) + "\n";
  return text;
}

std::string survival_csv(const std::vector<summary_row>& rows, row_layout layout) {
  std::string text = survival_header(layout) + "\n";
  for (const summary_row& s : rows) {
    // One index serves the measured curve, bk and the prediction, so each must have last_step + 1
    // entries. The group's settings are repeated on each line, which lets a line be read on its
    // own.
    for (int k = 0; k <= s.last_step; ++k) {
      const std::size_t at = static_cast<std::size_t>(k);
      const survival_point& kept = s.kept_curve[at];
      csv_line line;
      add_group(line, s.settings, layout);
      line.add(k).add(kept.at_risk).add(kept.survival).add(kept.lower).add(kept.upper);
      line.add(s.bk_curve[at]).add(s.predicted_curve.survival[at]);
      line.add(s.predicted_curve.standard_error[at]);
      text += line.text() + "\n";
    }
  }
  return text;
}

namespace {

std::string with_interval(double v, const proportion_interval& i) {
  return fixed_digits(v, 3) + " [" + fixed_digits(i.lower, 3) + ", " + fixed_digits(i.upper, 3) +
         "]";
}

// What the recovery did, for a campaign with its axes.
void print_recovery(std::ostream& out, const summary_row& s) {
  out << "  run lost (estimate empty) "
      << with_interval(static_cast<double>(s.runs_lost) / s.runs, s.runs_lost_interval)
      << "\n  recoveries               " << s.recoveries << " steps (" << s.steps_held << " held, "
      << s.relocalisations << " relocalisations)"
      << "\n  true state after one     ";
  // Without such a step there is no share to show, so words take the place of the division.
  if (s.steps_after_recovery > 0) {
    out << with_interval(static_cast<double>(s.holding_after_recovery) / s.steps_after_recovery,
                         s.contains_after_recovery_interval)
        << " of " << s.steps_after_recovery << " estimating steps";
  } else {
    out << "no estimating step after a recovery";
  }
  out << "\n  truly reached every one  "
      << with_interval(static_cast<double>(s.truly_reached_every_waypoint) / s.runs,
                       s.truly_reached_interval)
      << "\n";
}

// The estimator's own figures, for a campaign that compares them.
void print_estimator(std::ostream& out, const summary_row& s) {
  const estimator_summary& e = s.estimator;
  // A figure that has no value is shown as a dash, which keeps it apart from a measured 0.
  const auto text = [](const std::optional<double>& v, int digits) {
    return v ? fixed_digits(*v, digits) : std::string("-");
  };
  out << "  its box held the truth   " << text(e.contains_all, 4) << " of tracking steps (x "
      << text(e.contains[0], 4) << ", y " << text(e.contains[1], 4) << ", heading "
      << text(e.contains[2], 4) << ", speed " << text(e.contains[3], 4) << ")"
      << "\n  runs ended               " << e.ended_holding << " holding, " << e.ended_empty
      << " empty, " << e.ended_lost << " lost silently (" << silent_loss_steps
      << " steps outside its box); longest miss " << e.longest_miss_max << " steps"
      << "\n  tracking width x, y      " << text(e.tracking.width[0].median, 3) << ", "
      << text(e.tracking.width[1].median, 3) << " m; position error "
      << text(e.tracking.error_xy.median, 3) << " m (medians over the runs)"
      << "\n  seconds a step           " << text(e.seconds_per_step, 6) << "\n";
}

}  // namespace

void print_summary_table(std::ostream& out, const std::vector<summary_row>& rows,
                         row_layout layout) {
  // True for with_estimators as well, since that layout includes the recovery's settings and
  // figures.
  const bool recovery = layout != row_layout::plain;
  for (const summary_row& s : rows) {
    const run_row& g = s.settings;
    out << g.folder << "  m = " << g.m << ", q = " << g.q << ", p_inlier = " << g.p_inlier
        << ", budgets " << g.budget_startup << "/" << g.budget_tracking;
    if (recovery) {
      out << ", recovery " << g.recovery << ", range tolerance " << g.range_tolerance
          << " m, map error " << g.map_error << " m";
    }
    if (layout == row_layout::with_estimators) {
      out << ", estimator " << g.estimator;
      // The number of particles is shown only where the particle filter is the estimator being
      // scored.
      if (g.estimator == "particles") out << " (" << g.particles << " particles)";
    }
    out << ": " << s.runs << " runs\n"
        << "  reached every waypoint   "
        << with_interval(static_cast<double>(s.reached_every_waypoint) / s.runs, s.reached_interval)
        << "\n  estimate went empty      "
        << fixed_digits(static_cast<double>(s.went_empty) / s.runs, 3)
        << "\n  true state in the box    " << fixed_digits(s.containment, 4)
        << " of estimating steps"
        << " (per run: min " << fixed_digits(s.containment_min, 4) << ", 5 % "
        << fixed_digits(s.containment_p5, 4) << ", median " << fixed_digits(s.containment_median, 4)
        << ")"
        << "\n  not lost by step " << s.last_step << ":  measured "
        << fixed_digits(s.kept_measured, 3) << " (Kaplan-Meier), bk "
        << fixed_digits(s.bk_at_last, 3) << ", predicted " << fixed_digits(s.kept_predicted, 3);
    // An exact prediction has a standard error of 0 and is printed without a margin.
    if (s.kept_predicted_error > 0) out << " +- " << fixed_digits(s.kept_predicted_error, 3);
    out << " (outlier probability " << fixed_digits(s.p_outlier, 5) << ")"
        << "\n  no window over q wrong   "
        << with_interval(static_cast<double>(s.without_overflow) / s.runs,
                         s.without_overflow_interval)
        << "\n";
    if (s.open_basin_runs > 0) {
      out << "  basin not closed         " << s.open_basin_runs
          << " runs had a beam that met no wall\n";
    }
    if (recovery) print_recovery(out, s);
    if (layout == row_layout::with_estimators) print_estimator(out, s);
  }
}

}  // namespace psse
