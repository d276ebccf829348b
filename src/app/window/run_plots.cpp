/*
 * Spreads each trace row over seven charts that share one time range. add() only buffers points
 * and widens the ranges; flush() hands the points to the graphs and the ranges to the views, which
 * ignore them for display while zoomed. Two things carry over from one add() to the next, the last
 * unwrapped heading and the last step's estimate, so rows must come in time order and reset() must
 * come before another run's rows.
 */
#include "app/window/run_plots.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>

#include "app/window/plot_series.h"
#include "app/window/plot_view.h"
#include "interval/interval.h"

namespace psse {

namespace {

constexpr int chart_height = 240;

// Dark, or told apart by shape as well as by hue, so that the curves
// stay apart in grey print.
const QColor truth_colour(0, 0, 0);
const QColor paving_colour(0, 90, 181);
const QColor estimate_colour(230, 97, 0);
const QColor wrong_colour(220, 50, 32);
const QColor confidence_colour(0, 120, 80);

// One pixel wide: a wider antialiased line is stroked as a path, several
// times slower.
QPen pen(const QColor& colour, Qt::PenStyle style = Qt::SolidLine) {
  QPen p(colour, 1, style);
  // A cosmetic pen keeps its width whatever scaling the painter applies.
  p.setCosmetic(true);
  return p;
}

// One graph of markers, however many readings.
QCPGraph* scatter(plot_view& view, const QString& name, const QColor& colour,
                  QCPScatterStyle::ScatterShape shape) {
  QCPGraph* graph = view.add_graph(name, QPen(colour));
  graph->setLineStyle(QCPGraph::lsNone);
  graph->setScatterStyle(QCPScatterStyle(shape, colour, colour, 5));
  return graph;
}

// A little room above and below the curves, none on the time axis.
value_range padded(const value_range& r) {
  // A range of 0 to 10 becomes -0.4 to 10.4. An empty range or a single value has no height to
  // take a share of and goes on unchanged.
  if (r.empty() || r.lo == r.hi) return r;
  const double room = 0.04 * (r.hi - r.lo);
  return {r.lo - room, r.hi + room};
}

// One of x, y, heading and speed: the true value, the paving's box and the
// estimate.
struct state_chart {
  // The view must stay the first member: members are initialised in the order of declaration, and
  // the three series below are built on it. The true value's graph is added after both bands are
  // constructed, so it is drawn over what they added before it.
  plot_view* view;
  band_series paving;
  band_series estimate;
  buffered_points truth;
  value_range values;

  state_chart(QWidget* parent, const QString& title, const QString& axis, const QString& truth_name)
      : view(new plot_view(title, axis, parent)),
        paving(*view, "paving box", band_series::look::area, pen(paving_colour),
               QColor(paving_colour.red(), paving_colour.green(), paving_colour.blue(), 60)),
        estimate(*view, "estimate, drawn at the next step", band_series::look::outline,
                 pen(estimate_colour, Qt::DashLine)),
        truth(view->add_graph(truth_name, pen(truth_colour))) {}

  void add(double t, double true_value, double lo, double hi) {
    truth.add(t, true_value);
    paving.add(t, lo, hi);
    // include() skips values that are not finite, so a missing bound does not spoil the value
    // axis.
    values.include(true_value);
    values.include(lo);
    values.include(hi);
  }
  void add_estimate(double t, double lo, double hi) {
    estimate.add(t, lo, hi);
    values.include(lo);
    values.include(hi);
  }
  void flush(const value_range& t) {
    paving.flush();
    estimate.flush();
    truth.flush();
    view->follow(t, padded(values));
  }
  void clear() {
    paving.clear();
    estimate.clear();
    truth.clear();
    values = {};
  }
};

// A step's estimate is the box the next step starts from (docs/trace.md),
// so it is drawn with the next step's true state.
struct pending_estimate {
  // Bounds in the order of charts::states: x, y, heading, speed. The heading's are already
  // unwrapped.
  std::array<double, 4> lo, hi;
};

}  // namespace

// The order of declaration matters here too: each view stands before the series and graphs made
// from it. The views are children of the column widget, which deletes them; the pointers here own
// nothing.
struct run_plots::charts {
  std::array<state_chart, 4> states;  // x, y, heading, speed
  plot_view* range_view;
  buffered_points genuine, wrong;
  value_range ranges;
  plot_view* outliers_view;
  buffered_points outliers;
  QCPGraph* tolerated;
  plot_view* confidence_view;
  buffered_points confidence;

