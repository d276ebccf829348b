/*
 * Writes a trace as CSV with one fixed set of columns: a header line from trace_columns, then a
 * row per step record. Rows are streamed field by field with their commas written by hand, so the
 * order in trace_columns and in write_trace_row must change together. A value that does not exist
 * at a step leaves its field empty, which keeps later columns in place.
 */
#include "app/trace_csv.h"

#include <charconv>

namespace psse {

const char* const trace_columns =
    "run,k,t,phase,x,y,theta,v,d,alpha,flag,u1,u2,status,pav_x_lo,pav_x_hi,pav_y_lo,pav_y_hi,"
    "pav_theta_lo,pav_theta_hi,pav_v_lo,pav_v_hi,est_x_lo,est_x_hi,est_y_lo,est_y_hi,"
    "est_theta_lo,est_theta_hi,est_v_lo,est_v_hi,contains,outliers,bk,alpha_bk,boxes,waypoint";

namespace {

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

// Eight fields: the four components' bounds, or empty fields.
void write_box(std::ostream& out, const box& B, bool present) {
  // Each field brings its own leading comma, so an absent box writes eight commas, as many as a
  // present one.
  for (int i = 1; i <= 4; ++i) {
    if (present) {
      out << ',' << round_trip(B[i].inf) << ',' << round_trip(B[i].sup);
    } else {
      out << ",,";
    }
  }
}

}  // namespace

std::string round_trip(double value) {
  // The longest shortest-form doubles, such as -2.2250738585072014e-308, take 24 characters, so
  // the buffer has room. An error would give an empty string.
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

bool holds_true_state(const box& B, const step_record& r) {
  if (B.dim() < 4 || is_empty(B)) return false;
  const double truth[] = {r.x, r.y, r.theta, r.v};
  for (int i = 1; i <= 4; ++i) {
    // A value on a bound counts as inside; a NaN fails the comparison and counts as outside.
    if (!(B[i].inf <= truth[i - 1] && truth[i - 1] <= B[i].sup)) return false;
  }
  return true;
}

void write_trace_header(std::ostream& out) { out << trace_columns << '\n'; }

void write_trace_row(std::ostream& out, int run, const step_record& r) {
  const observer& obs = *r.obs;
  const bool ok = r.outcome.status == estimate_status::ok;
  out << run << ',' << r.k << ',' << round_trip(r.t) << ',' << (r.tracking ? "tracking" : "startup")
      << ',' << round_trip(r.x) << ',' << round_trip(r.y) << ',' << round_trip(r.theta) << ','
      << round_trip(r.v) << ',' << round_trip(r.reading.d) << ',' << round_trip(r.reading.alpha)
      << ',' << r.reading.flag << ',' << round_trip(r.u1) << ',' << round_trip(r.u2) << ','
      << status_name(r.outcome.status);
  write_box(out, r.outcome.paving, ok);
  write_box(out, obs.estimate, !is_empty(obs.estimate));
  out << ',';
  // Without an ok outcome the field stays empty, which differs from 0: that means a paving that
  // missed the true state.
  if (ok) out << (holds_true_state(r.outcome.paving, r) ? 1 : 0);
  out << ',' << outliers_in_window(obs) << ',' << round_trip(obs.bk) << ','
      << round_trip(obs.alpha_bk) << ',' << r.outcome.boxes_taken << ',' << r.waypoint << '\n';
}

}  // namespace psse
