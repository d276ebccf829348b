// What the observer does when a tracking step's paving comes out empty.
// `none` ends the run there, as the estimator always has.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace psse {

enum class recovery_rule {
  none,
  // Carry the estimate by the motion model while the paving is empty;
  // relocalise from the whole domain after more than m empty steps.
  hold_relocalise,
  // Pave the same prior again with q + 1, ..., m.
  escalate,
};

// What a step's recovery did, for the trace.
enum class recovery_event { none, held, relocalised, escalated };

// "none", "hold-relocalise", "escalate": as the options spell them.
const char* rule_name(recovery_rule rule);
std::optional<recovery_rule> rule_named(std::string_view name);
// "none, hold-relocalise, escalate", for messages.
std::string rule_names_text();
// "none", "held", "relocalised", "escalated".
const char* event_name(recovery_event event);

}  // namespace psse
