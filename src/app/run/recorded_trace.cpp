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

std::vector<slot> places_of(trace_row& r) {
  std::vector<slot> s{&r.run, &r.k, &r.t,     {},      &r.x,  &r.y,  &r.theta,
                      &r.v,   &r.d, &r.alpha, &r.flag, &r.u1, &r.u2, {}};
  for (double& end : r.pav) s.emplace_back(&end);
  for (double& end : r.est) s.emplace_back(&end);
  for (slot tail : {slot(&r.contains), slot(&r.outliers), slot(&r.bk), slot(&r.alpha_bk),
                    slot(&r.boxes), slot(&r.waypoint), slot(&r.q_used), slot()}) {
    s.push_back(tail);
  }
  return s;
}

struct row_sink {
  trace_row& row;
  std::vector<slot> places = places_of(row);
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
};

}  // namespace

trace_row trace_row_of(int run, const step_record& record, bool with_recovery) {
  trace_row row;
  row_sink sink{row};
  trace_row_fields(sink, run, record, with_recovery);
  return row;
}

void recorded_trace::clear() {
  rows_.clear();
  lines_.clear();
}

void recorded_trace::add(int run, const step_record& record) {
  rows_.push_back(trace_row_of(run, record, with_recovery_));
  std::ostringstream line;
  write_trace_row(line, run, record, with_recovery_);
  std::string text = std::move(line).str();
  text.pop_back();  // the line end
  lines_.push_back(std::move(text));
}

void recorded_trace::write_csv(std::ostream& out) const {
  write_trace_header(out, with_recovery_);
  for (const std::string& line : lines_) out << line << '\n';
}

}  // namespace psse
