#include "python/trace_columns.h"

#include <limits>
#include <sstream>

#include "app/trace_csv.h"

namespace psse {

const char* const phase_names[2] = {"startup", "tracking"};
const char* const status_names[3] = {"filling", "ok", "empty"};

namespace {

constexpr double missing = std::numeric_limits<double>::quiet_NaN();

// The trace's own column list, so that the two never disagree on names or
// order.
std::vector<std::string> trace_column_names() {
  std::vector<std::string> names;
  std::istringstream list(trace_columns);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);
  return names;
}

bool is_text_column(const std::string& name) { return name == "phase" || name == "status"; }

bool is_whole_column(const std::string& name) {
  for (const char* n : {"run", "k", "flag", "outliers", "boxes", "waypoint"}) {
    if (name == n) return true;
  }
  return false;
}

int status_index(estimate_status s) {
  switch (s) {
    case estimate_status::filling:
      return 0;
    case estimate_status::ok:
      return 1;
    case estimate_status::empty:
      return 2;
  }
  return 0;
}

}  // namespace

trace_columns_data::trace_columns_data() : column_order(trace_column_names()) {
  for (const std::string& name : column_order) {
    if (is_text_column(name)) continue;
    if (is_whole_column(name)) {
      whole.push_back({name, {}});
    } else {
      real.push_back({name, {}});
    }
  }
}

// Fills the columns in the order of trace_columns; the text columns and
// the two kinds of numbers go to their own lists.
void trace_columns_data::add(int run, const step_record& r) {
  const observer& obs = *r.obs;
  const bool ok = r.outcome.status == estimate_status::ok;
  const bool has_estimate = !is_empty(obs.estimate);
  std::size_t w = 0, d = 0;
  const auto whole_value = [&](std::int64_t v) { whole[w++].values.push_back(v); };
  const auto real_value = [&](double v) { real[d++].values.push_back(v); };
  const auto box_values = [&](const box& B, bool present) {
    for (int i = 1; i <= 4; ++i) {
      real_value(present ? B[i].inf : missing);
      real_value(present ? B[i].sup : missing);
    }
  };

  whole_value(run);
  whole_value(r.k);
  real_value(r.t);
  phase.push_back(r.tracking ? 1 : 0);
  real_value(r.x);
  real_value(r.y);
  real_value(r.theta);
  real_value(r.v);
  real_value(r.reading.d);
  real_value(r.reading.alpha);
  whole_value(r.reading.flag);
  real_value(r.u1);
  real_value(r.u2);
  status.push_back(static_cast<std::uint8_t>(status_index(r.outcome.status)));
  box_values(r.outcome.paving, ok);
  box_values(obs.estimate, has_estimate);
  real_value(ok ? (holds_true_state(r.outcome.paving, r) ? 1.0 : 0.0) : missing);
  whole_value(outliers_in_window(obs));
  real_value(obs.bk);
  real_value(obs.alpha_bk);
  whole_value(r.outcome.boxes_taken);
  whole_value(r.waypoint);
}

}  // namespace psse
