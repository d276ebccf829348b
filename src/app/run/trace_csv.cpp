#include "app/run/trace_csv.h"

#include <charconv>

namespace psse {

const char* const trace_columns =
    "run,k,t,phase,x,y,theta,v,d,alpha,flag,u1,u2,status,pav_x_lo,pav_x_hi,pav_y_lo,pav_y_hi,"
    "pav_theta_lo,pav_theta_hi,pav_v_lo,pav_v_hi,est_x_lo,est_x_hi,est_y_lo,est_y_hi,"
    "est_theta_lo,est_theta_hi,est_v_lo,est_v_hi,contains,outliers,bk,alpha_bk,boxes,waypoint";
const char* const recovery_trace_columns = "q_used,recovery";

namespace {

// Fields separated by commas, an absent value as an empty field.
struct csv_sink {
  std::ostream& out;
  bool first = true;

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
};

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

void write_trace_header(std::ostream& out, bool with_recovery) {
  out << trace_columns;
  if (with_recovery) out << ',' << recovery_trace_columns;
  out << '\n';
}

void write_trace_row(std::ostream& out, int run, const step_record& r, bool with_recovery) {
  csv_sink sink{out};
  trace_row_fields(sink, run, r, with_recovery);
  out << '\n';
}

}  // namespace psse
