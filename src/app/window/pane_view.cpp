/*
 * Scales one picture into a widget, magnifies and moves it with wheel and drag, and reports the
 * world point under the cursor. Painting, hover and the replay marker take the picture's place
 * from the same rectangle, the fitted one with the current zoom applied, so they agree with each
 * other. The zoom is stored together with the fitted rectangle it was made for and adapted
 * whenever it is read, so a resize needs no handler of its own. The mouse and wheel handlers
 * compute a new zoom from that adapted one and store the pair again.
 */
#include "app/window/pane_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace psse {

namespace {

// Unlike any colour the run draws with, so the replay never reads as part
// of the record.
const QColor marker_color(255, 128, 0);
const QColor marker_outline(90, 45, 0);
constexpr double arrow_length = 16;  // screen pixels, whatever the zoom
constexpr double arrow_half_width = 6;

// One notch of a mouse wheel.
constexpr double wheel_step = 1.25;

// What the caption says before its colon: "True view", "x", "Heading".
QString short_name(pane_id id) {
  const QString caption = QString::fromUtf8(pane_layout[id].caption);
  return caption.section(':', 0, 0);
}

QString hover_text(pane_id id, const QPointF& world) {
  if (is_basin_pane(id)) {
    return QString("%1: x = %2 m, y = %3 m")
        .arg(short_name(id))
        .arg(world.x(), 0, 'f', 3)
        .arg(world.y(), 0, 'f', 3);
  }
  return QString("%1: t = %2 s, value = %3")
      .arg(short_name(id))
      .arg(world.x(), 0, 'f', 2)
      .arg(world.y(), 0, 'f', 2);
}

// A zero vector gives the direction to the right instead of a division by zero.
QPointF unit(const QPointF& v) {
  const double n = std::hypot(v.x(), v.y());
  return n > 0 ? v / n : QPointF(1, 0);
}

// A triangle centred on at, its tip towards ahead.
QPolygonF arrow(const QPointF& at, const QPointF& ahead) {
  const QPointF d = unit(ahead - at);
  const QPointF across(-d.y(), d.x());
  // With a length of 16 the tip lies 10 pixels ahead of the point and the base 6 behind it; the
  // base is 12 wide.
  const QPointF tip = at + 0.625 * arrow_length * d;
  const QPointF base = at - 0.375 * arrow_length * d;
  return QPolygonF({tip, base + arrow_half_width * across, base - arrow_half_width * across});
}

// The part of the picture that shows: whole pixels, so that each is drawn
// as a whole and none is stretched across the edge.
QRect visible_source(const QRectF& shown, const QSize& picture, const QRectF& widget) {
  const QRectF seen = shown.intersected(widget);
  const QPointF a = widget_to_picture(shown, picture, seen.topLeft());
  const QPointF b = widget_to_picture(shown, picture, seen.bottomRight());
  // Rounds outwards: a part seen from 10.3 to 20.6 takes pixels 10 to 20. The upper corner is then
  // 21, and one is taken off because a QRect's bottom right corner belongs to the rectangle. The
  // last intersection drops what rounding put beyond the picture.
  const QPoint low(static_cast<int>(std::floor(a.x())), static_cast<int>(std::floor(a.y())));
  const QPoint high(static_cast<int>(std::ceil(b.x())), static_cast<int>(std::ceil(b.y())));
  return QRect(low, high - QPoint(1, 1)).intersected(QRect(QPoint(0, 0), picture));
}

}  // namespace

bool is_basin_pane(pane_id id) {
  return id == set_inversion_pane || id == true_view_pane || id == tube_pane || id == plane_pane ||
         id == diagram_pane;
}

bool shows_marker(pane_id id) { return is_basin_pane(id) && id != diagram_pane; }

pane_view::pane_view(const pane* shown, const repere* frame, pane_id id, QWidget* parent)
    : QWidget(parent), shown_(shown), frame_(frame), id_(id) {
  // Qt no longer clears the background before a paint, so paintEvent must fill the whole widget
  // itself, also when there is no picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Without tracking, moves arrive only while a button is held, and hover would stay silent.
  setMouseTracking(true);
  // The key that resets the zoom reaches the view only once it has the focus; time panes don't
  // zoom and take none.
  if (is_basin_pane(id)) setFocusPolicy(Qt::ClickFocus);
}

