#include "app/run/recorded_trace.h"

#include <sstream>

#include "app/run/trace_csv.h"

namespace psse {

namespace {

// Fills a row's fields in the trace's column order.
struct row_sink {
  trace_row& row;
  int field = 0;

  double* real_slot() {
    // run, k, t, phase, x, y, theta, v, d, alpha, flag, u1, u2, status,
    // 8 paving ends, 8 estimate ends, contains, outliers, bk, alpha_bk,
    // boxes, waypoint[, q_used, recovery].
    switch (field) {
      case 2:
        return &row.t;
      case 4:
        return &row.x;
      case 5:
        return &row.y;
      case 6:
        return &row.theta;
      case 7:
        return &row.v;
      case 8:
        return &row.d;
      case 9:
        return &row.alpha;
      case 11:
        return &row.u1;
      case 12:
        return &row.u2;
      case 30:
        return &row.contains;
      case 32:
        return &row.bk;
      case 33:
        return &row.alpha_bk;
      default:
        if (field >= 14 && field < 22) return &row.pav[field - 14];
        if (field >= 22 && field < 30) return &row.est[field - 22];
        return nullptr;
    }
  }
  void whole(long long v) {
    switch (field) {
      case 0:
        row.run = static_cast<int>(v);
        break;
      case 1:
        row.k = static_cast<int>(v);
        break;
      case 10:
        row.flag = static_cast<int>(v);
        break;
      case 30:
        row.contains = static_cast<double>(v);
        break;
      case 31:
        row.outliers = static_cast<int>(v);
        break;
      case 34:
        row.boxes = v;
        break;
      case 35:
        row.waypoint = static_cast<int>(v);
        break;
      case 36:
        row.q_used = static_cast<int>(v);
        break;
      default:
        break;
    }
    ++field;
  }
  void real(double v) {
    if (double* slot = real_slot()) *slot = v;
    ++field;
  }
  void absent() {
    if (double* slot = real_slot()) *slot = absent_value;
    ++field;
  }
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