  // The time seen since reset(), common to all the charts, so that unzoomed ones line up.
  value_range t;
  int m = 1, q = 0;
  std::optional<double> last_heading;
  std::optional<pending_estimate> estimate;

  explicit charts(QWidget* column)
      : states{state_chart(column, "Position x", "x (m)", "true x"),
               state_chart(column, "Position y", "y (m)", "true y"),
               state_chart(column, "Heading", "heading (rad)", "true heading, unwrapped"),
               state_chart(column, "Speed", "v (m/s)", "true v")},
        range_view(new plot_view("Sonar range", "d (m)", column)),
        genuine(scatter(*range_view, "genuine", paving_colour, QCPScatterStyle::ssDisc)),
        wrong(scatter(*range_view, "wrong (simulator's truth)", wrong_colour,
                      QCPScatterStyle::ssSquare)),
        outliers_view(new plot_view("Wrong readings in the observer's window", "readings", column)),
        outliers(outliers_view->add_graph("wrong readings in the window", pen(truth_colour))),
        tolerated(outliers_view->add_graph("", pen(wrong_colour, Qt::DashLine))),
        confidence_view(new plot_view("Confidence level", "bk", column)),
        confidence(confidence_view->add_graph("bk", pen(confidence_colour))) {}

  std::array<plot_view*, 7> views() const {
    return {states[0].view, states[1].view, states[2].view, states[3].view,
            range_view,     outliers_view,  confidence_view};
  }

