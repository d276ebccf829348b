// Pixel checks shared by the tests of everything that draws on panes.
#pragma once

#include <QImage>
#include <optional>

#include "display/colors.h"
#include "display/pane.h"
#include "display/repere.h"

namespace psse::test_support {

inline QRgb rgb_of(color c) { return qRgb(c.red, c.green, c.blue); }

inline bool painted(const pane& p, int x, int y) {
  return p.image().pixel(x, y) != rgb_of(clWhite);
}

// Whether a pixel within `reach` pixels of the world point's pixel has
// colour c: lines are rasterised by the toolkit, so a point of a slanted
// line may land a pixel or two off. Reach 0 looks at that pixel only.
inline bool color_near(const repere& frame, double x, double y, color c, int reach = 1) {
  if (frame.image == nullptr) return false;
  const std::optional<pixel> p = frame.to_pixel(x, y);
  if (!p) return false;
  const QImage& image = frame.image->image();
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const int px = p->x + dx, py = p->y + dy;
      if (image.valid(px, py) && image.pixel(px, py) == rgb_of(c)) return true;
    }
  }
  return false;
}

}  // namespace psse::test_support
