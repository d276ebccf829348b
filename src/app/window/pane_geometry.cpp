/*
 * Works out where a picture lies in its widget and converts points between world, picture and
 * widget coordinates. fit_rect gives the fitted rectangle; a view_zoom then maps a point p of it
 * to scale * p + offset, and zooming, panning and refitting all pass through covering, which
 * leaves no gap at the edges. Conversions that have no finite answer return nullopt.
 */
#include "app/window/pane_geometry.h"

#include <algorithm>
#include <cmath>

namespace psse {

namespace {

struct picture_mapping {
  double sx;
  double ox;
  double sy;
  double oy;
};

// The narrowing to float is the purpose: it drops the digits that a float cannot hold before the
// value is used as a double again.
double rounded_to_float(double v) { return static_cast<float>(v); }

// As display/repere.cpp computes it; the picture and the hover must agree
// on the last pixel.
std::optional<picture_mapping> mapping_of(const repere& frame) {
  if (!frame.can_draw()) return std::nullopt;
  picture_mapping m{};
  m.sx = rounded_to_float(frame.image->width() / width(frame.x_range));
  m.ox = rounded_to_float(-m.sx * frame.x_range.inf);
  // Negative because picture rows count downwards. For 200 rows over y from -10 to 10, sy is -10
  // and oy is 100, so y = 10 falls on row 0 and y = -10 on row 200.
  m.sy = rounded_to_float(-frame.image->height() / width(frame.y_range));
  m.oy = rounded_to_float(-m.sy * frame.y_range.sup);
  return m;
}

std::optional<QPointF> finite_point(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  return QPointF(x, y);
}

// The offset at which scale * fitted + offset still covers fitted.
view_zoom covering(view_zoom zoom, const QRectF& fitted) {
  // For a fitted span from 0 to 100 at scale 2, keep is -1 and the offset may lie between -100 and
  // 0. The scale must be at least 1, or the clamp's bounds would change places.
  const double keep = 1 - zoom.scale;  // at most 0
  zoom.offset.setX(std::clamp(zoom.offset.x(), fitted.right() * keep, fitted.left() * keep));
  zoom.offset.setY(std::clamp(zoom.offset.y(), fitted.bottom() * keep, fitted.top() * keep));
  return zoom;
}

}  // namespace

QRectF fit_rect(const QSizeF& area, std::optional<double> aspect) {
  const QRectF whole(QPointF(0, 0), area);
  if (!aspect || !std::isfinite(*aspect) || *aspect <= 0 || area.isEmpty()) return whole;
  // An area of 400 by 200 with aspect 1 gives a width of 200 starting at x = 100; with aspect 4
  // the height becomes 100, starting at y = 50.
  if (area.width() > area.height() * *aspect) {
    const double w = area.height() * *aspect;
    return {(area.width() - w) / 2, 0, w, area.height()};
  }
  const double h = area.width() / *aspect;
  return {0, (area.height() - h) / 2, area.width(), h};
}

std::optional<double> world_aspect(const repere& frame) {
  const double w = width(frame.x_range);
  const double h = width(frame.y_range);
  // Written as !(w > 0) so that a NaN width is refused too.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w / h)) return std::nullopt;
  return w / h;
}

QRectF snapped_to_device_pixels(const QRectF& r, double device_pixel_ratio) {
  const auto snap = [device_pixel_ratio](double v) {
    // At a ratio of 1.5, 10.2 is 15.3 device pixels, which rounds to 15 and comes back as 10.
    return std::round(v * device_pixel_ratio) / device_pixel_ratio;
  };
  return QRectF(QPointF(snap(r.left()), snap(r.top())), QPointF(snap(r.right()), snap(r.bottom())));
}

bool crisp_scale(double device_pixels_per_picture_pixel) {
  const double f = device_pixels_per_picture_pixel;
  return f >= 1 && std::fabs(f - std::round(f)) < 1e-6;
}

QRectF view_zoom::to_widget(const QRectF& fitted) const {
  return {to_widget(fitted.topLeft()), to_widget(fitted.bottomRight())};
}

view_zoom zoomed_at(const view_zoom& zoom, const QRectF& fitted, const QPointF& cursor,
                    double factor) {
  view_zoom z;
  z.scale = std::clamp(zoom.scale * factor, 1.0, max_zoom);
  // k is the growth really applied after the clamp, which keeps the point under the cursor still:
  // from scale 1 and offset 0, doubling at 30 gives the offset -30, and 2 * 30 - 30 is 30 again.
  const double k = z.scale / zoom.scale;
  z.offset = cursor - k * (cursor - zoom.offset);
  return covering(z, fitted);
}

view_zoom panned(const view_zoom& zoom, const QRectF& fitted, const QPointF& delta) {
  view_zoom z = zoom;
  z.offset += delta;
  return covering(z, fitted);
}

// The offset is kept as a fraction of the fitted size, measured from where
// the fitted rectangle's corner shows: that fraction does not change.
view_zoom refitted(const view_zoom& zoom, const QRectF& old_fitted, const QRectF& new_fitted) {
  // No fraction can be taken of an empty rectangle, so the zoom goes back to its default.
  if (old_fitted.isEmpty() || new_fitted.isEmpty()) return view_zoom{};
  const double grown = zoom.scale - 1;
  const QPointF shift = zoom.offset + grown * old_fitted.topLeft();
  view_zoom z;
  z.scale = zoom.scale;
  z.offset = QPointF(shift.x() / old_fitted.width() * new_fitted.width(),
                     shift.y() / old_fitted.height() * new_fitted.height()) -
             grown * new_fitted.topLeft();
  return covering(z, new_fitted);
}

std::optional<QPointF> world_to_picture(const repere& frame, double x, double y) {
  const std::optional<picture_mapping> m = mapping_of(frame);
  if (!m) return std::nullopt;
  return finite_point(m->sx * x + m->ox, m->sy * y + m->oy);
}

std::optional<QPointF> picture_to_world(const repere& frame, const QPointF& picture) {
  const std::optional<picture_mapping> m = mapping_of(frame);
  if (!m) return std::nullopt;
  return finite_point((picture.x() - m->ox) / m->sx, (picture.y() - m->oy) / m->sy);
}

// The picture's size must not be zero here, nor that of the shown rectangle in widget_to_picture,
// its inverse.
QPointF picture_to_widget(const QRectF& shown, const QSize& picture, const QPointF& p) {
  return {shown.left() + p.x() * shown.width() / picture.width(),
          shown.top() + p.y() * shown.height() / picture.height()};
}

QPointF widget_to_picture(const QRectF& shown, const QSize& picture, const QPointF& w) {
  return {(w.x() - shown.left()) * picture.width() / shown.width(),
          (w.y() - shown.top()) * picture.height() / shown.height()};
}

}  // namespace psse
