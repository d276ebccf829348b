/*
 * Turns one step record into a trace_row and a CSV line, and keeps both for replay and export. The
 * row is filled by running trace_row_fields, which hands over the fields in column order, into a
 * sink that holds one destination per column. Destinations are matched by position alone, so
 * places_of must follow the order of trace_row_fields for each layout. rows_ and lines_ grow
 * together, so one index reaches both forms of a step.
 */
#include "app/run/recorded_trace.h"

#include <sstream>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/run/trace_csv.h"

namespace psse {

namespace {

// Where each field of a row goes, in the trace's column order; nothing for
// the fields the sink names itself (phase, status, recovery).
using slot = std::variant<std::monostate, int*, long long*, double*>;

// As trace_row_fields hands the fields over for this layout.
std::vector<slot> places_of(trace_row& r, const trace_layout& layout) {
  // Index 3 is left empty because the sink's phase() stores that field. With layout.flags the flag
  // takes index 10 and u1 index 11; without it u1 moves to 10.
  std::vector<slot> s{&r.run, &r.k, &r.t, {}, &r.x, &r.y, &r.theta, &r.v, &r.d, &r.alpha};
  if (layout.flags) s.emplace_back(&r.flag);
  s.emplace_back(&r.u1);
  s.emplace_back(&r.u2);
  if (layout.set) {
    s.emplace_back();
    for (double& end : r.pav) s.emplace_back(&end);
    for (double& end : r.est) s.emplace_back(&end);
    s.emplace_back(&r.contains);
    if (layout.flags) s.emplace_back(&r.outliers);
    // The pointers differ in type, so each is wrapped in a slot to share one list.
    for (slot tail : {slot(&r.bk), slot(&r.alpha_bk), slot(&r.boxes)}) s.push_back(tail);
  }
  if (layout.waypoint) s.emplace_back(&r.waypoint);
  if (layout.recovery) {
    s.emplace_back(&r.q_used);
    s.emplace_back();
  }
  if (layout.particles) {
    for (double& v : r.pf_mean) s.emplace_back(&v);
    for (double& end : r.pf_central) s.emplace_back(&end);
    for (double& end : r.pf_hull) s.emplace_back(&end);
    s.emplace_back(&r.pf_ess);
    s.emplace_back();
    s.emplace_back(&r.pf_contains);
  }
  return s;
}

struct row_sink {
  trace_row& row;
  std::vector<slot> places;
  std::size_t field = 0;

  template <class Value>
  void put(Value v) {
    std::visit(
        [v](auto target) {
          if constexpr (std::is_pointer_v<decltype(target)>) {
            *target = static_cast<std::remove_pointer_t<decltype(target)>>(v);
          }
        },
        places[field++]);
  }
  void whole(long long v) { put(v); }
  void real(double v) { put(v); }
  void absent() { put(absent_value); }
  // Stores the field itself, yet still steps past its empty slot; without the increment the later
  // values would land one place early.
  void phase(bool tracking) {
    row.tracking = tracking;
    ++field;
  }
  void status(estimate_status s) {
    row.status = s;
    ++field;
  }
  void event(recovery_event e) {
    row.recovery = e;
    ++field;
  }
  void particles(particle_event e) {
    row.pf_event = e;
    ++field;
  }
};

}  // namespace

trace_row trace_row_of(int run, const step_record& record, const trace_layout& layout) {
  trace_row row;
  row_sink sink{row, places_of(row, layout)};
  trace_row_fields(sink, run, record, layout);
  return row;
}

void recorded_trace::clear() {
  rows_.clear();
  lines_.clear();
}

void recorded_trace::add(int run, const step_record& record) {
  rows_.push_back(trace_row_of(run, record, layout_));
  std::ostringstream line;
  write_trace_row(line, run, record, layout_);
  std::string text = std::move(line).str();
  text.pop_back();  // the line end
  lines_.push_back(std::move(text));
}

void recorded_trace::write_csv(std::ostream& out) const {
  write_trace_header(out, layout_);
  for (const std::string& line : lines_) out << line << '\n';
}

}  // namespace psse
