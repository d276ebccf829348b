// A per-step trace of a run as CSV, for comparing runs number for number:
// every double is written so that it reads back as the same double.
#pragma once

#include <ostream>
#include <string>

#include "app/run_simulation.h"

namespace psse {

// The header line's columns, in order.
extern const char* const trace_columns;

// Shortest text that reads back as the same double; inf and -inf.
std::string round_trip(double value);

// Whether the box holds the true state the step measured from.
bool holds_true_state(const box& B, const step_record& record);

void write_trace_header(std::ostream& out);
void write_trace_row(std::ostream& out, int run, const step_record& record);

}  // namespace psse
