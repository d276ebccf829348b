/*
 * Sorts the fields of a trace into typed columns. The constructor records in field_places the kind
 * and index of each column name; add then gives trace_row_fields a column_sink, whose calls move a
 * cursor through those places. Fields must therefore arrive in the order of trace_column_names for
 * the same layout, or values land in the wrong columns.
 */
#include "python/trace_columns.h"

#include <limits>
#include <sstream>

#include "app/run/trace_csv.h"

namespace psse {

const char* const phase_names[2] = {"startup", "tracking"};
const char* const status_names[3] = {"filling", "ok", "empty"};
const char* const recovery_names[4] = {"none", "held", "relocalised", "escalated"};
const char* const particle_event_names[3] = {"none", "resampled", "reinitialised"};

namespace {

constexpr double missing = std::numeric_limits<double>::quiet_NaN();

bool is_text_column(const std::string& name) {
  return name == "phase" || name == "status" || name == "recovery" || name == "pf_event";
}

bool is_whole_column(const std::string& name) {
  for (const char* n : {"run", "k", "flag", "outliers", "boxes", "waypoint", "q_used"}) {
    if (name == n) return true;
  }
  return false;
}

std::uint8_t status_index(estimate_status s) {
  switch (s) {
    case estimate_status::filling:
      return 0;
    case estimate_status::ok:
      return 1;
    case estimate_status::empty:
      return 2;
  }
  // Reached by a value that no case names, which then counts as filling.
  return 0;
}

// Each field into its column, as trace_row_fields hands them over; the text
// columns keep their own lists.
struct column_sink {
  trace_columns_data& data;
  std::size_t field = 0;

  const trace_columns_data::field_place& next() { return data.field_places[field++]; }
  void whole(long long v) {
    const trace_columns_data::field_place& s = next();
    if (s.whole) {
      data.whole[s.index].values.push_back(v);
    } else {
      // A whole number in a column that is_whole_column does not list is kept as a double, exact
      // up to 2^53.
      data.real[s.index].values.push_back(static_cast<double>(v));
    }
  }
  void real(double v) { data.real[next().index].values.push_back(v); }
  void absent() { real(missing); }
  void phase(bool tracking) {
    // Steps past the text column's placeholder, so that later fields still meet their own places.
    ++field;
    data.phase.push_back(tracking ? 1 : 0);
  }
  void status(estimate_status s) {
    ++field;
    data.status.push_back(status_index(s));
  }
  void event(recovery_event e) {
    ++field;
    // The enumerator's value is the index, so recovery_names must follow the enum's order.
    data.recovery.push_back(static_cast<std::uint8_t>(e));
  }
  void particles(particle_event e) {
    ++field;
    data.pf_event.push_back(static_cast<std::uint8_t>(e));
  }
};

}  // namespace

trace_columns_data::trace_columns_data(const trace_layout& columns)
    : column_order(trace_column_names(columns)), layout(columns) {
  for (const std::string& name : column_order) {
    if (is_text_column(name)) {
      // With names run, phase, k the places become {true, 0}, {false, 0}, {true, 1}.
      field_places.push_back({});
    } else if (is_whole_column(name)) {
      field_places.push_back({true, whole.size()});
      whole.push_back({name, {}});
    } else {
      field_places.push_back({false, real.size()});
      real.push_back({name, {}});
    }
  }
}

void trace_columns_data::add(int run, const step_record& r) {
  // A new sink for each row starts the cursor at 0 again.
  column_sink sink{*this};
  trace_row_fields(sink, run, r, layout);
}

}  // namespace psse
