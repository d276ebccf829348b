// A per-step trace of a run as CSV, for comparing runs number for number:
// every double is written so that it reads back as the same double.
#pragma once

#include <ostream>
#include <string>

#include "app/run/run_simulation.h"
#include "config/number_text.h"
#include "observer/recovery.h"

namespace psse {

// The header line's columns, in order.
extern const char* const trace_columns;
// The columns after them in the trace of a run with a recovery rule.
extern const char* const recovery_trace_columns;

// "filling", "ok", "empty": the trace's status column.
const char* status_name(estimate_status status);

// The fields of one step's row, in the order of trace_columns, handed to a
// sink: whole(long long), real(double), absent() for a value that does not
// exist at that step, phase(bool tracking), status(estimate_status) and,
// with_recovery, event(recovery_event). One list for the CSV and for every
// other form of the trace.
template <class Sink>
void trace_row_fields(Sink& sink, int run, const step_record& r, bool with_recovery) {
  const observer& obs = *r.obs;
  const bool ok = r.outcome.status == estimate_status::ok;
  const auto box_fields = [&sink](const box& B, bool present) {
    for (int i = 1; i <= 4; ++i) {
      if (present) {
        sink.real(B[i].inf);
        sink.real(B[i].sup);
      } else {
        sink.absent();
        sink.absent();
      }
    }
  };
  sink.whole(run);
  sink.whole(r.k);
  sink.real(r.t);
  sink.phase(r.tracking);
  for (double v : {r.x, r.y, r.theta, r.v, r.reading.d, r.reading.alpha}) sink.real(v);
  sink.whole(r.reading.flag);
  sink.real(r.u1);
  sink.real(r.u2);
  sink.status(r.outcome.status);
  box_fields(r.outcome.paving, ok);
  box_fields(obs.estimate, !is_empty(obs.estimate));
  if (ok) {
    sink.whole(holds_true_state(r.outcome.paving, r) ? 1 : 0);
  } else {
    sink.absent();
  }
  sink.whole(outliers_in_window(obs));
  sink.real(obs.bk);
  sink.real(obs.alpha_bk);
  sink.whole(r.outcome.boxes_taken);
  sink.whole(r.waypoint);
  if (!with_recovery) return;
  sink.whole(r.outcome.q_used);
  sink.event(r.outcome.recovery);
}

// Without a recovery rule the trace has the columns it always had, byte for
// byte.
void write_trace_header(std::ostream& out, bool with_recovery = false);
void write_trace_row(std::ostream& out, int run, const step_record& record,
                     bool with_recovery = false);

}  // namespace psse
