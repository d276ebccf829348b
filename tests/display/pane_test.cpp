#include "display/pane.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "display/pane_checks.h"

namespace psse {
namespace {

using test_support::painted;
using test_support::rgb_of;

// The picture as text: '.' white, 'P' the pen colour, 'B' the brush colour.
std::vector<std::string> picture(const pane& p) {
  std::vector<std::string> rows;
  for (int y = 0; y < p.height(); ++y) {
    std::string row;
    for (int x = 0; x < p.width(); ++x) {
      const QRgb c = p.image().pixel(x, y);
      row += c == rgb_of(clWhite)                  ? '.'
             : c == rgb_of(p.canvas().pen_color)   ? 'P'
             : c == rgb_of(p.canvas().brush_color) ? 'B'
                                                   : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

pane pane_with_colours(int width, int height) {
  pane p(width, height);
  p.canvas().pen_color = clRed;
  p.canvas().brush_color = clBlue;
  return p;
}

// A folder of its own for each test, removed afterwards.
TEST(Pane, StartsWhiteWithBlackSolidPenAndWhiteBrush) {
  const pane p(7, 5);
  ASSERT_FALSE(p.is_null());
  EXPECT_EQ(p.width(), 7);
  EXPECT_EQ(p.height(), 5);
  EXPECT_EQ(p.image().format(), QImage::Format_RGB32);
  for (const std::string& row : picture(p)) EXPECT_EQ(row, ".......");
  const canvas_state& c = p.canvas();
  EXPECT_EQ(c.pen_color, clBlack);
  EXPECT_EQ(c.pen, psSolid);
  EXPECT_EQ(c.pen_width, 1);
  EXPECT_EQ(c.brush_color, clWhite);
  EXPECT_EQ(c.brush, bsSolid);
}

TEST(Pane, NullPaneDoesNothing) {
  for (pane p : {pane(), pane(0, 5), pane(5, -1)}) {
    EXPECT_TRUE(p.is_null());
    int refreshes = 0;
    p.set_refresh_hook([&] { ++refreshes; });
    p.rectangle(0, 0, 5, 5);
    p.ellipse(0, 0, 5, 5);
    p.move_to(3, 4);
    p.line_to(1, 1);
    p.refresh();
    EXPECT_EQ(p.canvas().pen_x, 0);
    EXPECT_EQ(p.canvas().pen_y, 0);
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(p.bitmap_bytes().empty());
    EXPECT_TRUE(p.png_bytes().empty());
  }
}

TEST(PaneRectangle, FillsHalfOpenRegionAndOutlinesItsBorderPixels) {
  pane p = pane_with_colours(10, 7);
  p.rectangle(6, 5, 2, 1);  // corners in either order
  const std::vector<std::string> expected = {
      "..........",  //
      "..PPPP....",  //
      "..PBBP....",  //
      "..PBBP....",  //
      "..PPPP....",  //
      "..........",  //
      "..........",
  };
  EXPECT_EQ(picture(p), expected);
}

TEST(PaneRectangle, ThickPenIsCentredOnTheBorderPixels) {
  pane p = pane_with_colours(11, 10);
  p.canvas().pen_width = 3;
  p.rectangle(2, 2, 9, 8);
  const std::vector<std::string> expected = {
      "...........",  //
      ".PPPPPPPPP.",  //
      ".PPPPPPPPP.",  //
      ".PPPPPPPPP.",  //
      ".PPPBBBPPP.",  //
      ".PPPBBBPPP.",  //
      ".PPPPPPPPP.",  //
      ".PPPPPPPPP.",  //
      ".PPPPPPPPP.",  //
      "...........",
  };
  EXPECT_EQ(picture(p), expected);
}

TEST(PaneRectangle, ExtremeCornersAreClippedToThePicture) {
  pane p = pane_with_colours(6, 9);
  p.canvas().pen_width = 3;  // its band reaches past int's range
  p.rectangle(INT_MIN, 1, INT_MAX, 7);
  const std::vector<std::string> expected = {
      "PPPPPP",  //
      "PPPPPP",  //
      "PPPPPP",  //
      "BBBBBB",  //
      "BBBBBB",  //
      "PPPPPP",  //
      "PPPPPP",  //
      "PPPPPP",  //
      "......",
  };
  EXPECT_EQ(picture(p), expected);
}

TEST(PaneRectangle, EmptyRegionDrawsNothing) {
  pane p = pane_with_colours(6, 6);
  p.rectangle(2, 1, 2, 5);
  p.rectangle(1, 3, 5, 3);
  for (const std::string& row : picture(p)) EXPECT_EQ(row, "......");
}

TEST(PaneEllipse, StaysInsideItsRegionWithPenRimAndBrushInside) {
  pane p = pane_with_colours(12, 10);
  p.ellipse(1, 1, 11, 9);  // 10 x 8 pixels, centre between columns 5, 6 and rows 4, 5
  const std::vector<std::string> rows = picture(p);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x)
      if (x < 1 || x >= 11 || y < 1 || y >= 9) {
        EXPECT_EQ(rows[y][x], '.') << x << "," << y;
      }
  // The rim touches the region's four sides at their middles, not its corners.
  for (auto [x, y] : {std::pair{5, 1}, {6, 1}, {5, 8}, {6, 8}, {1, 4}, {1, 5}, {10, 4}, {10, 5}})
    EXPECT_EQ(rows[y][x], 'P') << x << "," << y;
  for (auto [x, y] : {std::pair{1, 1}, {10, 1}, {1, 8}, {10, 8}})
    EXPECT_EQ(rows[y][x], '.') << x << "," << y;
  for (auto [x, y] : {std::pair{5, 4}, {6, 5}, {3, 4}, {8, 5}})
    EXPECT_EQ(rows[y][x], 'B') << x << "," << y;
  // Mirror symmetric about both axes of the region.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      EXPECT_EQ(rows[y][x], rows[y][11 - x]);
      EXPECT_EQ(rows[y][x], rows[9 - y][x]);
    }
}

TEST(PaneEllipse, TinyRegionsStillShow) {
  // A disc of radius one pixel covers two by two pixels; truncation near the
  // pane's edge can narrow its region to a single pixel.
  pane p = pane_with_colours(6, 5);
  p.ellipse(1, 1, 3, 3);
  p.ellipse(4, 3, 5, 4);
  const std::vector<std::string> expected = {
      "......",  //
      ".PP...",  //
      ".PP...",  //
      "....P.",  //
      "......",
  };
  EXPECT_EQ(picture(p), expected);
}

TEST(PaneEllipse, ThickPenMakesASolidBlob) {
  pane p = pane_with_colours(16, 16);
  p.canvas().pen_width = 8;
  p.ellipse(7, 7, 9, 9);  // centre (8, 8)
  const std::vector<std::string> rows = picture(p);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const double distance = std::hypot(x + 0.5 - 8, y + 0.5 - 8);
      if (distance < 3.5) {
        EXPECT_EQ(rows[y][x], 'P') << x << "," << y;
      } else if (distance > 5.5) {
        EXPECT_EQ(rows[y][x], '.') << x << "," << y;
      }
    }
}

TEST(PaneEllipse, ThickPenIsCentredOnTheRimPixels) {
  // Width 3 round the rim through columns 1 and 14: one pixel outside the
  // region, one inside.
  pane p = pane_with_colours(16, 16);
  p.canvas().pen_width = 3;
  p.ellipse(1, 1, 15, 15);
  const std::vector<std::string> rows = picture(p);
  EXPECT_EQ(rows[7], "PPPBBBBBBBBBBPPP");
  std::string column;
  for (const std::string& row : rows) column += row[8];
  EXPECT_EQ(column, "PPPBBBBBBBBBBPPP");
}

TEST(PaneLine, DrawsWithThePenAndMovesThePosition) {
  pane p = pane_with_colours(9, 5);
  p.move_to(1, 2);
  EXPECT_EQ(p.canvas().pen_x, 1);
  EXPECT_EQ(p.canvas().pen_y, 2);
  EXPECT_FALSE(painted(p, 1, 2));  // moving draws nothing
  p.line_to(7, 2);
  EXPECT_EQ(p.canvas().pen_x, 7);
  EXPECT_EQ(p.canvas().pen_y, 2);
  const std::vector<std::string> rows = picture(p);
  EXPECT_EQ(rows[1], ".........");
  EXPECT_EQ(rows[3], ".........");
  EXPECT_EQ(rows[2].substr(2, 5), "PPPPP");
  EXPECT_EQ(rows[2][0], '.');
  EXPECT_EQ(rows[2][8], '.');
}

TEST(PaneLine, PenWidthSetsTheStrokeThickness) {
  pane p(9, 9);
  p.canvas().pen_width = 5;
  p.move_to(0, 4);
  p.line_to(8, 4);
  int thickness = 0;
  for (int y = 0; y < 9; ++y) thickness += painted(p, 4, y) ? 1 : 0;
  EXPECT_EQ(thickness, 5);
  for (int y = 3; y <= 5; ++y) EXPECT_TRUE(painted(p, 4, y)) << y;

  pane thin(5, 3);
  thin.canvas().pen_width = 0;  // draws as width 1
  thin.move_to(0, 1);
  thin.line_to(4, 1);
  EXPECT_TRUE(painted(thin, 2, 1));
  EXPECT_FALSE(painted(thin, 2, 0));
  EXPECT_FALSE(painted(thin, 2, 2));

  pane wide(20, 20);
  wide.canvas().pen_width = 1 << 20;
  wide.move_to(10, 10);
  wide.line_to(11, 11);
  EXPECT_TRUE(painted(wide, 0, 0));
  EXPECT_TRUE(painted(wide, 19, 19));
}

TEST(PaneLine, FarEndPointsStillDrawTheVisiblePart) {
  pane p(6, 7);
  p.canvas().pen_width = 3;
  p.move_to(-(1 << 30), 3);
  p.line_to(1 << 30, 3);
  const std::vector<std::string> expected = {
      "......",  //
      "......",  //
      "PPPPPP",  //
      "PPPPPP",  //
      "PPPPPP",  //
      "......",  //
      "......",
  };
  EXPECT_EQ(picture(p), expected);
}

TEST(Pane, RefreshCallsTheHookWhenThereIsOne) {
  pane p(4, 4);
  p.refresh();  // no hook: nothing happens
  int refreshes = 0;
  p.set_refresh_hook([&] { ++refreshes; });
  p.refresh();
  p.refresh();
  EXPECT_EQ(refreshes, 2);
}

// Primitives are drawn when the picture is looked at, not when called: each
// must still be drawn with the canvas as it was at its call.
TEST(PaneKeptPrimitives, DrawWithTheSettingsOfTheirCall) {
  pane p = pane_with_colours(9, 9);
  p.canvas().pen_width = 3;
  p.rectangle(1, 1, 8, 8);
  p.canvas().pen_color = clGreen;
  p.canvas().pen_width = 1;
  p.move_to(0, 4);
  p.line_to(8, 4);
  p.canvas().pen_color = clBlack;
  p.canvas().brush_color = clWhite;
  p.canvas().pen_width = 5;
  const QImage& image = p.image();
  EXPECT_EQ(image.pixel(4, 0), rgb_of(clRed));  // the band of width 3: rows 0 to 2
  EXPECT_EQ(image.pixel(4, 2), rgb_of(clRed));
  EXPECT_EQ(image.pixel(4, 4), rgb_of(clGreen));
  EXPECT_EQ(image.pixel(4, 3), rgb_of(clBlue));  // the line stays one pixel wide
  EXPECT_EQ(image.pixel(4, 5), rgb_of(clBlue));
}

// Ten colours, each with two of three widths: twenty pens, more than one
// look keeps at once.
TEST(PaneKeptPrimitives, EveryLineKeepsItsColourAndWidth) {
  pane p(40, 120);
  for (int i = 0; i < 20; ++i) {
    p.canvas().pen_color = {static_cast<std::uint8_t>(20 * (i % 10)), 40, 200};
    p.canvas().pen_width = 1 + i % 3;
    p.move_to(5, 3 + 6 * i);
    p.line_to(35, 3 + 6 * i);
  }
  for (int i = 0; i < 20; ++i) {
    const int row = 3 + 6 * i;
    const QRgb c = qRgb(20 * (i % 10), 40, 200);
    int thickness = 0;
    for (int y = row - 3; y <= row + 3; ++y) thickness += p.image().pixel(20, y) == c ? 1 : 0;
    EXPECT_EQ(thickness, 1 + i % 3) << i;
    EXPECT_EQ(p.image().pixel(20, row), c) << i;
  }
}

// A picture taken, or a pane copied, is not changed by what is drawn later
// on the original; and the copy has what was drawn before it.
TEST(PaneKeptPrimitives, EarlierPicturesAndCopiesKeepTheirPixels) {
  pane p = pane_with_colours(6, 4);
  p.rectangle(0, 0, 2, 2);
  const QImage taken = p.image();
  p.rectangle(4, 2, 6, 4);
  const pane copy = p;
  p.rectangle(2, 0, 4, 2);
  EXPECT_EQ(taken.pixel(0, 0), rgb_of(clRed));
  EXPECT_EQ(taken.pixel(5, 3), rgb_of(clWhite));
  EXPECT_EQ(copy.image().pixel(5, 3), rgb_of(clRed));
  EXPECT_EQ(copy.image().pixel(3, 1), rgb_of(clWhite));
  EXPECT_EQ(p.image().pixel(3, 1), rgb_of(clRed));
}

// Far more primitives than are ever kept waiting: one per pixel, then the
// first pixel once more, which must win.
TEST(PaneKeptPrimitives, LongBurstsDrawEveryPrimitiveInOrder) {
  pane p = pane_with_colours(100, 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) p.rectangle(x, y, x + 1, y + 1);
  p.canvas().pen_color = clGreen;
  p.rectangle(0, 0, 1, 1);
  EXPECT_EQ(p.image().pixel(0, 0), rgb_of(clGreen));
  int red = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) red += p.image().pixel(x, y) == rgb_of(clRed) ? 1 : 0;
  EXPECT_EQ(red, 100 * 100 - 1);
}

// Only a rectangle over the whole picture hides what came before it; one a
// pixel short on any side leaves that side's strip showing.
TEST(PaneKeptPrimitives, OnlyARectangleOverTheWholePictureHidesWhatCameBefore) {
  struct cover_case {
    int x1, y1, x2, y2;
    int shown_x, shown_y;  // a pixel of the earlier picture, or -1
  };
  const std::vector<cover_case> cases = {
      {-3, -2, 9, 8, -1, -1}, {0, 0, 7, 5, -1, -1}, {1, 0, 7, 5, 0, 2},
      {0, 1, 7, 5, 3, 0},     {0, 0, 6, 5, 6, 2},   {0, 0, 7, 4, 3, 4},
  };
  for (const cover_case& c : cases) {
    pane p(7, 5);
    p.canvas().brush_color = clRed;
    p.canvas().pen_color = clRed;
    p.rectangle(0, 0, 7, 5);
    p.canvas().brush_color = clBlue;
    p.canvas().pen_color = clBlue;
    p.rectangle(c.x1, c.y1, c.x2, c.y2);
    int red = 0;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) red += p.image().pixel(x, y) == rgb_of(clRed) ? 1 : 0;
    if (c.shown_x < 0) {
      EXPECT_EQ(red, 0) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
    } else {
      EXPECT_EQ(p.image().pixel(c.shown_x, c.shown_y), rgb_of(clRed)) << c.x1 << "," << c.y1;
      EXPECT_EQ(red, c.shown_x == 0 || c.shown_x == 6 ? 5 : 7) << c.x1 << "," << c.y1;
    }
  }
}

