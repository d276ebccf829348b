// After a run, a time slider through its steps: the chosen step's trace
// row shown as the trace writes it, and the step handed to whoever draws
// it (the plots' cursor, the vehicle and its box on the basin panes).
#pragma once

#include <QWidget>
#include <cstddef>
#include <functional>

#include "app/run/recorded_trace.h"

class QLabel;
class QSlider;
class QTableWidget;

namespace psse {

class replay_panel : public QWidget {
 public:
  explicit replay_panel(QWidget* parent = nullptr);

  // The rows [first, first + count) of the trace; it must outlive the
  // panel's use of it, until clear().
  void show_rows(const recorded_trace& trace, std::size_t first, std::size_t count);
  void clear();
  bool active() const { return trace_ != nullptr; }

  // The step chosen, as an index into the trace.
  std::function<void(std::size_t row)> on_row;

  QSlider* slider() const { return slider_; }
  // The trace row's fields as shown, column by column.
  QStringList shown_fields() const;

 private:
  void choose(int position);

  QSlider* slider_;
  QLabel* where_;
  QTableWidget* row_;
  const recorded_trace* trace_ = nullptr;
  std::size_t first_ = 0;
};

}  // namespace psse
