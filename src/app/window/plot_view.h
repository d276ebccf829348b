// One chart of the run's plots: time on x, titled axes, a legend, a
// rubber-band zoom that a right click or a double click undoes, and the
// replay's cursor. While the user has zoomed, the chart stops following
// the run; undoing the zoom makes it follow again.
#pragma once

#include <QChartView>
#include <QString>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

class QAbstractSeries;
class QLineSeries;
class QValueAxis;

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

class plot_view : public QChartView {
 public:
  plot_view(const QString& title, const QString& value_title, QWidget* parent);

  // A chart draws its series in the order they came, so an area added
  // later is put back under every line.
  void add_line(QAbstractSeries* series, bool in_legend = true);
  void add_area(QAbstractSeries* series, bool in_legend = true);
  void remove(QAbstractSeries* series);

  // Shows these ranges, unless the user has zoomed: then they are kept for
  // when the zoom is undone.
  void follow(const value_range& t, const value_range& value);
  void reset_zoom();
  bool zoomed() const { return zoomed_; }

  void set_cursor(std::optional<double> t);

  QValueAxis* time_axis() const { return time_axis_; }
  QValueAxis* value_axis() const { return value_axis_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void attach(QAbstractSeries* series, bool in_legend);
  void show_ranges();
  void place_cursor();

  QValueAxis* time_axis_;
  QValueAxis* value_axis_;
  QLineSeries* cursor_;
  std::optional<double> cursor_t_;
  struct line {
    QAbstractSeries* series;
    bool in_legend;
  };
  std::vector<line> lines_;
  value_range followed_t_, followed_value_;
  bool zoomed_ = false;
  bool setting_ranges_ = false;
};

}  // namespace psse
