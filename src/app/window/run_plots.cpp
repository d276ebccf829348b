#include "app/window/run_plots.h"

#include <QLineSeries>
#include <QScatterSeries>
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

QPen pen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine) {
  QPen p(colour, width, style);
  p.setCosmetic(true);
  return p;
}

QLineSeries* line(const QString& name, const QPen& p) {
  auto* series = new QLineSeries;
  series->setName(name);
  series->setPen(p);
  return series;
}

QScatterSeries* scatter(const QString& name, const QColor& colour,
                        QScatterSeries::MarkerShape shape) {
  auto* series = new QScatterSeries;
  series->setName(name);
  series->setColor(colour);
  series->setBorderColor(colour);
  series->setMarkerShape(shape);
  series->setMarkerSize(5);
  return series;
}

// A little room above and below the curves, none on the time axis.
value_range padded(const value_range& r) {
  if (r.empty() || r.lo == r.hi) return r;
  const double room = 0.04 * (r.hi - r.lo);
  return {r.lo - room, r.hi + room};
}

// One of x, y, heading and speed: the true value, the paving's box and the
// estimate.
struct state_chart {
  plot_view* view;
  band_series paving;
  band_series estimate;
  buffered_points truth;
  value_range values;

  state_chart(QWidget* parent, const QString& title, const QString& axis, const QString& truth_name)
      : view(new plot_view(title, axis, parent)),
        paving(*view, "paving box", band_series::look::area, pen(paving_colour, 1),
               QColor(paving_colour.red(), paving_colour.green(), paving_colour.blue(), 60)),
        estimate(*view, "estimate, drawn at the next step", band_series::look::outline,
                 pen(estimate_colour, 1, Qt::DashLine)),
        truth(line(truth_name, pen(truth_colour, 1.5))) {
    view->add_line(truth.series());
  }

  void add(double t, double true_value, double lo, double hi) {
    truth.add(t, true_value);
    paving.add(t, lo, hi);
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
  std::array<double, 4> lo, hi;
};

}  // namespace

struct run_plots::charts {
  std::array<state_chart, 4> states;  // x, y, heading, speed
  plot_view* range_view;
  buffered_points genuine, wrong;
  value_range ranges;
  plot_view* outliers_view;
  buffered_points outliers;
  QLineSeries* tolerated;
  plot_view* confidence_view;
  buffered_points confidence;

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
        genuine(scatter("genuine", paving_colour, QScatterSeries::MarkerShapeCircle)),
        wrong(scatter("wrong (simulator's truth)", wrong_colour,
                      QScatterSeries::MarkerShapeRectangle)),
        outliers_view(new plot_view("Wrong readings in the observer's window", "readings", column)),
        outliers(line("wrong readings in the window", pen(truth_colour, 1.5))),
        tolerated(line("", pen(wrong_colour, 1.5, Qt::DashLine))),
        confidence_view(new plot_view("Confidence level", "bk", column)),
        confidence(line("bk", pen(confidence_colour, 1.5))) {
    range_view->add_line(genuine.series());
    range_view->add_line(wrong.series());
    outliers_view->add_line(outliers.series());
    outliers_view->add_line(tolerated);
    confidence_view->add_line(confidence.series());
  }

  std::array<plot_view*, 7> views() const {
    return {states[0].view, states[1].view, states[2].view, states[3].view,
            range_view,     outliers_view,  confidence_view};
  }

  // The multiple of 2 pi that keeps the heading within pi of the last
  // step's, so that it does not jump at +-pi.
  double heading_shift(double theta) {
    if (!std::isfinite(theta)) return 0;
    double shift = 0;
    if (last_heading) shift = two_pi * std::round((*last_heading - theta) / two_pi);
    last_heading = theta + shift;
    return shift;
  }
};

run_plots::run_plots(QWidget* parent) : QWidget(parent) {
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  auto* column = new QWidget;
  charts_ = std::make_unique<charts>(column);

  auto* column_layout = new QVBoxLayout(column);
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

run_plots::~run_plots() = default;

void run_plots::reset(int m, int q) {
  charts& c = *charts_;
  for (state_chart& s : c.states) s.clear();
  c.genuine.clear();
  c.wrong.clear();
  c.ranges = {};
  c.outliers.clear();
  c.tolerated->clear();
  c.tolerated->setName(QString("q = %1 (tolerated)").arg(q));
  c.confidence.clear();
  c.t = {};
  c.m = std::max(m, 1);
  c.q = q;
  c.last_heading.reset();
  c.estimate.reset();
  for (plot_view* view : c.views()) {
    view->set_cursor(std::nullopt);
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
  const std::array<double, 4> offset = {0, 0, shift, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    state_chart& s = c.states[i];
    s.add(t, truth[i], row.pav[2 * i] + offset[i], row.pav[2 * i + 1] + offset[i]);
    if (c.estimate) {
      s.add_estimate(t, c.estimate->lo[i], c.estimate->hi[i]);
    } else {
      s.estimate.add_gap();
    }
  }
  // Only an estimate made from a paving is a prediction; a filling step's
  // is the observer's bounds.
  c.estimate.reset();
  if (row.status == estimate_status::ok && row.has_estimate()) {
    pending_estimate& e = c.estimate.emplace();
    for (std::size_t i = 0; i < 4; ++i) {
      e.lo[i] = row.est[2 * i] + offset[i];
      e.hi[i] = row.est[2 * i + 1] + offset[i];
    }
  }

  (row.flag == 1 ? c.genuine : c.wrong).add(t, row.d);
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
  if (!c.t.empty()) c.tolerated->replace({{c.t.lo, double(c.q)}, {c.t.hi, double(c.q)}});
  c.outliers_view->follow(c.t, {0, double(c.m)});
  c.confidence.flush();
  c.confidence_view->follow(c.t, {0, 1});
}

void run_plots::set_cursor(std::optional<double> t) {
  for (plot_view* view : charts_->views()) view->set_cursor(t);
}

void run_plots::show_rows(const std::vector<trace_row>& rows, int m, int q) {
  reset(m, q);
  for (const trace_row& row : rows) add(row);
  flush();
}

}  // namespace psse
