#include "app/run/run_request.h"

#include <algorithm>
#include <thread>

#include "config/failure.h"
#include "config/number_text.h"
#include "observer/setting_rules.h"

namespace psse {

long long max_threads() {
  const long long cores = std::max(1u, std::thread::hardware_concurrency());
  return std::max(64LL, 4 * cores);
}

count_rule threads_rule() { return {"threads", 1, max_threads()}; }

std::string allowed_text(const count_rule& rule) {
  return "must be a whole number from " + std::to_string(rule.min) + " to " +
         std::to_string(rule.max);
}

void check_count(const count_rule& rule, long long value) {
  if (value < rule.min || value > rule.max) throw option_error(rule.option, allowed_text(rule));
}

void check_p_inlier(double p_inlier) {
  if (!(p_inlier >= 0 && p_inlier <= 1)) {
    throw option_error("p_inlier", "must be a number from 0 to 1");
  }
}

// A metre beyond any basin's error that a run could still mean.
constexpr double max_metres = 10;

void check_range_tolerance(double metres) {
  if (!(metres >= 0 && metres <= max_metres)) {
    throw option_error("range_tolerance", "must be a number of metres from 0 to 10");
  }
}

recovery_rule recovery_from_text(const std::string& text) {
  const std::optional<recovery_rule> rule = rule_named(text);
  if (!rule) throw option_error("recovery", "must be one of " + rule_names_text());
  return *rule;
}

void check_map_error(double metres) {
  if (!(metres >= 0 && metres <= max_metres)) {
    throw option_error("map_error", "must be a number of metres from 0 to 10");
  }
}

void check_setting_name(const std::string& name) {
  if (find_setting(name) == nullptr) {
    throw option_error("overrides", "\"" + name + "\" is not a setting of " + observer_file + " (" +
                                        setting_names_text() + ")");
  }
}

void check_overrides(const std::vector<setting_override>& overrides) {
  for (auto o = overrides.begin(); o != overrides.end(); ++o) {
    check_setting_name(o->name);
    const std::string problem = setting_value_problem(*find_setting(o->name), o->value);
    if (!problem.empty()) {
      throw option_error("overrides",
                         o->name + " " + problem + " (" + round_trip(o->value) + " given)");
    }
    const auto same_name = [&](const setting_override& other) { return other.name == o->name; };
    if (std::any_of(overrides.begin(), o, same_name)) {
      throw option_error("overrides", o->name + " is given twice");
    }
  }
}

void check_run_request(const run_request& r) {
  check_count(seed_rule, r.seed);
  check_count(starts_rule, r.starts);
  check_count(max_steps_rule, r.max_steps);
  check_p_inlier(r.p_inlier);
  check_count(threads_rule(), r.threads);
  check_overrides(r.overrides);
  check_range_tolerance(r.range_tolerance);
  check_map_error(r.map_error);
}

}  // namespace psse
