#include "display/pane.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "display/vector_state.h"

namespace psse {

namespace {

// Pixel arithmetic runs in 64 bits: a corner may be anywhere in int's range,
// and a band around it must not overflow.
using coord = std::int64_t;

// The pixels [x1, x2) x [y1, y2).
struct region {
  coord x1;
  coord y1;
  coord x2;
  coord y2;

  bool is_empty() const { return x1 >= x2 || y1 >= y2; }
};

// Normalised corners are two of the four given.
std::array<int, 4> corners_of(region r) {
  return {static_cast<int>(r.x1), static_cast<int>(r.y1), static_cast<int>(r.x2),
          static_cast<int>(r.y2)};
}

region normalised(int x1, int y1, int x2, int y2) {
  return {std::min<coord>(x1, x2), std::min<coord>(y1, y2), std::max<coord>(x1, x2),
          std::max<coord>(y1, y2)};
}

QColor to_qcolor(color c) { return QColor(c.red, c.green, c.blue); }

// As on the window's canvas, a width below one draws one pixel wide.
int drawn_width(int pen_width) { return std::max(pen_width, 1); }

// The toolkit silently draws nothing with much wider pens; a stroke this
// wide already covers every pane near it.
constexpr int widest_line_pen = 1 << 14;

void fill_clipped(QPainter& painter, const QImage& image, region r, const QColor& c) {
  r.x1 = std::max<coord>(r.x1, 0);
  r.y1 = std::max<coord>(r.y1, 0);
  r.x2 = std::min<coord>(r.x2, image.width());
  r.y2 = std::min<coord>(r.y2, image.height());
  if (r.is_empty()) return;
  painter.fillRect(QRect(static_cast<int>(r.x1), static_cast<int>(r.y1),
                         static_cast<int>(r.x2 - r.x1), static_cast<int>(r.y2 - r.y1)),
                   c);
}

// A pen of width w centred on the border pixels, sampled at pixel centres:
// it reaches w / 2 pixels before the border line and (w - 1) / 2 after, so
// width 1 is exactly the border pixels.
void outline_region(QPainter& painter, const QImage& image, region r, int pen_width,
                    const QColor& c) {
  const coord before = pen_width / 2;
  const coord after = pen_width - 1 - before;
  const coord left = r.x1 - before, right = r.x2 + after;
  const coord top = r.y1 - before, bottom = r.y2 + after;
  fill_clipped(painter, image, {left, top, right, r.y1 + after + 1}, c);
  fill_clipped(painter, image, {left, r.y2 - 1 - before, right, bottom}, c);
  fill_clipped(painter, image, {left, top, r.x1 + after + 1, bottom}, c);
  fill_clipped(painter, image, {r.x2 - 1 - before, top, right, bottom}, c);
}

// Fills the pixels whose centres lie strictly inside the ellipse of centre
// (cx, cy) and semi-axes a, b, row by row over the visible rows only.
void fill_ellipse(QPainter& painter, const QImage& image, double cx, double cy, double a, double b,
                  const QColor& c) {
  if (!(a > 0) || !(b > 0)) return;
  const double first_row = std::max(std::floor(cy - b - 0.5) + 1, 0.0);
  const double last_row = std::min(std::ceil(cy + b - 0.5) - 1, image.height() - 1.0);
  for (double row = first_row; row <= last_row; ++row) {
    const double dy = (row + 0.5 - cy) / b;
    const double room = 1 - dy * dy;
    if (!(room > 0)) continue;
    const double half = a * std::sqrt(room);
    const double first_col = std::max(std::floor(cx - half - 0.5) + 1, 0.0);
    const double last_col = std::min(std::ceil(cx + half - 0.5) - 1, image.width() - 1.0);
    if (first_col > last_col) continue;
    fill_clipped(painter, image,
                 {static_cast<coord>(first_col), static_cast<coord>(row),
                  static_cast<coord>(last_col) + 1, static_cast<coord>(row) + 1},
                 c);
  }
}

// A pen handed to the painter is shared with it: changed in place, it would
// be copied. Each colour and width drawn with in a burst gets a pen of its
// own, made once.
class line_pens {
 public:
  explicit line_pens(QPainter& painter) : painter_(painter) {}

  void use(color c, int width) {
    if (in_use_ != nullptr && in_use_->c == c && in_use_->width == width) return;
    in_use_ = &find_or_make(c, width);
    painter_.setPen(in_use_->pen);
  }

 private:
  struct entry {
    color c;
    int width;
    QPen pen;
  };

  entry& find_or_make(color c, int width) {
    for (int i = 0; i < count_; ++i) {
      if (made_[i].c == c && made_[i].width == width) return made_[i];
    }
    entry& e = made_[count_ < capacity ? count_++ : 0];
    e = {c, width, QPen(to_qcolor(c))};
    e.pen.setStyle(Qt::SolidLine);
    e.pen.setWidth(width);
    // One pixel wide, the caps cannot show; the square ones take the
    // toolkit's fast path.
    e.pen.setCapStyle(width == 1 ? Qt::SquareCap : Qt::RoundCap);
    e.pen.setJoinStyle(Qt::RoundJoin);
    return e;
  }

