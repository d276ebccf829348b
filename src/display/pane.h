// An image pane: an in-memory picture with a canvas whose pen and brush
// settings persist from one drawing call to the next, as on a window's image
// control. A null pane has no picture: every call on it does nothing, so a
// headless run can switch drawing off without changing a single number.
//
// The primitives are kept, with the settings of their call, and drawn in one
// go with a single painter when the picture is looked at (read, shown,
// encoded) or when many are waiting. A primitive that covers the whole
// picture hides everything before it, which is then never drawn: most panes
// are cleared at every step and looked at far less often.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "display/colors.h"

namespace psse {

struct canvas_state {
  color pen_color = clBlack;
  pen_style pen = psSolid;
  int pen_width = 1;
  color brush_color = clWhite;
  brush_style brush = bsSolid;
  int pen_x = 0;  // current position, moved by move_to and line_to
  int pen_y = 0;
};

class pane {
 public:
  // A null pane.
  pane() = default;
  // A white picture of the given pixel size.
  pane(int width, int height);

  bool is_null() const { return image_.isNull(); }
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }

  canvas_state& canvas() { return canvas_; }
  const canvas_state& canvas() const { return canvas_; }
  // The picture with every primitive so far drawn on it. What is drawn
  // after this call shows in the picture at the next call.
  const QImage& image() const;

  // Pixel operations in the conventions of the window's canvas: rectangles
  // and ellipses cover [x1, x2) x [y1, y2) of the normalised corners; the
  // rectangle is filled with the brush and outlined with the pen.
  void rectangle(int x1, int y1, int x2, int y2);
  void ellipse(int x1, int y1, int x2, int y2);
  void move_to(int x, int y);
  void line_to(int x, int y);

  // Repaints the pane's view, when there is one; without a window, nothing.
  void refresh() const;
  void set_refresh_hook(std::function<void()> hook) { refresh_hook_ = std::move(hook); }

  // The picture encoded as a Windows bitmap file, and as a PNG file; empty
  // for a null pane. Writing them is the caller's: a run's files are saved
  // together (app/result_files.h).
  std::string bitmap_bytes() const;
  std::string png_bytes() const;

 private:
  enum class shape : std::uint8_t { rectangle, ellipse, line };
  // Corners normalised for the rectangle and the ellipse, end points for
  // the line, each as x then y; pen_width as drawn.
  struct primitive {
    std::array<int, 4> points;
    int pen_width;
    color pen_color;
    color brush_color;
    shape kind;
  };

  void keep(shape kind, const std::array<int, 4>& points, int pen_width);
  void draw_pending() const;

  mutable QImage image_;
  mutable std::vector<primitive> pending_;
  canvas_state canvas_;
  std::function<void()> refresh_hook_;
};

}  // namespace psse
