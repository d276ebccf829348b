// A per-step trace of a run as CSV, for comparing runs number for number:
// every double is written so that it reads back as the same double.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/run/run_simulation.h"
#include "config/number_text.h"
#include "observer/recovery.h"
#include "particles/particle_filter.h"

namespace psse {

// The header line's columns, in order, of a run of the set estimator.
extern const char* const trace_columns;
// The columns after them in the trace of a run with a recovery rule.
extern const char* const recovery_trace_columns;
// The particle filter's columns, last, in the trace of a run that has it.
extern const char* const particle_trace_columns;

// Which columns a trace has. A run of the set estimator alone without a
// recovery rule has the columns it always had, byte for byte.
struct trace_layout {
  bool set = true;         // status to boxes: the set estimator's columns
  bool recovery = false;   // q_used, recovery
  bool particles = false;  // pf_*
  // Recorded readings may lack the simulator's flags and the controller:
  // then there is no flag, outliers nor waypoint column.
  bool flags = true;
  bool waypoint = true;
};

// "filling", "ok", "empty": the trace's status column.
const char* status_name(estimate_status status);
// "none", "resampled", "reinitialised": the pf_event column.
const char* particle_event_name(particle_event event);

// The column names of a layout, in order.
std::vector<std::string> trace_column_names(const trace_layout& layout);

// The fields of one step's row, in the order of trace_column_names, handed
// to a sink: whole(long long), real(double), absent() for a value that does
// not exist at that step, phase(bool tracking), status(estimate_status),
// event(recovery_event) and particles(particle_event). One list for the CSV
// and for every other form of the trace.
template <class Sink>
void trace_row_fields(Sink& sink, int run, const step_record& r, const trace_layout& layout) {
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
  const auto real_or_absent = [&sink](double v, bool present) {
    if (present) {
      sink.real(v);
    } else {
      sink.absent();
    }
  };
  sink.whole(run);
  sink.whole(r.k);
  sink.real(r.t);
  sink.phase(r.tracking);
  real_or_absent(r.x, r.has_truth);
  real_or_absent(r.y, r.has_truth);
  sink.real(r.theta);
  real_or_absent(r.v, r.has_truth);
  sink.real(r.reading.d);
  sink.real(r.reading.alpha);
  if (layout.flags) sink.whole(r.reading.flag);
  sink.real(r.u1);
  sink.real(r.u2);
  if (layout.set) {
    const observer& obs = *r.obs;
    const bool ok = r.outcome.status == estimate_status::ok;
    sink.status(r.outcome.status);
    box_fields(r.outcome.paving, ok);
    box_fields(obs.estimate, !is_empty(obs.estimate));
    if (ok && r.has_truth) {
      sink.whole(holds_true_state(r.outcome.paving, r) ? 1 : 0);
    } else {
      sink.absent();
    }
    if (layout.flags) sink.whole(outliers_in_window(obs));
    sink.real(obs.bk);
    sink.real(obs.alpha_bk);
    sink.whole(r.outcome.boxes_taken);
  }
  if (layout.waypoint) sink.whole(r.waypoint);
  if (layout.recovery) {
    sink.whole(r.outcome.q_used);
    sink.event(r.outcome.recovery);
  }
  if (!layout.particles) return;
  const particle_estimate& p = *r.particles;
  for (double mean : p.mean) sink.real(mean);
  box_fields(p.central, true);
  box_fields(p.hull, true);
  sink.real(p.ess);
  sink.particles(p.event);
  if (r.has_truth) {
    sink.whole(holds_true_state(p.central, r) ? 1 : 0);
  } else {
    sink.absent();
  }
}

void write_trace_header(std::ostream& out, const trace_layout& layout = {});
void write_trace_row(std::ostream& out, int run, const step_record& record,
                     const trace_layout& layout = {});

}  // namespace psse