void pane_view::show_pane(const pane* shown, const repere* frame) {
  shown_ = shown;
  frame_ = frame;
  dragged_from_.reset();
  reset_zoom();
  // Asks the parent for a new layout, since the new frame or picture may have another aspect;
  // pane_grid answers by placing its panes again.
  updateGeometry();
}

void pane_view::set_marker(const std::optional<replay_marker>& marker) {
  marker_ = marker;
  if (shows_marker(id_)) update();
}

void pane_view::reset_zoom() {
  zoom_ = view_zoom{};
  zoomed_fit_ = QRectF();
  update();
}

bool pane_view::has_picture() const { return shown_ != nullptr && !shown_->is_null(); }

QSize pane_view::picture_size() const {
  return has_picture() ? QSize(shown_->width(), shown_->height()) : QSize();
}

std::optional<double> pane_view::aspect() const {
  if (!is_basin_pane(id_)) return std::nullopt;
  if (frame_ != nullptr) {
    if (const std::optional<double> a = world_aspect(*frame_)) return a;
  }
  // Without a picture the size hint is the pane's size from pane_layout, so a basin pane has a
  // shape even before its first run.
  const QSize own = has_picture() ? picture_size() : sizeHint();
  return static_cast<double>(own.width()) / own.height();
}

// A time pane has no aspect, so its picture fills the whole widget.
QRectF pane_view::fitted() const {
  if (!has_picture()) return QRectF();
  return snapped_to_device_pixels(fit_rect(size(), aspect()), devicePixelRatioF());
}

view_zoom pane_view::current_zoom() const {
  // Scale 1 is the fitted picture itself whatever the rectangle, so the empty rectangle left by
  // reset_zoom is never used for refitting.
  if (zoom_.scale == 1) return view_zoom{};
  return refitted(zoom_, zoomed_fit_, fitted());
}

// Both values must change together: current_zoom reads the offset relative to this rectangle, and
// a stale one would shift the picture.
void pane_view::set_zoom(const view_zoom& zoom, const QRectF& fitted) {
  zoom_ = zoom;
  zoomed_fit_ = fitted;
  update();
}

QRectF pane_view::picture_rect() const { return current_zoom().to_widget(fitted()); }

std::optional<QPointF> pane_view::world_at(const QPointF& widget_point) const {
  if (!has_picture() || frame_ == nullptr) return std::nullopt;
  const QRectF shown = picture_rect();
  if (shown.isEmpty() || !shown.contains(widget_point)) return std::nullopt;
  return picture_to_world(*frame_, widget_to_picture(shown, picture_size(), widget_point));
}

QSize pane_view::sizeHint() const {
  if (has_picture()) return picture_size();
  return {pane_layout[id_].width, pane_layout[id_].height};
}

QSize pane_view::minimumSizeHint() const {
  return is_basin_pane(id_) ? QSize(64, 48) : QSize(64, 16);
}

void pane_view::set_live(bool live) {
  live_ = live;
  update();
}

void pane_view::paintEvent(QPaintEvent*) {
  // A run sets its frames up in place, which only a repaint notices; the
  // grid then gives the view its new shape.
  if (aspect() != painted_aspect_) {
    // Remembered before asking, so that one change of shape asks for one layout and not for
    // another at each repaint.
    painted_aspect_ = aspect();
    updateGeometry();
  }
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (!has_picture()) return;
  const QImage& image = shown_->image();
  const QRectF shown = picture_rect();
  if (shown.isEmpty()) return;
  const double ratio = devicePixelRatioF();
  // Both directions must be crisp, as a time pane may be stretched unequally. A picture 150 pixels
  // wide on 300 device pixels has scale 2; on 330 it has 2.2 and is smoothed, unless the run is
  // live.
  const bool crisp = crisp_scale(shown.width() * ratio / image.width()) &&
                     crisp_scale(shown.height() * ratio / image.height());
  painter.setRenderHint(QPainter::SmoothPixmapTransform, !crisp && !live_);
  const QRect source = visible_source(shown, image.size(), rect());
  if (!source.isEmpty()) {
    // Computed back from the whole source pixels, so the scale stays that of the full picture. The
    // target may reach past the widget's edge, where the painter cuts it off.
    const QRectF target(
        picture_to_widget(shown, image.size(), source.topLeft()),
        picture_to_widget(shown, image.size(), source.bottomRight() + QPoint(1, 1)));
    painter.drawImage(target, image, source);
  }
  if (marker_ && shows_marker(id_) && frame_ != nullptr) draw_marker(painter, shown);
}

