// The graphs of the run's plots, fed at every step and drawn at each
// flush: a step appends to a list, and a flush hands the list to its graph
// at once.
#pragma once

#include <qcustomplot.h>

#include <QBrush>
#include <QPen>
#include <QString>
#include <QVector>
#include <cmath>
#include <limits>

namespace psse {

class plot_view;

// A line or a scatter; a value that is not finite is left out.
class buffered_points {
 public:
  explicit buffered_points(QCPGraph* graph) : graph_(graph) {}

  void add(double t, double value) {
    if (std::isfinite(value)) pending_.push_back({t, value});
  }
  void flush();
  void clear();
  QCPGraph* graph() const { return graph_; }

 private:
  QCPGraph* graph_;
  QVector<QCPGraphData> pending_;
};

// The band between a lower and an upper curve, absent at some steps: a
// filled area between them, or the two curves alone. A NaN point breaks a
// graph's line and fill, so a gap is one NaN point, at the first step
// without bounds.
class band_series {
 public:
  enum class look { area, outline };
  band_series(plot_view& view, const QString& name, look shape, const QPen& pen,
              const QBrush& fill = {});

  // A step whose bounds are not both finite is a gap.
  void add(double t, double lo, double hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) return add_gap(t);
    gap_ = false;
    lower_.push_back({t, lo});
    upper_.push_back({t, hi});
  }
  void add_gap(double t) {
    if (gap_) return;
    gap_ = true;
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    lower_.push_back({t, none});
    upper_.push_back({t, none});
  }
  void flush();
  void clear();

  QCPGraph* lower() const { return lower_graph_; }
  QCPGraph* upper() const { return upper_graph_; }

 private:
  QCPGraph* lower_graph_;
  QCPGraph* upper_graph_;
  QVector<QCPGraphData> lower_, upper_;
  bool gap_ = true;  // no point since the last gap, or since the start
};

}  // namespace psse
