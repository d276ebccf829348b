/*
 * Checks a run's options and turns their text into values; whatever is not allowed is thrown as
 * option_error with the option's name and what it may be. Single checks come first, and
 * check_run_request calls them in a fixed order, so a request with several bad values reports the
 * first alone. The particle filter's settings sit in one table that the name list, the setter and
 * the check all walk.
 */
#include "app/run/run_request.h"

#include <algorithm>
#include <thread>

#include "config/failure.h"
#include "config/number_text.h"
#include "observer/setting_rules.h"
#include "observer/simd_dispatch.h"
#include "observer/thread_team.h"

namespace psse {

long long max_threads() {
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. Up to 16
  // cores the limit is 64; 32 cores give 128.
  const long long cores = std::max(1u, std::thread::hardware_concurrency());
  return std::max(64LL, 4 * cores);
}

count_rule threads_rule() { return {"threads", 1, max_threads()}; }

std::string allowed_text(const count_rule& rule) {
  return "must be a whole number from " + std::to_string(rule.min) + " to " +
         std::to_string(rule.max);
}

// Both bounds are allowed. The value is compared as long long, before any narrowing to int.
void check_count(const count_rule& rule, long long value) {
  if (value < rule.min || value > rule.max) throw option_error(rule.option, allowed_text(rule));
}

void check_p_inlier(double p_inlier) {
  // Negated as a whole because NaN fails both comparisons and is refused; testing p_inlier < 0 ||
  // p_inlier > 1 would let it through.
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
    // find_setting cannot give null here, since check_setting_name has just thrown for an unknown
    // name; keep that order.
    const std::string problem = setting_value_problem(*find_setting(o->name), o->value);
    if (!problem.empty()) {
      throw option_error("overrides",
                         o->name + " " + problem + " (" + round_trip(o->value) + " given)");
    }
    // Only the entries before this one are searched, so an entry does not match itself; in a, b, a
    // the third is refused.
    const auto same_name = [&](const setting_override& other) { return other.name == o->name; };
    if (std::any_of(overrides.begin(), o, same_name)) {
      throw option_error("overrides", o->name + " is given twice");
    }
  }
}

run_estimators estimators_from_text(const std::string& text) {
  // Compares with the very texts estimators_text returns, so both directions agree. The match is
  // exact: "particles,set" is refused.
  for (run_estimators e :
       {run_estimators::set, run_estimators::particles, run_estimators::set_and_particles}) {
    if (text == estimators_text(e)) return e;
  }
  throw option_error("estimator", "must be set, particles or set,particles");
}

const char* estimators_text(run_estimators e) {
  switch (e) {
    case run_estimators::set:
      return "set";
    case run_estimators::particles:
      return "particles";
    case run_estimators::set_and_particles:
      return "set,particles";
  }
  return "";
}

namespace {

// A row ties an option's name to a field through a member pointer. Adding a row extends the
// listing, the setter and the check together; the particle count is not here, having its own
// count_rule.
struct particle_setting {
  const char* name;
  double particle_settings::*value;
  bool zero_allowed;
};

// A standard deviation of a metre a step or more is no motion model.
constexpr double max_particle_setting = 1;

constexpr particle_setting particle_setting_list[] = {
    {"noise_xy", &particle_settings::noise_xy, true},
    {"noise_theta", &particle_settings::noise_theta, true},
    {"noise_v", &particle_settings::noise_v, true},
    {"range_floor", &particle_settings::range_floor, false},
};

}  // namespace

std::string particle_setting_names_text() {
  std::string text;
  for (const particle_setting& s : particle_setting_list) {
    if (!text.empty()) text += ", ";
    text += s.name;
  }
  return text;
}

// Stores the value unchecked; its range is tested later by check_particle_settings.
void set_particle_setting(particle_settings& settings, const std::string& name, double value) {
  for (const particle_setting& s : particle_setting_list) {
    if (name == s.name) {
      settings.*s.value = value;
      return;
    }
  }
  throw option_error("particle_settings", "\"" + name +
                                              "\" is not a setting of the particle filter (" +
                                              particle_setting_names_text() + ")");
}

void check_particle_settings(const particle_settings& settings) {
  check_count(particles_rule, settings.count);
  for (const particle_setting& s : particle_setting_list) {
    const double v = settings.*s.value;
    // With 0, noise_xy passes and range_floor does not; 1 passes for both. NaN fails the first
    // comparison and is refused.
    const bool allowed = (s.zero_allowed ? v >= 0 : v > 0) && v <= max_particle_setting;
    if (!allowed) {
      throw option_error("particle_settings", std::string(s.name) + " must be a number " +
                                                  (s.zero_allowed ? "from 0" : "above 0") +
                                                  " to 1 (" + round_trip(v) + " given)");
    }
  }
}

void check_run_request(const run_request& r) {
  check_count(seed_rule, r.seed);
  check_count(starts_rule, r.starts);
  check_count(max_steps_rule, r.max_steps);
  check_p_inlier(r.p_inlier);
  // With auto_threads the number is not read, so a bad one is no reason to refuse the request.
  if (!r.auto_threads) check_count(threads_rule(), r.threads);
  check_overrides(r.overrides);
  check_range_tolerance(r.range_tolerance);
  check_map_error(r.map_error);
  check_particle_settings(r.particles);
  // PSSE_SIMD is read by the chains of every run: refused before one starts.
  requested_chain_path();
}

int run_threads(bool auto_threads, long long threads, run_estimators estimators, int m) {
  // The cast relies on threads having passed threads_rule; m is used only when the count is
  // automatic and the set estimator runs.
  if (!auto_threads) return static_cast<int>(threads);
  return runs_set_estimator(estimators) ? threads_for_window(m) : usable_cpus();
}

}  // namespace psse