// The caller has checked that the marker and the frame exist; both are dereferenced here.
void pane_view::draw_marker(QPainter& painter, const QRectF& shown) const {
  const QSize picture = picture_size();
  const auto on_widget = [&](double x, double y) -> std::optional<QPointF> {
    const std::optional<QPointF> p = world_to_picture(*frame_, x, y);
    if (!p) return std::nullopt;
    return picture_to_widget(shown, picture, *p);
  };
  // Keeps a vehicle or box that leaves the world window from being drawn on the bands beside the
  // picture.
  painter.setClipRect(shown.intersected(rect()));
  painter.setRenderHint(QPainter::Antialiasing);
  const replay_marker& m = *marker_;
  if (m.has_box) {
    const std::optional<QPointF> low = on_widget(m.x_lo, m.y_lo);
    const std::optional<QPointF> high = on_widget(m.x_hi, m.y_hi);
    if (low && high) {
      QPen pen(marker_color, 2);
      pen.setCosmetic(true);
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      // The vertical flip puts the low y further down the screen, which gives a negative height
      // until normalized.
      painter.drawRect(QRectF(*low, *high).normalized());
    }
  }
  // The direction is taken on the screen, so that it follows the vertical
  // flip and any unequal scaling of the axes.
  const std::optional<QPointF> at = on_widget(m.x, m.y);
  // One metre along the heading; only the direction counts, as the arrow's size is fixed.
  const std::optional<QPointF> ahead = on_widget(m.x + std::cos(m.theta), m.y + std::sin(m.theta));
  if (!at || !ahead) return;
  QPen pen(marker_outline, 1);
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.setBrush(marker_color);
  painter.drawPolygon(arrow(*at, *ahead));
}

void pane_view::hover(const QPointF& widget_point) {
  const std::optional<QPointF> world = world_at(widget_point);
  const QString text = world ? hover_text(id_, *world) : QString();
  // Texts are compared after rounding, so moves too small to change the shown digits call nobody.
  if (text == hovered_) return;
  hovered_ = text;
  if (on_hover) on_hover(text);
}

void pane_view::mousePressEvent(QMouseEvent* event) {
  event->accept();
  // At scale 1 the picture just covers its fitted rectangle, and a drag could not move it.
  if (event->button() == Qt::LeftButton && is_basin_pane(id_) && zoom_.scale > 1) {
    dragged_from_ = event->position();
    setCursor(Qt::ClosedHandCursor);
  }
}

void pane_view::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (dragged_from_) {
    const QRectF fit = fitted();
    set_zoom(panned(current_zoom(), fit, event->position() - *dragged_from_), fit);
    // Each move pans by the distance since the last one. From 100 to 110 to 125 that is 10, then
    // 15; with the start left at 100 the second step would add 25.
    dragged_from_ = event->position();
  }
  hover(event->position());
}

void pane_view::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Releasing another button leaves a drag going.
  if (event->button() != Qt::LeftButton || !dragged_from_) return;
  dragged_from_.reset();
  unsetCursor();
}

void pane_view::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (on_double_click) on_double_click();
}

void pane_view::wheelEvent(QWheelEvent* event) {
  if (!is_basin_pane(id_) || !has_picture()) {
    event->ignore();
    return;
  }
  event->accept();
  // Fine-grained wheels and touch pads send parts of a notch.
  const double notches = event->angleDelta().y() / 120.0;
  // A purely sideways scroll has no vertical part.
  if (notches == 0) return;
  const QRectF fit = fitted();
  set_zoom(zoomed_at(current_zoom(), fit, event->position(), std::pow(wheel_step, notches)), fit);
  // The cursor has not moved, but where the zoom is held at the picture's edge another point may
  // now lie under it.
  hover(event->position());
}

void pane_view::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (hovered_.isEmpty()) return;
  hovered_.clear();
  if (on_hover) on_hover(hovered_);
}

void pane_view::keyPressEvent(QKeyEvent* event) {
  if (is_basin_pane(id_) && event->key() == Qt::Key_0) {
    reset_zoom();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void pane_view::contextMenuEvent(QContextMenuEvent* event) {
  if (!is_basin_pane(id_)) {
    event->ignore();
    return;
  }
  QMenu menu(this);
  QAction* reset = menu.addAction("Reset zoom");
  reset->setEnabled(zoom_.scale > 1);
  QObject::connect(reset, &QAction::triggered, this, [this] { reset_zoom(); });
  menu.exec(event->globalPos());
}

}  // namespace psse
