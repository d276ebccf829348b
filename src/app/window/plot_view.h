// One chart of the run's plots: time on x, titled axes, a legend, the
// replay's cursor, and the user's zoom: drag a rectangle, Ctrl+wheel or
// Shift+drag along time; a right click or a double click undoes it. While
// the user has zoomed, the chart stops following the run; undoing the zoom
// makes it follow again.
#pragma once

#include <qcustomplot.h>

#include <QString>
#include <cmath>
#include <limits>
#include <optional>

namespace psse {

// The smallest and largest finite value seen; empty until one is.
struct value_range {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();

  bool empty() const { return lo > hi; }
  void include(double v) {
    if (!std::isfinite(v)) return;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
};

class plot_view : public QCustomPlot {
 public:
  plot_view(const QString& title, const QString& value_title, QWidget* parent);

  // Graphs are drawn in the order they are added: a band first, under the
  // lines.
  QCPGraph* add_graph(const QString& name, const QPen& pen, bool in_legend = true);

  // Shows these ranges, unless the user has zoomed: then they are kept for
  // when the zoom is undone.
  void follow(const value_range& t, const value_range& value);
  void reset_zoom();
  bool zoomed() const { return zoomed_; }

  void set_cursor(std::optional<double> t);

  // Draws the graphs anew when the chart is next painted.
  void redraw();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void show_ranges();

  QCPItemStraightLine* cursor_;
  value_range followed_t_, followed_value_;
  bool zoomed_ = false;
  bool setting_ranges_ = false;
  bool stale_ = true;  // drawn before the last change
};

}  // namespace psse
