/*
 * Decides whether a campaign row can be the run at a given grid point. run_problem compares the
 * row with the point first (number, folder, seed, axes, settings, estimator, length, waypoints),
 * then invalid_fields tests the figures against fixed ranges and against each other. Both are
 * built from small checks that return "" when content or a sentence naming the field and its
 * value, and the first sentence found is the answer. No state is kept between calls, so rows may
 * be checked in any order.
 */
#include "app/campaign/run_check.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "config/number_text.h"
#include "observer/recovery.h"
#include "observer/setting_rules.h"

namespace psse {

namespace {

std::string text_of(double v) { return round_trip(v); }
std::string text_of(long long v) { return std::to_string(v); }

// Both bounds are allowed values. The test asks what must hold, not what must fail, so a NaN, for
// which every comparison is false, falls through to the message. Counts name Number as long long,
// so that arguments of mixed integer types meet in one type and one text_of.
template <class Number>
std::string outside(const char* name, Number value, Number low, Number high) {
  if (value >= low && value <= high) return "";
  return std::string(name) + " " + text_of(value) + " is not from " + text_of(low) + " to " +
         text_of(high);
}

// A blank k means the event never happened and passes. Steps count from 1, so in a run of 50 steps
// both 0 and 51 are refused.
std::string step_outside(const char* name, const std::optional<int>& k, int steps) {
  return k ? outside<long long>(name, *k, 1, steps) : "";
}

// Listed before outside for the same field, so an infinity or NaN is reported as not finite, not
// as out of range.
std::string not_finite(const char* name, double value) {
  return std::isfinite(value) ? "" : std::string(name) + " " + round_trip(value) + " is not finite";
}

// The first problem of a list, or "".
template <class... Problems>
std::string first_of(const Problems&... problems) {
  // The fold goes left to right and keeps the first text that isn't empty. The arguments are all
  // computed before the call, though, so each check must be harmless to run even when an earlier
  // one has already found a problem.
  std::string first;
  ((first.empty() ? void(first = problems) : void()), ...);
  return first;
}

// Any name without a branch is answered with p4, so a rule added to setting_rules needs its own
// branch here, or its check would read p4's value.
double setting_of(const run_row& r, std::string_view name) {
  if (name == "m") return r.m;
  if (name == "q") return r.q;
  if (name == "budget_startup") return r.budget_startup;
  if (name == "budget_tracking") return r.budget_tracking;
  if (name == "p2") return r.p2;
  if (name == "p3") return r.p3;
  return r.p4;
}

std::string settings_outside(const run_row& r) {
  for (const setting_rule& rule : setting_rules) {
    const std::string p = setting_value_problem(rule, setting_of(r, rule.name));
    if (!p.empty()) return std::string(rule.name) + " " + p;
  }
  // The name must be known here even where the grid's own rule was already matched, since
  // invalid_fields can also be called without a grid.
  if (!rule_named(r.recovery)) {
    return "recovery \"" + r.recovery + "\" is none of " + rule_names_text();
  }
  return first_of(outside("p_inlier", r.p_inlier, 0.0, 1.0),
                  outside("range_tolerance", r.range_tolerance, 0.0, 10.0),
                  outside("map_error", r.map_error, 0.0, 10.0));
}

// The bounds form a chain: holding_after_recovery within steps_after_recovery, within
// estimating_steps, within steps. With 5 estimating steps, a steps_after_recovery of 6 is reported
// as not from 0 to 5.
std::string recovery_counts_problem(const run_row& r) {
  return first_of(
      outside<long long>("recoveries", r.recoveries, 0, r.steps),
      outside<long long>("steps_held", r.steps_held, 0, r.steps),
      outside<long long>("relocalisations", r.relocalisations, 0, r.steps),
      outside<long long>("steps_after_recovery", r.steps_after_recovery, 0, r.estimating_steps),
      outside<long long>("holding_after_recovery", r.holding_after_recovery, 0,
                         r.steps_after_recovery),
      outside<long long>("reached_truly", r.reached_truly, 0, r.waypoints));
}

std::string widths_problem(const run_row& r) {
  for (int i = 0; i < 4; ++i) {
    for (const std::optional<double>& w : {r.mean_width[i], r.max_width[i]}) {
      // A blank width is skipped, as a run with no tracked estimate has none. Negating the whole
      // condition catches NaN along with negative and infinite widths.
      if (w && !(*w >= 0 && std::isfinite(*w)))
        return "a width " + round_trip(*w) + " is not a width";
    }
  }
  return "";
}

// steps comes first because most later bounds rest on it: once it is known to be good, a message
// about another count blames the right field. A row of no steps is refused. The large limits are
// shifted from 1LL, as an int can't hold 1 << 31.
std::string counts_problem(const run_row& r) {
  return first_of(
      outside<long long>("steps", r.steps, 1, max_steps_rule.max + max_window + 1),
      outside<long long>("startup_steps", r.startup_steps, 1, r.steps),
      outside<long long>("waypoints", r.waypoints, 0, 1LL << 31),
      outside<long long>("waypoints_reached", r.waypoints_reached, 0, r.waypoints),
      step_outside("first_empty_k", r.first_empty_k, r.steps),
      step_outside("first_miss_k", r.first_miss_k, r.steps),
      step_outside("first_overflow_k", r.first_overflow_k, r.steps),
      outside<long long>("estimating_steps", r.estimating_steps, 0, r.steps),
      outside<long long>("steps_holding_truth", r.steps_holding_truth, 0, r.estimating_steps),
      outside<long long>("wrong_readings", r.wrong_readings, 0, r.steps),
      outside<long long>("boxes", r.boxes, 0, 1LL << 62),
      outside<long long>("open_basin", r.open_basin, 0, 1));
}

}  // namespace

// The row's estimator as the grid names it.
std::string estimator_of_row(const run_row& r) {
  // Any other name is returned as it stands, so an unknown one shows up as a mismatch with the
  // grid. For particles, the settings are put back into an estimator_config so that the row's text
  // and the grid's come from the same function and can be compared directly.
  if (r.estimator != "particles") return r.estimator;
  estimator_config e{true, {}};
  e.settings.count = r.particles;
  e.settings.noise_xy = r.noise_xy;
  e.settings.noise_theta = r.noise_theta;
  e.settings.noise_v = r.noise_v;
  e.settings.range_floor = r.range_floor;
  return estimator_config_text(e);
}

// A row read without the estimators' columns still comes through here with run_row's default
// scores, so those defaults have to pass these checks too.
std::string scores_problem(const run_row& r) {
  const estimator_scores& s = r.scores;
  if (s.end_state != "holding" && s.end_state != "lost" && s.end_state != "empty") {
    return "end_state \"" + s.end_state + "\" is none of holding, lost, empty";
  }
  std::string problem =
      first_of(outside<long long>("tracking_steps", s.tracking_steps, 0, r.steps),
               outside<long long>("holding", s.holding_all, 0, s.tracking_steps),
               outside<long long>("longest_miss", s.longest_miss, 0, s.tracking_steps),
               step_outside("lost_k", s.lost_k, r.steps),
               outside<long long>("startup_estimated", s.startup.steps, 0, r.startup_steps),
               outside<long long>("tracking_estimated", s.tracking.steps, 0, s.tracking_steps),
               not_finite("estimator_seconds", s.seconds),
               outside("estimator_seconds", s.seconds, 0.0, 1e9));
  const char* const names[4] = {"holding_x", "holding_y", "holding_theta", "holding_v"};
  // A step that holds all four coordinates holds each one, so no single count can be below
  // holding_all: with 7 of 10 tracking steps holding, holding_x must be from 7 to 10. The loop
  // stops at a problem, since another pass would overwrite its text.
  for (int i = 0; i < 4 && problem.empty(); ++i) {
    problem = outside<long long>(names[i], s.holding[i], s.holding_all, s.tracking_steps);
  }
  return problem;
}

std::string invalid_fields(const run_row& r) {
  if (r.ended != "finished" && r.ended != "empty" && r.ended != "step limit") {
    return "ended \"" + r.ended + "\" is none of finished, empty, step limit";
  }
  // Repeats the division run_row_builder::finish makes, which is why the exact comparison below is
  // fair: 3 wrong readings in 8 steps must read 0.375. It is computed before counts_problem has
  // judged steps, hence the guard against zero.
  const double fraction = r.steps > 0 ? static_cast<double>(r.wrong_readings) / r.steps : 0.0;
  return first_of(settings_outside(r), counts_problem(r), recovery_counts_problem(r),
                  r.wrong_fraction == fraction ? ""
                                               : "wrong_fraction " + round_trip(r.wrong_fraction) +
                                                     " is not wrong_readings / steps",
                  widths_problem(r), not_finite("bk", r.bk), outside("bk", r.bk, 0.0, 1.0),
                  not_finite("alpha_bk", r.alpha_bk), outside("alpha_bk", r.alpha_bk, 0.0, 1.0),
                  scores_problem(r));
}

std::string run_problem(const run_row& r, const campaign_grid& grid, const grid_point& point,
                        const run_row* settings) {
  const std::string folder = grid.folders[point.folder].string();
  // Rows number their runs from 1 and points from 0, so the point of index 4 belongs to run 5.
  if (r.run != point.index + 1) return "it holds run " + std::to_string(r.run);
  if (r.folder != folder)
    return "its folder is \"" + r.folder + "\", the grid's \"" + folder + "\"";
  if (r.seed != point.seed) {
    return "seed " + std::to_string(r.seed) + " where the grid has " + std::to_string(point.seed);
  }
  // Real values are compared by the text the message prints, so a refusal never shows the same
  // number on both sides.
  if (round_trip(r.p_inlier) != round_trip(point.p_inlier)) {
    return "p_inlier " + round_trip(r.p_inlier) + " where the grid has " +
           round_trip(point.p_inlier);
  }
  if (r.recovery != rule_name(point.recovery)) {
    return "recovery " + r.recovery + " where the grid has " + rule_name(point.recovery);
  }
  if (round_trip(r.range_tolerance) != round_trip(point.range_tolerance)) {
    return "range_tolerance " + round_trip(r.range_tolerance) + " where the grid has " +
           round_trip(point.range_tolerance);
  }
  if (round_trip(r.map_error) != round_trip(point.map_error)) {
    return "map_error " + round_trip(r.map_error) + " where the grid has " +
           round_trip(point.map_error);
  }
  // The expected value comes from the settings row, then from the point's overrides, which win; of
  // two overrides with one name the last counts. With neither, the setting isn't compared here and
  // only its range is checked, in invalid_fields.
  for (const setting_rule& rule : setting_rules) {
    std::optional<double> expected;
    if (settings != nullptr) expected = setting_of(*settings, rule.name);
    for (const setting_override& o : point.overrides) {
      if (o.name == rule.name) expected = o.value;
    }
    const double held = setting_of(r, rule.name);
    if (expected && round_trip(held) != round_trip(*expected)) {
      return std::string(rule.name) + " " + round_trip(held) + " where the grid has " +
             round_trip(*expected);
    }
  }
  // Compared only when the grid has an estimator axis, since otherwise the campaign's files carry
  // no estimator columns and the row holds just its defaults.
  if (const std::string held = estimator_of_row(r),
      expected = estimator_config_text(point.estimator);
      grid.has_estimator_axis() && held != expected) {
    return "estimator " + held + " where the grid has " + expected;
  }
  // The start-up's m + 1 steps are never cut short; tracking stops at the
  // limit. A recorded run is as long as its file.
  const long long longest = std::max<long long>(grid.base.max_steps, r.m + 1LL);
  // With a step limit of 10 and m = 20, longest is 21: a row of 21 steps passes and one of 22 is
  // refused. With a limit of 100 it is the limit that counts.
  if (grid.recorded.empty() && r.steps > longest) {
    return "steps " + std::to_string(r.steps) + " beyond the step limit " +
           std::to_string(grid.base.max_steps);
  }
  if (settings != nullptr && r.waypoints != settings->waypoints) {
    return std::to_string(r.waypoints) + " waypoints where the controller has " +
           std::to_string(settings->waypoints);
  }
  // Reached only once the row is known to match its point.
  return invalid_fields(r);
}

}  // namespace psse