QImage decoded(const std::string& bytes, const char* format) {
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                          static_cast<int>(bytes.size()), format);
}

TEST(PaneEncode, BitmapDecodesToTheSameSizeAndPixels) {
  pane p = pane_with_colours(13, 7);  // odd width: rows are padded in the file
  p.rectangle(1, 1, 9, 6);
  p.canvas().pen_color = clPurple;
  p.canvas().pen_width = 2;
  p.move_to(0, 6);
  p.line_to(12, 0);
  const std::string bytes = p.bitmap_bytes();
  ASSERT_GE(bytes.size(), 30u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24);  // bits per pixel
  EXPECT_EQ(bytes[29], 0);

  const QImage back = decoded(bytes, "BMP");
  ASSERT_EQ(back.size(), p.image().size());
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x)
      EXPECT_EQ(back.pixel(x, y), p.image().pixel(x, y)) << x << "," << y;
}

// Little-endian, as the bitmap header stores it.
std::uint32_t word_at(const std::string& bytes, std::size_t at) {
  std::uint32_t w = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    w |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return w;
}

// 100 dots per inch whatever the display, in both files.
TEST(PaneEncode, FilesCarryAResolutionOf3937PixelsPerMetre) {
  const pane p(4, 3);
  const std::string bmp = p.bitmap_bytes();
  ASSERT_GE(bmp.size(), 46u);
  EXPECT_EQ(word_at(bmp, 38), 3937u);  // horizontal
  EXPECT_EQ(word_at(bmp, 42), 3937u);  // vertical
  const QImage png = decoded(p.png_bytes(), "PNG");
  EXPECT_EQ(png.dotsPerMeterX(), 3937);
  EXPECT_EQ(png.dotsPerMeterY(), 3937);
}

TEST(PaneEncode, PngDecodesToTheSamePixels) {
  pane p = pane_with_colours(9, 8);
  p.ellipse(0, 0, 9, 8);
  const QImage back = decoded(p.png_bytes(), "PNG");
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), p.image());
}

TEST(Pane, DrawsAndEncodesWithoutAnyApplicationObject) {
  pane p(20, 20);
  p.rectangle(2, 2, 10, 10);
  p.ellipse(5, 5, 15, 15);
  p.line_to(19, 19);
  EXPECT_FALSE(p.bitmap_bytes().empty());
  EXPECT_FALSE(p.png_bytes().empty());
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

}  // namespace
}  // namespace psse
