// Where a pane's picture lands on the screen and which world point lies
// under a screen point: pure functions, so that the views' drawing, zoom and
// hover read the same numbers and tests can check them exactly.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <optional>

#include "display/repere.h"

namespace psse {

// The rectangle a picture is drawn into: the whole area, or, given the
// aspect (width / height) of the picture's world window, the largest
// rectangle of that aspect centred in the area, so that a square basin shows
// square however the pane's pixels are shaped.
QRectF fit_rect(const QSizeF& area, std::optional<double> aspect);

// The world window's aspect, when the frame has proper ranges.
std::optional<double> world_aspect(const repere& frame);

// The rectangle with its edges moved to the nearest device pixels.
QRectF snapped_to_device_pixels(const QRectF& r, double device_pixel_ratio);

// True when every picture pixel covers a whole number of device pixels, so
// nearest-neighbour scaling shows it crisp; any other scale reads better
// smoothed.
bool crisp_scale(double device_pixels_per_picture_pixel);

// Magnification on top of the fitted picture: a widget point p of the
// fitted picture shows at scale * p + offset.
struct view_zoom {
  double scale = 1;
  QPointF offset;

  QPointF to_widget(const QPointF& fitted) const { return scale * fitted + offset; }
  QPointF from_widget(const QPointF& widget) const { return (widget - offset) / scale; }
  QRectF to_widget(const QRectF& fitted) const;
};

inline constexpr double max_zoom = 64;

// Zoomed by factor with the point under cursor kept in place, and moved by
// delta. Neither goes below the fitted picture (scale 1) nor beyond
// max_zoom, and the magnified picture always covers the whole fitted
// rectangle: the view never shows the background where the picture was.
view_zoom zoomed_at(const view_zoom& zoom, const QRectF& fitted, const QPointF& cursor,
                    double factor);
view_zoom panned(const view_zoom& zoom, const QRectF& fitted, const QPointF& delta);
// The same magnification of the same part of the picture once the fitted
// rectangle has moved or changed size, as when the view is resized.
view_zoom refitted(const view_zoom& zoom, const QRectF& old_fitted, const QRectF& new_fitted);

// A point of a pane's picture in its pixel grid, continuous: pixel (i, j)
// covers [i, i + 1) x [j, j + 1). These are repere::to_pixel's numbers
// before truncation, computed with the same single-precision scales, so a
// world point maps into the pixel the run drew it on and back.
std::optional<QPointF> world_to_picture(const repere& frame, double x, double y);
std::optional<QPointF> picture_to_world(const repere& frame, const QPointF& picture);

// Picture points to widget points and back, for a picture of the given
// pixel size drawn into shown (the zoomed, fitted rectangle).
QPointF picture_to_widget(const QRectF& shown, const QSize& picture, const QPointF& p);
QPointF widget_to_picture(const QRectF& shown, const QSize& picture, const QPointF& w);

}  // namespace psse
