/*
 * Draws shapes given in world coordinates on a pane, through one linear map from the frame's two
 * ranges to whole columns and rows. setup comes first, since it stores the pane pointer and the
 * ranges the map is made from. A shape that cannot be mapped, for want of a picture, a positive
 * range or finite coordinates, paints nothing. Colours are set on the pane's canvas and outlast
 * the call. Outlines and the plot helpers refresh the view themselves; the other shapes leave that
 * to the caller.
 */
#include "display/repere.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace psse {

namespace {

// Scales and offsets are kept in single precision: which pixel a world point
// lands on depends on it. IEEE conversion sends an out-of-range value to
// infinity, which then draws nothing.
static_assert(std::numeric_limits<float>::is_iec559);

struct world_mapping {
  double sx;
  double ox;
  double sy;
  double oy;

  double column(double x) const { return sx * x + ox; }
  double row(double y) const { return sy * y + oy; }
};

double rounded_to_float(double v) { return static_cast<float>(v); }

// Computed afresh from the pane's current size at every call.
world_mapping mapping_of(const repere& frame) {
  world_mapping m{};
  m.sx = rounded_to_float(frame.image->width() / width(frame.x_range));
  // Uses the scale already rounded. A pane 200 wide over x in [-10, 10] gives sx = 10 and ox =
  // 100: x = -10 lands on column 0 and x = 10 on column 200, one past the last.
  m.ox = rounded_to_float(-m.sx * frame.x_range.inf);
  // Negative because rows grow downwards: the top of the y range maps to row 0.
  m.sy = rounded_to_float(-frame.image->height() / width(frame.y_range));
  m.oy = rounded_to_float(-m.sy * frame.y_range.sup);
  return m;
}

// Far beyond any pane, yet well inside int.
constexpr double pixel_limit = 1 << 30;

std::optional<int> pixel_coordinate(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  // Clamped before the cast, which is undefined for a double outside int's range. The cast
  // truncates towards zero, so 3.9 gives 3 and -0.5 gives 0.
  return static_cast<int>(std::clamp(v, -pixel_limit, pixel_limit));
}

std::optional<pixel> pixel_of(double column, double row) {
  const std::optional<int> x = pixel_coordinate(column);
  const std::optional<int> y = pixel_coordinate(row);
  if (!x || !y) return std::nullopt;
  return pixel{*x, *y};
}

box planar_box(const interval& X, const interval& Y) {
  box B(2);
  B[1] = X;
  B[2] = Y;
  return B;
}

bool is_drawable_box(const box& B) { return B.dim() >= 2 && !is_empty(B); }

bool holds_components(const box& B, int i, int j) {
  return 1 <= i && i <= B.dim() && 1 <= j && j <= B.dim();
}

// End points this far from the pane, in pixels, are not drawn to.
constexpr double segment_reach = 10000;

}  // namespace

// Keeps a pointer to the pane, which must outlive the frame's use of it. Equal bounds are spread
// by doubling: 5 and 5 give [5, 10], while 0 and 0 stay a point, which can_draw refuses.
void repere::setup(pane& p, double x_min, double x_max, double y_min, double y_max) {
  if (x_min == x_max) x_max = 2 * x_min;
  if (y_min == y_max) y_max = 2 * y_min;
  x_range = interval(x_min, x_max);
  y_range = interval(y_min, y_max);
  image = &p;
}

// Widths are -1 for empty ranges and NaN for ranges with a NaN bound.
bool repere::can_draw() const {
  // A comparison with NaN is false, so one test refuses both cases; it also keeps mapping_of from
  // dividing by zero.
  return image != nullptr && !image->is_null() && width(x_range) > 0 && width(y_range) > 0;
}

std::optional<pixel> repere::to_pixel(double x, double y, double dx_pixels,
                                      double dy_pixels) const {
  if (!can_draw()) return std::nullopt;
  const world_mapping m = mapping_of(*this);
  return pixel_of(m.column(x) + dx_pixels, m.row(y) + dy_pixels);
}

void repere::clear() {
  if (image == nullptr || image->is_null()) return;
  canvas_state& canvas = image->canvas();
  canvas.brush_color = clWhite;
  canvas.pen_color = clWhite;
  // Covering the whole picture lets the pane drop the primitives still waiting.
  image->rectangle(0, 0, image->width(), image->height());
}

void repere::fill_rect(const box& B, color brush_color, color pen_color, brush_style style) {
  if (!can_draw() || !is_drawable_box(B)) return;
  canvas_state& canvas = image->canvas();
  canvas.brush = style;
  canvas.brush_color = brush_color;
  canvas.pen_color = pen_color;
  // One pixel wider to the right and one higher, so that a box thinner than
  // a pixel still shows.
  const std::optional<pixel> low = to_pixel(B[1].inf, B[2].inf);
  // A point box at column 50, row 20 gives the corners (50, 20) and (51, 19), which cover one
  // pixel.
  const std::optional<pixel> high = to_pixel(B[1].sup, B[2].sup, 1, -1);
  if (low && high) image->rectangle(low->x, low->y, high->x, high->y);
}

