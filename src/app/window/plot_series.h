// The series of the run's plots, fed at every step and drawn at each
// flush: a step appends to a list, and a chart redraws once per flush.
#pragma once

#include <QBrush>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QString>
#include <cmath>
#include <vector>

class QAbstractSeries;
class QLineSeries;
class QXYSeries;

namespace psse {

class plot_view;

// A line or a scatter; a value that is not finite is left out.
class buffered_points {
 public:
  explicit buffered_points(QXYSeries* series) : series_(series) {}

  void add(double t, double value) {
    if (std::isfinite(value)) pending_.append({t, value});
  }
  void flush();
  void clear();
  QXYSeries* series() const { return series_; }

 private:
  QXYSeries* series_;
  QList<QPointF> pending_;
};

// The band between a lower and an upper curve, absent at some steps. An
// area cannot have a gap, so each stretch between gaps is an area (or a
// pair of lines) of its own. Only the first stretch is in the legend, and
// it stays on the chart, empty, after a clear: the legend does not change
// as a run goes on.
class band_series {
 public:
  enum class look { area, outline };
  band_series(plot_view& view, const QString& name, look shape, const QPen& pen,
              const QBrush& fill = {});

  // A step whose bounds are not both finite is a gap.
  void add(double t, double lo, double hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) return add_gap();
    if (gap_) stretch_starts_.push_back(lower_.size());
    gap_ = false;
    started_ = true;
    lower_.append({t, lo});
    upper_.append({t, hi});
  }
  void add_gap() { gap_ = started_; }
  void flush();
  void clear();

 private:
  struct stretch {
    QAbstractSeries* shown;  // the area, or the upper line of an outline
    QLineSeries* lower;
    QLineSeries* upper;
  };
  void add_stretch();
  void append_to_last(qsizetype begin, qsizetype end);

  plot_view& view_;
  QString name_;
  look look_;
  QPen pen_;
  QBrush fill_;
  std::vector<stretch> stretches_;
  QList<QPointF> lower_, upper_;
  std::vector<qsizetype> stretch_starts_;  // where a pending stretch begins
  bool started_ = false;                   // a point since the last clear
  bool gap_ = false;                       // the next point begins a stretch
};

}  // namespace psse
