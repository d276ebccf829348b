// The values of "observer.txt" that a run request may replace by name
// (`psse campaign --set`, `psse run --set`, Python's overrides), with what
// each line accepts, so that a replaced value is checked as its line
// would be before any file is read.
#pragma once

#include <limits>
#include <string>
#include <string_view>

namespace psse {

// Far beyond any window or budget a run can afford; a typo stops here.
inline constexpr int max_window = 10000;
inline constexpr int max_budget = 1000000;

struct setting_rule {
  const char* name;
  bool whole;  // a whole number, read as an int
  double min, max;
};

inline constexpr double unbounded = std::numeric_limits<double>::infinity();

inline constexpr setting_rule setting_rules[] = {
    {"m", true, 0, max_window},
    {"q", true, 0, max_window},
    {"budget_startup", true, -max_budget, max_budget},
    {"budget_tracking", true, -max_budget, max_budget},
    {"p2", false, -unbounded, unbounded},
    {"p3", false, -unbounded, unbounded},
    {"p4", false, -unbounded, unbounded},
};

// The rule of a setting by its name; nullptr for a name that is none.
const setting_rule* find_setting(std::string_view name);

// "m, q, budget_startup, ...": the names, for messages.
std::string setting_names_text();

// The speed damping p2 for which the backward motion model, which divides
// the speed by 1 - dt p2, has no step: p2 = 1 / dt.
bool divides_backward_model_by_zero(double dt, double p2);

// What is wrong with the value for the setting, in words ("must be a whole
// number from 0 to 10000"), or "" when its line could hold it.
std::string setting_value_problem(const setting_rule& rule, double value);

}  // namespace psse
