/*
 * Registers the shared estimation options on a command and later converts their texts into a
 * run_request. add_to must come before parsing and fill after it. Texts are checked in fill, not
 * by CLI11, so a wrong one surfaces as an exception there, which the calling command turns into a
 * message.
 */
#include "app/estimator_options.h"

#include <cmath>
#include <string>

#include "app/campaign/grid.h"
#include "app/command_line.h"
#include "config/failure.h"
#include "config/number_text.h"

namespace psse {

void estimator_options::add_to(CLI::App& command) {
  // This default and the next are set before their options are registered: capture_default_str
  // copies the text at that moment for the help.
  p_inlier_ = round_trip(run_p_inlier);
  particles_ = std::to_string(particle_settings{}.count);
  command
      .add_option("--p-inlier", p_inlier_,
                  "Probability that a reading is genuine (the vehicle's outlier draw, the "
                  "observer's confidence and the particle filter's likelihood read it)")
      ->capture_default_str();
  command.add_option("--set", sets_,
                     "NAME=VALUE: a value of observer.txt replaced (m, q, budget_startup, "
                     "budget_tracking, p2, p3, p4); one --set a name");
  command
      .add_option("--recovery", recovery_,
                  "After an empty paving: none (the run ends), hold-relocalise, escalate")
      ->capture_default_str();
  command
      .add_option("--range-tolerance", range_tolerance_,
                  "Metres added on both sides of every range, for a map wrong by as much")
      ->capture_default_str();
  command
      .add_option("--estimator", estimator_,
                  "set (the interval observer), particles (the particle filter) or "
                  "set,particles (both on the same readings; a run steers from the set estimate)")
      ->capture_default_str();
  command.add_option("--particles", particles_, "Particles of the particle filter")
      ->capture_default_str();
  command.add_option("--particle-set", particle_sets_,
                     "NAME=VALUE: a setting of the particle filter (" +
                         particle_setting_names_text() + "); one --particle-set a name");
  command.add_option("--threads", threads_, threads_auto_help)->capture_default_str();
}

// The first bad text throws and leaves r partly filled, so a caller should drop r then, as
// estimate_command::request does with its local one.
void estimator_options::fill(run_request& r) const {
  r.p_inlier = number_from_text(p_inlier_);
  r.auto_threads = threads_ == "auto";
  // "auto" skips the count and its range check, and leaves r.threads as it was. For a count, both
  // ends of the rule's range are allowed.
  if (!r.auto_threads) {
    r.threads = count_from_text(threads_);
    const count_rule rule = threads_rule();
    if (r.threads < rule.min || r.threads > rule.max) {
      throw option_error(rule.option, allowed_text(rule) + ", or auto");
    }
  }
  r.recovery = recovery_from_text(recovery_);
  r.range_tolerance = number_from_text(range_tolerance_);
  r.estimators = estimators_from_text(estimator_);
  for (const std::string& s : sets_) {
    // Read with the campaign grid's parser, which returns a list of values: an axis with two
    // values adds two overrides of the same name.
    const setting_axis axis = parse_setting(s);
    for (double v : axis.values) r.overrides.push_back({axis.name, v});
  }
  r.particles.count = count_from_text(particles_);
  std::vector<std::string> named;
  for (const std::string& s : particle_sets_) {
    // The first '=' splits the text, so "a=b=c" gives the name "a" and the value text "b=c".
    // Without one, name is the whole text.
    const std::size_t equals = s.find('=');
    const std::string name = s.substr(0, equals);
    // Must come before the value is cut out: npos + 1 wraps to 0, and the whole text would be
    // taken as the value.
    if (equals == std::string::npos) {
      throw option_error("particle_settings", "expects NAME=VALUE, not \"" + s + "\"");
    }
    // Names are compared exactly as typed, and a repeat is refused before its value is read.
    for (const std::string& earlier : named) {
      if (earlier == name) throw option_error("particle_settings", name + " is given twice");
    }
    named.push_back(name);
    const double value = number_from_text(s.substr(equals + 1));
    // NaN is stopped here, so it never reaches set_particle_setting.
    if (std::isnan(value)) {
      throw option_error("particle_settings",
                         "expects NAME=VALUE with one number, not \"" + s + "\"");
    }
    set_particle_setting(r.particles, name, value);
  }
}

}  // namespace psse
