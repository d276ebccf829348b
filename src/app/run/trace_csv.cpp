/*
 * Turns step records into CSV text. trace_column_names filters the fixed column lists by the
 * layout, while write_trace_row passes a csv_sink to trace_row_fields, which makes the same
 * choices for the values. Header and rows line up only when both get the same layout, and a column
 * added to a list needs its field at the same place in trace_row_fields.
 */
#include "app/run/trace_csv.h"

#include <charconv>
#include <string>
#include <vector>

namespace psse {

const char* const trace_columns =
    "run,k,t,phase,x,y,theta,v,d,alpha,flag,u1,u2,status,pav_x_lo,pav_x_hi,pav_y_lo,pav_y_hi,"
    "pav_theta_lo,pav_theta_hi,pav_v_lo,pav_v_hi,est_x_lo,est_x_hi,est_y_lo,est_y_hi,"
    "est_theta_lo,est_theta_hi,est_v_lo,est_v_hi,contains,outliers,bk,alpha_bk,boxes,waypoint";
const char* const recovery_trace_columns = "q_used,recovery";
const char* const particle_trace_columns =
    "pf_x,pf_y,pf_theta,pf_v,pf_x_lo,pf_x_hi,pf_y_lo,pf_y_hi,pf_theta_lo,pf_theta_hi,pf_v_lo,"
    "pf_v_hi,pf_hull_x_lo,pf_hull_x_hi,pf_hull_y_lo,pf_hull_y_hi,pf_hull_theta_lo,"
    "pf_hull_theta_hi,pf_hull_v_lo,pf_hull_v_hi,pf_ess,pf_event,pf_contains";

namespace {

// Fields separated by commas, an absent value as an empty field.
struct csv_sink {
  std::ostream& out;
  bool first = true;

  // Every field passes through here, absent ones too. The comma goes before each field but the
  // first, so 1, absent, 2 comes out as "1,,2".
  std::ostream& next() {
    if (!first) out << ',';
    first = false;
    return out;
  }
  void whole(long long v) { next() << v; }
  void real(double v) { next() << round_trip(v); }
  void absent() { next(); }
  void phase(bool tracking) { next() << (tracking ? "tracking" : "startup"); }
  void status(estimate_status s) { next() << status_name(s); }
  void event(recovery_event e) { next() << event_name(e); }
  void particles(particle_event e) { next() << particle_event_name(e); }
};

std::vector<std::string> split_names(const char* list) {
  std::vector<std::string> names;
  std::string name;
  // The terminating zero closes the last name just as a comma closes the others: "a,b" gives two
  // names, and an empty list gives one empty name.
  for (const char* c = list;; ++c) {
    if (*c == ',' || *c == '\0') {
      names.push_back(name);
      name.clear();
      if (*c == '\0') return names;
    } else {
      name += *c;
    }
  }
}

}  // namespace

const char* status_name(estimate_status s) {
  switch (s) {
    case estimate_status::filling:
      return "filling";
    case estimate_status::ok:
      return "ok";
    case estimate_status::empty:
      return "empty";
  }
  return "";
}

const char* particle_event_name(particle_event e) {
  switch (e) {
    case particle_event::none:
      return "none";
    case particle_event::resampled:
      return "resampled";
    case particle_event::reinitialised:
      return "reinitialised";
  }
  return "";
}

std::vector<std::string> trace_column_names(const trace_layout& layout) {
  std::vector<std::string> names;
  // The set estimator's columns run from status to boxes.
  bool in_set = false;
  for (const std::string& name : split_names(trace_columns)) {
    in_set = in_set || name == "status";
    const bool left_out = (in_set && !layout.set) ||
                          (!layout.flags && (name == "flag" || name == "outliers")) ||
                          (!layout.waypoint && name == "waypoint");
    // Cleared only after left_out is known, so boxes itself still counts as a set column while
    // waypoint, the next name, does not.
    in_set = in_set && name != "boxes";
    if (!left_out) names.push_back(name);
  }
  const auto append = [&names](const char* list) {
    for (std::string& name : split_names(list)) names.push_back(std::move(name));
  };
  // Recovery goes before particles because trace_row_fields hands over their values in that order.
  if (layout.recovery) append(recovery_trace_columns);
  if (layout.particles) append(particle_trace_columns);
  return names;
}

void write_trace_header(std::ostream& out, const trace_layout& layout) {
  bool first = true;
  for (const std::string& name : trace_column_names(layout)) {
    if (!first) out << ',';
    first = false;
    out << name;
  }
  out << '\n';
}

void write_trace_row(std::ostream& out, int run, const step_record& r, const trace_layout& layout) {
  // A new sink for each row: its first flag starts true, so no row begins with a comma.
  csv_sink sink{out};
  trace_row_fields(sink, run, r, layout);
  out << '\n';
}

}  // namespace psse
