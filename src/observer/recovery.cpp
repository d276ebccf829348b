/*
 * Converts recovery rules to and from their option spellings and names the recovery events. Both
 * rule lookups and the message listing walk one table, so they agree on spelling and order.
 */
#include "observer/recovery.h"

#include <array>
#include <utility>

namespace psse {

namespace {

// A new rule needs a row here and a larger array size.
constexpr std::array<std::pair<recovery_rule, const char*>, 3> rule_names = {{
    {recovery_rule::none, "none"},
    {recovery_rule::hold_relocalise, "hold-relocalise"},
    {recovery_rule::escalate, "escalate"},
}};

}  // namespace

const char* rule_name(recovery_rule rule) {
  for (const auto& [r, name] : rule_names) {
    if (r == rule) return name;
  }
  return "";
}

std::optional<recovery_rule> rule_named(std::string_view name) {
  for (const auto& [r, n] : rule_names) {
    // Compares the characters exactly, so "Escalate" finds no rule.
    if (name == n) return r;
  }
  return std::nullopt;
}

std::string rule_names_text() {
  std::string text;
  for (const auto& [rule, name] : rule_names)
    text += (text.empty() ? "" : ", ") + std::string(name);
  return text;
}

const char* event_name(recovery_event event) {
  switch (event) {
    case recovery_event::none:
      return "none";
    case recovery_event::held:
      return "held";
    case recovery_event::relocalised:
      return "relocalised";
    case recovery_event::escalated:
      return "escalated";
  }
  return "";
}

}  // namespace psse
