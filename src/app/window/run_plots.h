// The run's live plots with axes: the true state and its paving's box
// against time, the sonar's readings, the wrong readings in the observer's
// window and the confidence level. A step only buffers its points; the
// charts take them in at each flush, so a run is not slowed by its plots.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "app/run/recorded_trace.h"

namespace psse {

class run_plots : public QWidget {
 public:
  explicit run_plots(QWidget* parent = nullptr);
  ~run_plots() override;

  // A new start of a run: every point goes, the cursor too, and every
  // chart follows the run again. m is the observer's window length, q the
  // wrong readings it tolerates.
  void reset(int m, int q);
  // Called at every step: no chart work.
  void add(const trace_row& row);
  // Draws the points added since the last flush; each chart not zoomed by
  // the user then shows the whole run so far.
  void flush();
  // The replay's time, as a vertical line on every chart; none when absent.
  void set_cursor(std::optional<double> t);
  // One recorded run's rows drawn anew.
  void show_rows(const std::vector<trace_row>& rows, int m, int q);

 private:
  struct charts;
  std::unique_ptr<charts> charts_;
};

}  // namespace psse