// Each side is a segment of its own, so one whose far end is out of reach can be dropped while the
// others are drawn.
void repere::outline_rect(const box& B, color pen_color, pen_style style, int pen_width) {
  if (!is_drawable_box(B)) return;
  const interval& X = B[1];
  const interval& Y = B[2];
  segment(X.inf, Y.inf, X.inf, Y.sup, pen_color, style, pen_width);
  segment(X.inf, Y.inf, X.sup, Y.inf, pen_color, style, pen_width);
  segment(X.sup, Y.sup, X.inf, Y.sup, pen_color, style, pen_width);
  segment(X.sup, Y.sup, X.sup, Y.inf, pen_color, style, pen_width);
  refresh();
}

// The radius is in world units, so unequal scales give an ellipse. The pen width stays on the
// canvas for later shapes.
void repere::circle(double cx, double cy, double r, color brush_color, color pen_color,
                    int pen_width) {
  if (!can_draw()) return;
  canvas_state& canvas = image->canvas();
  canvas.pen_color = pen_color;
  canvas.brush_color = brush_color;
  canvas.pen_width = pen_width;
  const std::optional<pixel> first = to_pixel(cx - r, cy - r);
  const std::optional<pixel> second = to_pixel(cx + r, cy + r);
  if (first && second) image->ellipse(first->x, first->y, second->x, second->y);
}

// rp is in pixels, added after the mapping, so the disc keeps its size whatever the ranges. Its
// border takes the pen width already on the canvas.
void repere::disc(double x, double y, color c, double rp) {
  if (!can_draw()) return;
  canvas_state& canvas = image->canvas();
  canvas.pen_color = c;
  canvas.brush_color = c;
  const std::optional<pixel> first = to_pixel(x, y, -rp, -rp);
  const std::optional<pixel> second = to_pixel(x, y, rp, rp);
  if (first && second) image->ellipse(first->x, first->y, second->x, second->y);
}

// A one-pixel diagonal stroke, which the pen width turns into a blob.
void repere::dot(double x, double y, color pen_color, int pen_width) {
  if (!can_draw()) return;
  canvas_state& canvas = image->canvas();
  canvas.pen_color = pen_color;
  canvas.pen_width = pen_width;
  const std::optional<pixel> from = to_pixel(x, y);
  const std::optional<pixel> to = to_pixel(x, y, 1, 1);
  if (!from || !to) return;
  image->move_to(from->x, from->y);
  image->line_to(to->x, to->y);
}

void repere::square(double x, double y, color pen_color, double dx, double dy) {
  outline_rect(planar_box(interval(x - dx, x + dx), interval(y - dy, y + dy)), pen_color, psSolid,
               1);
}

void repere::segment(double x1, double y1, double x2, double y2, color pen_color, pen_style style,
                     int pen_width) {
  if (!can_draw()) return;
  canvas_state& canvas = image->canvas();
  canvas.pen_color = pen_color;
  canvas.pen = style;
  canvas.pen_width = pen_width;
  const world_mapping m = mapping_of(*this);
  const std::optional<pixel> from = pixel_of(m.column(x1), m.row(y1));
  if (from) {
    image->move_to(from->x, from->y);
    // Decided on the unrounded end point.
    const bool within_reach = std::fabs(m.column(x2)) + std::fabs(m.row(y2)) < segment_reach;
    const std::optional<pixel> to = pixel_of(m.column(x2), m.row(y2));
    // The reach bounds column plus row: an end at column 6000, row 5000 is skipped, though each
    // alone is under the limit.
    if (within_reach && to) image->line_to(to->x, to->y);
  }
  // Put back even when nothing was stroked, so that later shapes that set no width get one pixel.
  canvas.pen_width = 1;
}

void repere::fill_components(const box& B, color brush_color, color pen_color, brush_style style,
                             int i, int j) {
  // Checked before B is indexed; components count from 1.
  if (is_empty(B) || !holds_components(B, i, j)) return;
  fill_rect(planar_box(B[i], B[j]), brush_color, pen_color, style);
}

void repere::outline_components(const box& B, color pen_color, pen_style style, int i, int j,
                                int pen_width) {
  if (is_empty(B) || !holds_components(B, i, j)) return;
  outline_rect(planar_box(B[i], B[j]), pen_color, style, pen_width);
}

void repere::refresh() const {
  if (image != nullptr) image->refresh();
}

void plot_value(repere& frame, double t, double value, color c, double rp) {
  frame.disc(t, value, c, rp);
  frame.refresh();
}

// An empty interval covers no value, so it leaves no line.
void plot_interval(repere& frame, double t, const interval& I, color c) {
  if (!I.empty) frame.segment(t, I.inf, t, I.sup, c, psSolid, 1);
  frame.refresh();
}

}  // namespace psse