  // The multiple of 2 pi that keeps the heading within pi of the last
  // step's, so that it does not jump at +-pi.
  double heading_shift(double theta) {
    // A heading that is not finite leaves last_heading alone, so the next finite one continues
    // from the last good value.
    if (!std::isfinite(theta)) return 0;
    double shift = 0;
    // With 3.1 last and -3.1 now, the difference 6.2 is 0.99 turns, rounded to 1: the shift is
    // 6.28 and the heading is drawn at 3.18, just past the last one.
    if (last_heading) shift = two_pi * std::round((*last_heading - theta) / two_pi);
    last_heading = theta + shift;
    return shift;
  }
};

run_plots::run_plots(QWidget* parent) : QWidget(parent) {
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  // Made without a parent; setWidget() below gives it to the scroll area.
  auto* column = new QWidget;
  charts_ = std::make_unique<charts>(column);

  auto* column_layout = new QVBoxLayout(column);
  // In the order of charts::views(), since the loop pairs the two by index.
  const std::array<const char*, 7> names = {"plot_x",         "plot_y",     "plot_heading",
                                            "plot_speed",     "plot_range", "plot_outliers",
                                            "plot_confidence"};
  const std::array<plot_view*, 7> views = charts_->views();
  for (std::size_t i = 0; i < views.size(); ++i) {
    views[i]->setObjectName(names[i]);
    views[i]->setMinimumHeight(chart_height);
    column_layout->addWidget(views[i]);
  }
  scroll->setWidget(column);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  reset(1, 0);
}

// Defined here because unique_ptr needs the complete charts type to delete it. The series go
// first, while their views still exist: the base class deletes the child widgets afterwards.
run_plots::~run_plots() = default;

void run_plots::reset(int m, int q) {
  charts& c = *charts_;
  for (state_chart& s : c.states) s.clear();
  c.genuine.clear();
  c.wrong.clear();
  c.ranges = {};
  c.outliers.clear();
  c.tolerated->data()->clear();
  c.tolerated->setName(QString("q = %1 (tolerated)").arg(q));
  c.confidence.clear();
  c.t = {};
  // At least 1, so that the outlier chart's axis from 0 to m has some height.
  c.m = std::max(m, 1);
  c.q = q;
  c.last_heading.reset();
  c.estimate.reset();
  for (plot_view* view : c.views()) {
    view->set_cursor(std::nullopt);
    // The zoom goes before the flush below, so that the views take its ranges at once.
    view->reset_zoom();
  }
  flush();
}

void run_plots::add(const trace_row& row) {
  charts& c = *charts_;
  const double t = row.t;
  c.t.include(t);

  const double shift = c.heading_shift(row.theta);
  const std::array<double, 4> truth = {row.x, row.y, row.theta + shift, row.v};
  // The paving's heading bounds move by the same whole turns as the true heading, otherwise box
  // and curve would part after the first crossing of pi. Bounds lie in pairs, the lower at 2 * i
  // and the upper at 2 * i + 1.
  const std::array<double, 4> offset = {0, 0, shift, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    state_chart& s = c.states[i];
    s.add(t, truth[i], row.pav[2 * i] + offset[i], row.pav[2 * i + 1] + offset[i]);
    // This still holds the previous row's estimate: it has to be drawn at this row's time before
    // the code below replaces it.
    if (c.estimate) {
      s.add_estimate(t, c.estimate->lo[i], c.estimate->hi[i]);
    } else {
      // With nothing pending, as at a run's first step, the band gets a gap at this time.
      s.estimate.add_gap(t);
    }
  }
  // Only an estimate made from a paving is a prediction; a filling step's
  // is the observer's bounds.
  c.estimate.reset();
  if (row.status == estimate_status::ok && row.has_estimate()) {
    pending_estimate& e = c.estimate.emplace();
    for (std::size_t i = 0; i < 4; ++i) {
      // This step's shift is right even though the box is drawn at the next step: if theta wraps
      // in between, the shift changes but the unwrapped heading runs on from here.
      e.lo[i] = row.est[2 * i] + offset[i];
      e.hi[i] = row.est[2 * i + 1] + offset[i];
    }
  }

  (row.flag == 1 ? c.genuine : c.wrong).add(t, row.d);
  // Genuine and wrong readings widen one range, so a wrong reading far off stays in view.
  c.ranges.include(row.d);
  c.outliers.add(t, row.outliers);
  c.confidence.add(t, row.bk);
}

void run_plots::flush() {
  charts& c = *charts_;
  for (state_chart& s : c.states) s.flush(c.t);
  c.genuine.flush();
  c.wrong.flush();
  c.range_view->follow(c.t, padded(c.ranges));
  c.outliers.flush();
  // Two points are enough for the level line at q, and they are replaced at each flush as the run
  // grows. Before the first row the time range is still infinite, so no line is set.
  if (!c.t.empty()) c.tolerated->setData({c.t.lo, c.t.hi}, {double(c.q), double(c.q)}, true);
  // A fixed axis from 0 to m, the window's length, rather than one fitted to the counts; the
  // confidence below likewise keeps 0 to 1.
  c.outliers_view->follow(c.t, {0, double(c.m)});
  c.confidence.flush();
  c.confidence_view->follow(c.t, {0, 1});
}

void run_plots::set_cursor(std::optional<double> t) {
  for (plot_view* view : charts_->views()) view->set_cursor(t);
}

void run_plots::show_rows(const std::vector<trace_row>& rows, int m, int q) {
  // The reset empties the charts and clears the carried heading and estimate; the rows are then
  // buffered and drawn by a single flush.
  reset(m, q);
  for (const trace_row& row : rows) add(row);
  flush();
}

}  // namespace psse
