// The columns of a run's trace (app/trace_csv.h) gathered step by step in
// plain vectors, so that each becomes one numpy array when the run is done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/run/run_simulation.h"
#include "app/run/trace_csv.h"

namespace psse {

// Columns of whole numbers, always present.
struct whole_column {
  std::string name;
  std::vector<std::int64_t> values;
};

// Columns of doubles; NaN where the trace has an empty field.
struct real_column {
  std::string name;
  std::vector<double> values;
};

struct trace_columns_data {
  // In the trace's order, split by kind; `column_order` keeps that order.
  std::vector<whole_column> whole;
  std::vector<real_column> real;
  std::vector<std::uint8_t> phase;   // index into phase_names
  std::vector<std::uint8_t> status;  // index into status_names
  // With the recovery columns only: index into recovery_names.
  std::vector<std::uint8_t> recovery;
  // With the particle filter's columns only: index into particle_event_names.
  std::vector<std::uint8_t> pf_event;
  std::vector<std::string> column_order;
  trace_layout layout;

  explicit trace_columns_data(const trace_layout& columns = {});
  void add(int run, const step_record& record);
  std::size_t rows() const { return phase.size(); }

  // Where each field of a row goes, in the trace's order: its kind's list
  // and its place there.
  struct field_place {
    bool whole = false;
    std::size_t index = 0;
  };
  std::vector<field_place> field_places;
};

extern const char* const phase_names[2];
extern const char* const status_names[3];
// In the order of recovery_event.
extern const char* const recovery_names[4];
extern const char* const particle_event_names[3];

}  // namespace psse