  // More than the pictures ever draw with at once; past it, the first
  // entry is made again.
  static constexpr int capacity = 16;
  QPainter& painter_;
  std::array<entry, capacity> made_;
  int count_ = 0;
  const entry* in_use_ = nullptr;
};

void draw_rectangle(QPainter& painter, const QImage& image, region r, int pen_width,
                    color pen_color, color brush_color) {
  fill_clipped(painter, image, r, to_qcolor(brush_color));
  outline_region(painter, image, r, pen_width, to_qcolor(pen_color));
}

// The pen runs along the ellipse through the border pixels' centres; its
// band is bounded by the ellipses w / 2 outside and inside that one.
void draw_ellipse(QPainter& painter, const QImage& image, region r, int pen_width, color pen_color,
                  color brush_color) {
  const double cx = static_cast<double>(r.x1 + r.x2) / 2;
  const double cy = static_cast<double>(r.y1 + r.y2) / 2;
  const double a = static_cast<double>(r.x2 - r.x1 - 1) / 2;
  const double b = static_cast<double>(r.y2 - r.y1 - 1) / 2;
  const double half_pen = pen_width / 2.0;
  fill_ellipse(painter, image, cx, cy, a + half_pen, b + half_pen, to_qcolor(pen_color));
  fill_ellipse(painter, image, cx, cy, a - half_pen, b - half_pen, to_qcolor(brush_color));
}

// Waiting primitives beyond this many are drawn at once: it bounds what a
// pane that is never cleared holds, and is well above what a cleared pane
// gets between two clears.
constexpr std::size_t most_pending = 4096;

// The resolution written in the files: 100 dots per inch, the toolkit's own
// without a screen. Set on every pane, so that a window on a display of
// another resolution saves the same bytes as `psse run`.
constexpr int dots_per_metre = 3937;

// The file's bytes as the toolkit writes them; empty if it could not.
std::string encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  const bool saved = buffer.open(QIODevice::WriteOnly) && image.save(&buffer, format);
  leave_vector_registers_clean();
  if (!saved) return {};
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

pane::pane(int width, int height) : image_(width, height, QImage::Format_RGB32) {
  if (!image_.isNull()) {
    image_.setDotsPerMeterX(dots_per_metre);
    image_.setDotsPerMeterY(dots_per_metre);
    image_.fill(Qt::white);
  }
  leave_vector_registers_clean();
}

const QImage& pane::image() const {
  draw_pending();
  return image_;
}

// Its fill and outline set every pixel whatever was there before.
void pane::rectangle(int x1, int y1, int x2, int y2) {
  const region r = normalised(x1, y1, x2, y2);
  if (is_null() || r.is_empty()) return;
  if (r.x1 <= 0 && r.y1 <= 0 && r.x2 >= width() && r.y2 >= height()) pending_.clear();
  keep(shape::rectangle, corners_of(r), drawn_width(canvas_.pen_width));
}

void pane::ellipse(int x1, int y1, int x2, int y2) {
  const region r = normalised(x1, y1, x2, y2);
  if (is_null() || r.is_empty()) return;
  keep(shape::ellipse, corners_of(r), drawn_width(canvas_.pen_width));
}

void pane::move_to(int x, int y) {
  if (is_null()) return;
  canvas_.pen_x = x;
  canvas_.pen_y = y;
}

void pane::line_to(int x, int y) {
  if (is_null()) return;
  keep(shape::line, {canvas_.pen_x, canvas_.pen_y, x, y},
       std::min(drawn_width(canvas_.pen_width), widest_line_pen));
  canvas_.pen_x = x;
  canvas_.pen_y = y;
}

// The canvas's colours go with the primitive: it is drawn later.
void pane::keep(shape kind, const std::array<int, 4>& points, int pen_width) {
  if (pending_.size() >= most_pending) draw_pending();
  pending_.push_back({points, pen_width, canvas_.pen_color, canvas_.brush_color, kind});
}

// One painter for all of them; pixels are either painted or not, as the
// pictures are compared pixel by pixel. The toolkit leaves the vector
// registers dirty: they are cleaned before the caller goes on.
void pane::draw_pending() const {
  if (pending_.empty()) return;
  {
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    line_pens pens(painter);
    for (const primitive& p : pending_) {
      const region r{p.points[0], p.points[1], p.points[2], p.points[3]};
      switch (p.kind) {
        case shape::rectangle:
          draw_rectangle(painter, image_, r, p.pen_width, p.pen_color, p.brush_color);
          break;
        case shape::ellipse:
          draw_ellipse(painter, image_, r, p.pen_width, p.pen_color, p.brush_color);
          break;
        case shape::line:
          pens.use(p.pen_color, p.pen_width);
          painter.drawLine(QPoint(p.points[0], p.points[1]), QPoint(p.points[2], p.points[3]));
          break;
      }
    }
  }
  pending_.clear();
  leave_vector_registers_clean();
}

void pane::refresh() const {
  if (!is_null() && refresh_hook_) refresh_hook_();
}

// The bitmap is 24 bits per pixel, the depth of the window's pictures.
std::string pane::bitmap_bytes() const {
  if (is_null()) return {};
  return encoded(image().convertToFormat(QImage::Format_RGB888), "BMP");
}

std::string pane::png_bytes() const {
  if (is_null()) return {};
  return encoded(image(), "PNG");
}

}  // namespace psse
