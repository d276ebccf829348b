/*
 * Finds a setting's rule by exact, case-sensitive name in a small constant table and checks a
 * proposed value against it, reporting problems as text rather than by throwing.
 */
#include "observer/setting_rules.h"

#include <cmath>

#include "observer/motion_model.h"
#include "vehicle/run_state.h"

namespace psse {

const setting_rule* find_setting(std::string_view name) {
  for (const setting_rule& rule : setting_rules) {
    if (name == rule.name) return &rule;
  }
  return nullptr;
}

std::string setting_names_text() {
  std::string names;
  for (const setting_rule& rule : setting_rules) {
    names += std::string(names.empty() ? "" : ", ") + rule.name;
  }
  return names;
}

bool divides_backward_model_by_zero(double dt, double p2) { return back_damping(dt, p2) == 0; }

std::string setting_value_problem(const setting_rule& rule, double value) {
  if (rule.whole) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused here;
    // 2.5 is in range but differs from its truncation 2.
    if (!(value >= rule.min && value <= rule.max) || value != std::trunc(value)) {
      return "must be a whole number from " + std::to_string(static_cast<long long>(rule.min)) +
             " to " + std::to_string(static_cast<long long>(rule.max));
    }
    return "";
  }
  // Infinite table bounds are not compared for these settings, so this test is what keeps
  // infinities and NaN out.
  if (!std::isfinite(value)) return "must be a finite number";
  if (std::string_view(rule.name) == "p2" && divides_backward_model_by_zero(run_dt, value)) {
    return "must not be 100 (1 / dt), which makes the backward motion model divide by zero";
  }
  return "";
}

}  // namespace psse
