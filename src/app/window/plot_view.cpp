#include "app/window/plot_view.h"

#include <QFont>
#include <QMouseEvent>
#include <QWheelEvent>

namespace psse {

namespace {

// A range an axis can show: a default one before the first point, a unit
// wide one around a single value.
value_range shown(const value_range& r) {
  if (r.empty()) return {0, 1};
  if (r.lo == r.hi) return {r.lo - 0.5, r.hi + 0.5};
  return r;
}

// The replay's cursor. Clipped to the axis rect and two pixels either
// side: at the first or the last step it lies on the rect's edge, and
// would be cut in half.
class cursor_line : public QCPItemStraightLine {
 public:
  using QCPItemStraightLine::QCPItemStraightLine;

 protected:
  QRect clipRect() const override { return QCPItemStraightLine::clipRect().adjusted(-2, 0, 2, 0); }
};

}  // namespace

plot_view::plot_view(const QString& title, const QString& value_title, QWidget* parent)
    : QCustomPlot(parent), cursor_(new cursor_line(this)) {
  QFont title_font = font();
  title_font.setBold(true);
  plotLayout()->insertRow(0);
  plotLayout()->addElement(0, 0, new QCPTextElement(this, title, title_font));
  // The legend in a row of its own under the title, off the curves, and
  // centred: empty cells either side of it take the room.
  auto* legend_row = new QCPLayoutGrid;
  plotLayout()->insertRow(1);
  plotLayout()->addElement(1, 0, legend_row);
  plotLayout()->setRowStretchFactor(1, 0.001);
  axisRect()->insetLayout()->take(legend);
  legend_row->addElement(0, 0, new QCPLayoutElement(this));
  legend_row->addElement(0, 1, legend);
  legend_row->addElement(0, 2, new QCPLayoutElement(this));
  legend_row->setColumnStretchFactor(1, 0.001);
  legend->setVisible(true);
  legend->setFillOrder(QCPLegend::foColumnsFirst);
  legend->setBorderPen(Qt::NoPen);

  xAxis->setLabel("t (s)");
  yAxis->setLabel(value_title);

  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  axisRect()->setRangeDrag(Qt::Horizontal);
  axisRect()->setRangeZoom(Qt::Horizontal);
  setSelectionRectMode(QCP::srmZoom);
  // An antialiased fill costs as much as every line of the chart, and the
  // band's edges are its own lines.
  setNotAntialiasedElements(QCP::aeFills);

  // On the overlay layer, buffered apart: moving the cursor draws nothing
  // else again.
  cursor_->setObjectName("cursor");
  cursor_->setLayer("overlay");
  cursor_->setPen(QPen(QColor(120, 0, 120), 1.5, Qt::DashLine));
  cursor_->setSelectable(false);
  cursor_->setVisible(false);

  // Any change of range but the chart's own is the user zooming or
  // dragging.
  for (QCPAxis* axis : {xAxis, yAxis}) {
    connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
      if (!setting_ranges_) zoomed_ = true;
    });
  }
  connect(this, &QCustomPlot::beforeReplot, this, [this] { stale_ = false; });
  show_ranges();
}

QCPGraph* plot_view::add_graph(const QString& name, const QPen& pen, bool in_legend) {
  QCPGraph* graph = addGraph();
  graph->setName(name);
  graph->setPen(pen);
  graph->setSelectable(QCP::stNone);
  if (!in_legend) graph->removeFromLegend();
  return graph;
}

void plot_view::follow(const value_range& t, const value_range& value) {
  followed_t_ = t;
  followed_value_ = value;
  if (!zoomed_) show_ranges();
  redraw();
}

void plot_view::reset_zoom() {
  zoomed_ = false;
  show_ranges();
  redraw();
}

void plot_view::show_ranges() {
  const value_range t = shown(followed_t_);
  const value_range value = shown(followed_value_);
  setting_ranges_ = true;
  xAxis->setRange(t.lo, t.hi);
  yAxis->setRange(value.lo, value.hi);
  setting_ranges_ = false;
}

void plot_view::redraw() {
  stale_ = true;
  update();
}

void plot_view::set_cursor(std::optional<double> t) {
  cursor_->setVisible(t.has_value());
  if (t) {
    cursor_->point1->setCoords(*t, 0);
    cursor_->point2->setCoords(*t, 1);
  }
  if (stale_ || !isVisible()) return redraw();
  layer("overlay")->replot();
}

// Drawn here rather than at each change: Qt paints a chart once a frame
// however often it changed, and never while it is hidden or scrolled out
// of sight.
void plot_view::paintEvent(QPaintEvent* event) {
  if (stale_) replot(rpQueuedRefresh);
  QCustomPlot::paintEvent(event);
}

void plot_view::mousePressEvent(QMouseEvent* event) {
  // A right click undoes the zoom when released; it starts no rectangle.
  if (event->button() == Qt::RightButton) return event->accept();
  // The time axis is dragged only when no rectangle starts.
  if (event->modifiers() & Qt::ShiftModifier) {
    setSelectionRectMode(QCP::srmNone);
    QCustomPlot::mousePressEvent(event);
    setSelectionRectMode(QCP::srmZoom);
    // An antialiased fill costs as much as every line of the chart, and the
    // band's edges are its own lines.
    setNotAntialiasedElements(QCP::aeFills);
    return;
  }
  QCustomPlot::mousePressEvent(event);
}

void plot_view::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    reset_zoom();
    return event->accept();
  }
  QCustomPlot::mouseReleaseEvent(event);
}

void plot_view::mouseDoubleClickEvent(QMouseEvent* event) {
  reset_zoom();
  event->accept();
}

// The plain wheel scrolls the column of charts; Ctrl+wheel zooms in time.
void plot_view::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) return event->ignore();
  QCustomPlot::wheelEvent(event);
}

}  // namespace psse
