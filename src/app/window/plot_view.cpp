#include "app/window/plot_view.h"

#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <algorithm>

namespace psse {

namespace {

// Five or six ticks at round values (1, 2 or 5 times a power of ten), so
// the labels read well whatever range the run has reached.
double tick_step(double span) {
  const double rough = span / 6;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= rough) return factor * power;
  }
  return 10 * power;
}

// A range an axis can show: a default one before the first point, a unit
// wide one around a single value.
value_range shown(const value_range& r) {
  if (r.empty()) return {0, 1};
  if (r.lo == r.hi) return {r.lo - 0.5, r.hi + 0.5};
  return r;
}

void set_range(QValueAxis* axis, const value_range& r) {
  const value_range s = shown(r);
  axis->setRange(s.lo, s.hi);
  axis->setTickInterval(tick_step(s.hi - s.lo));
}

QValueAxis* titled_axis(const QString& title) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0);
  axis->setLabelFormat("%g");
  return axis;
}

}  // namespace

plot_view::plot_view(const QString& title, const QString& value_title, QWidget* parent)
    : QChartView(new QChart, parent),
      time_axis_(titled_axis("t (s)")),
      value_axis_(titled_axis(value_title)),
      cursor_(new QLineSeries) {
  chart()->setTitle(title);
  chart()->addAxis(time_axis_, Qt::AlignBottom);
  chart()->addAxis(value_axis_, Qt::AlignLeft);
  chart()->legend()->setAlignment(Qt::AlignTop);
  setRenderHint(QPainter::Antialiasing);
  setRubberBand(QChartView::RectangleRubberBand);

  cursor_->setName("cursor");
  cursor_->setPen(QPen(QColor(120, 0, 120), 1.5, Qt::DashLine));
  add_line(cursor_, false);

  // Any change of range but the chart's own is the user zooming or
  // scrolling.
  for (QValueAxis* axis : {time_axis_, value_axis_}) {
    connect(axis, &QValueAxis::rangeChanged, this, [this] {
      if (!setting_ranges_) zoomed_ = true;
      place_cursor();
    });
  }
  show_ranges();
}

void plot_view::attach(QAbstractSeries* series, bool in_legend) {
  chart()->addSeries(series);
  series->attachAxis(time_axis_);
  series->attachAxis(value_axis_);
  if (!in_legend) {
    for (QLegendMarker* marker : chart()->legend()->markers(series)) marker->setVisible(false);
  }
}

void plot_view::add_line(QAbstractSeries* series, bool in_legend) {
  attach(series, in_legend);
  lines_.push_back({series, in_legend});
}

void plot_view::add_area(QAbstractSeries* series, bool in_legend) {
  attach(series, in_legend);
  for (const line& l : lines_) {
    chart()->removeSeries(l.series);
    attach(l.series, l.in_legend);
  }
}

void plot_view::remove(QAbstractSeries* series) {
  std::erase_if(lines_, [series](const line& l) { return l.series == series; });
  chart()->removeSeries(series);
}

void plot_view::follow(const value_range& t, const value_range& value) {
  followed_t_ = t;
  followed_value_ = value;
  if (!zoomed_) show_ranges();
}

void plot_view::reset_zoom() {
  zoomed_ = false;
  show_ranges();
}

void plot_view::show_ranges() {
  setting_ranges_ = true;
  chart()->zoomReset();
  set_range(time_axis_, followed_t_);
  set_range(value_axis_, followed_value_);
  setting_ranges_ = false;
}

void plot_view::set_cursor(std::optional<double> t) {
  cursor_t_ = t;
  place_cursor();
}

// No cursor is a cursor without points: a series shown again would show
// its legend marker again too.
void plot_view::place_cursor() {
  if (!cursor_t_) {
    cursor_->clear();
    return;
  }
  const double t = *cursor_t_;
  cursor_->replace({{t, value_axis_->min()}, {t, value_axis_->max()}});
}

void plot_view::mouseReleaseEvent(QMouseEvent* event) {
  // The view's own right click zooms out one step; here it undoes the zoom.
  if (event->button() == Qt::RightButton) {
    reset_zoom();
    event->accept();
    return;
  }
  QChartView::mouseReleaseEvent(event);
}

void plot_view::mouseDoubleClickEvent(QMouseEvent* event) {
  reset_zoom();
  event->accept();
}

}  // namespace psse
