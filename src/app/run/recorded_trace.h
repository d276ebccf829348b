// A run's trace kept in memory as it goes, for the window's plots, its
// replay and "Export trace": every row as values, and as the CSV line that
// `psse run --trace` writes for it, so an export has the same bytes.
#pragma once

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "app/run/step_record.h"
#include "app/run/trace_csv.h"
#include "observer/recovery.h"

namespace psse {

inline constexpr double absent_value = std::numeric_limits<double>::quiet_NaN();

// One step of the trace (docs/trace.md); NaN where the CSV has an empty
// field (the boxes of a step without them, `contains` outside tracking).
struct trace_row {
  int run = 0, k = 0;
  double t = 0;
  bool tracking = false;
  double x = 0, y = 0, theta = 0, v = 0;  // the true state
  double d = 0, alpha = 0;
  int flag = 1;  // 1 genuine, 0 wrong: the simulator's truth
  double u1 = 0, u2 = 0;
  estimate_status status = estimate_status::filling;
  // x, y, theta, v, each lower then upper end.
  double pav[8]{};
  double est[8]{};
  double contains = absent_value;  // 1, 0 or absent
  int outliers = 0;
  double bk = 0, alpha_bk = 0;
  long long boxes = 0;
  int waypoint = 0;
  // Only in the trace of a run with a recovery rule; these values otherwise.
  int q_used = 0;
  recovery_event recovery = recovery_event::none;
  // Only in the trace of a run with the particle filter.
  double pf_mean[4]{};
  double pf_central[8]{};
  double pf_hull[8]{};
  double pf_ess = 0;
  particle_event pf_event = particle_event::none;
  double pf_contains = absent_value;

  bool has_paving() const { return !std::isnan(pav[0]); }
  bool has_estimate() const { return !std::isnan(est[0]); }
};

trace_row trace_row_of(int run, const step_record& record, const trace_layout& layout = {});

class recorded_trace {
 public:
  explicit recorded_trace(const trace_layout& layout = {}) : layout_(layout) {}

  const trace_layout& layout() const { return layout_; }
  void clear();
  void add(int run, const step_record& record);

  const std::vector<trace_row>& rows() const { return rows_; }
  bool empty() const { return rows_.empty(); }
  std::size_t size() const { return rows_.size(); }
  // The CSV of that row, without its line end.
  const std::string& csv_line(std::size_t i) const { return lines_[i]; }
  // The header and every row, as `psse run --trace` writes them.
  void write_csv(std::ostream& out) const;

 private:
  std::vector<trace_row> rows_;
  std::vector<std::string> lines_;
  trace_layout layout_;
};

}  // namespace psse
