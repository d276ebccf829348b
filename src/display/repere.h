// A frame: ties one pane to a world window, vertical axis up, and draws in
// world coordinates.
#pragma once

#include <optional>

#include "display/colors.h"
#include "display/pane.h"
#include "interval/box.h"
#include "interval/interval.h"

namespace psse {

// A world point's pixel, or nothing when it is not finite.
struct pixel {
  int x;
  int y;
};

struct repere {
  interval y_range;
  interval x_range;
  pane* image = nullptr;  // not owned

  // A zero-width range gets its upper end doubled; pairs are sorted.
  void setup(pane& p, double x_min, double x_max, double y_min, double y_max);

  // Nothing is drawn on a frame without a pane, without proper ranges, or
  // whose pane is null.
  bool can_draw() const;
  // The pixel of (x + dx_pixels, y + dy_pixels) in pixel offsets, each added
  // before truncation; nothing when the frame cannot draw or the pixel is
  // not finite. Finite pixels beyond 2^30 are clamped.
  std::optional<pixel> to_pixel(double x, double y, double dx_pixels = 0,
                                double dy_pixels = 0) const;

  void clear();
  void fill_rect(const box& B, color brush_color, color pen_color, brush_style style);
  void outline_rect(const box& B, color pen_color, pen_style style, int pen_width);
  void circle(double cx, double cy, double r, color brush_color, color pen_color, int pen_width);
  void disc(double x, double y, color c, double rp);
  void dot(double x, double y, color pen_color, int pen_width);
  void square(double x, double y, color pen_color, double dx, double dy);
  void segment(double x1, double y1, double x2, double y2, color pen_color, pen_style style,
               int pen_width);
  void fill_components(const box& B, color brush_color, color pen_color, brush_style style, int i,
                       int j);
  void outline_components(const box& B, color pen_color, pen_style style, int i, int j,
                          int pen_width);
  void refresh() const;
};

// Time-curve marks at the run's current time t.
void plot_value(repere& frame, double t, double value, color c, double rp);
void plot_interval(repere& frame, double t, const interval& I, color c);

}  // namespace psse
