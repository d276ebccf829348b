/*
 * Checks how a repere turns world coordinates into pixels of a pane, and what its drawing calls
 * leave behind: pixels, canvas settings and the number of refreshes. Expected pixels are worked
 * out by hand from simple scales, mostly the ten pixels per unit of the shared fixture. Canvas
 * settings persist from one call to the next, so the order of calls inside a test is part of what
 * it checks. Frames that cannot draw, empty boxes and non-finite coordinates are tested for having
 * no visible effect.
 */
#include "display/repere.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "display/pane.h"
#include "display/pane_checks.h"
#include "interval/box.h"
#include "interval/interval.h"

namespace psse {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using test_support::painted;
using test_support::rgb_of;

// Exact match at one pixel, without the tolerance of color_near; the shapes tested with it have
// upright edges or well-separated sample points.
bool has_color(const pane& p, int x, int y, color c) { return p.image().pixel(x, y) == rgb_of(c); }

// Counts the pixels that are not white, so anything drawn in white goes unnoticed.
int painted_count(const pane& p) {
  int count = 0;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) count += painted(p, x, y) ? 1 : 0;
  return count;
}

bool all_of_color(const pane& p, color c) {
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x)
      if (!has_color(p, x, y, c)) return false;
  return true;
}

// Box components are numbered from 1: the first is the horizontal side, the second the vertical
// one.
box planar(interval X, interval Y) {
  box B(2);
  B[1] = X;
  B[2] = Y;
  return B;
}

// Components 1 and 3 give y and x of the tests on components.
box four_dimensional() {
  // The four intervals all differ, so drawing the wrong component, or swapping the two, moves the
  // shape to other pixels.
  box B(4);
  B[1] = interval(6, 8);
  B[2] = interval(0, 10);
  B[3] = interval(1, 3);
  B[4] = interval(0, 1);
  return B;
}

// Includes the pen position, so comparing with a default canvas_state also shows that no pen
// movement took place.
bool same_canvas(const canvas_state& a, const canvas_state& b) {
  return a.pen_color == b.pen_color && a.pen == b.pen && a.pen_width == b.pen_width &&
         a.brush_color == b.brush_color && a.brush == b.brush && a.pen_x == b.pen_x &&
         a.pen_y == b.pen_y;
}

// A 100 x 100 pane showing [0, 10] x [0, 10]: ten pixels per unit, y up, so
// (x, y) is pixel (10 x, 100 - 10 y).
class frame_test : public ::testing::Test {
 protected:
  // The frame keeps the address of the picture, and the hook captures this fixture, so neither may
  // be moved once set up. The hook is installed after setup, so the counter holds only refreshes
  // that come later.
  frame_test() {
    frame.setup(picture, 0, 10, 0, 10);
    picture.set_refresh_hook([this] { ++refreshes; });
  }

  pane picture{100, 100};
  repere frame;
  int refreshes = 0;
};

// Every primitive once, with coordinates well inside the world window.
void draw_everything(repere& frame) {
  // Serves two purposes: on a frame that cannot draw, each of these calls must leave the pane
  // untouched, and on a working frame they dirty the pane before clear is tested.
  frame.fill_rect(planar(interval(2, 5), interval(2, 5)), clRed, clBlue, bsSolid);
  frame.outline_rect(planar(interval(2, 5), interval(2, 5)), clRed, psSolid, 2);
  frame.circle(5, 5, 2, clRed, clBlue, 3);
  frame.disc(5, 5, clGreen, 2);
  frame.dot(5, 5, clRed, 8);
  frame.square(5, 5, clBlue, 1, 1);
  frame.segment(1, 1, 9, 9, clRed, psSolid, 3);
  frame.fill_components(four_dimensional(), clRed, clBlue, bsSolid, 3, 1);
  frame.outline_components(four_dimensional(), clRed, psSolid, 3, 1, 2);
  plot_value(frame, 5, 5, clBlack, 1);
  plot_interval(frame, 5, interval(2, 6), clBlack);
}

TEST(RepereSetup, SortsPairsAndDoublesTheUpperEndOfAZeroWidthRange) {
  struct setup_case {
    double lo, hi;
    interval expected;
  };
  // An equal pair has its upper end doubled and is then put in order: 3, 3 gives [3, 6], while -2,
  // -2 becomes -2, -4 and so [-4, -2]. Doubling zero changes nothing, so 0, 0 stays without width,
  // which the tests of frames that cannot draw rely on.
  const std::vector<setup_case> cases = {
      {0, 10, interval(0, 10)}, {3, 3, interval(3, 6)},
      {5, 1, interval(1, 5)},   {-2, -2, interval(-4, -2)},  // doubling a negative end lowers it
      {0, 0, interval(0, 0)},
  };
  pane p(10, 10);
  for (const setup_case& c : cases) {
    // Each pair is tried on one axis while the other has the plain range [0, 1], so a rule applied
    // to only one axis, or to the wrong one, is caught.
    repere horizontal;
    horizontal.setup(p, c.lo, c.hi, 0, 1);
    EXPECT_EQ(horizontal.x_range, c.expected) << c.lo << " " << c.hi;
    EXPECT_EQ(horizontal.y_range, interval(0, 1));
    EXPECT_EQ(horizontal.image, &p);
    repere vertical;
    vertical.setup(p, 0, 1, c.lo, c.hi);
    EXPECT_EQ(vertical.y_range, c.expected) << c.lo << " " << c.hi;
    EXPECT_EQ(vertical.x_range, interval(0, 1));
  }
}

TEST(RepereSetup, DefaultFrameHasEmptyRangesAndNoPane) {
  const repere frame;
  EXPECT_TRUE(frame.x_range.empty);
  EXPECT_TRUE(frame.y_range.empty);
  EXPECT_EQ(frame.image, nullptr);
  EXPECT_FALSE(frame.can_draw());
}

TEST_F(frame_test, MapsWorldToPixelsTruncatingTowardZero) {
  struct mapping_case {
    double x, y;
    int column, row;
  };
  // Worked for the third row: x = 9.99 gives 99.9 and y = 0.01 gives 100 - 0.1 = 99.9, both cut to
  // 99. In the last row both come to -1.5 and are cut to -1, where rounding down would give -2.
  const std::vector<mapping_case> cases = {
      {0, 0, 0, 100},         {10, 10, 100, 0}, {5, 5, 50, 50},
      {9.99, 0.01, 99, 99},  // the upper edges map to the pixel past the last one
      {-0.01, 10.01, 0, 0},  // -0.1 truncates to 0, not down to -1
      {-0.15, 10.15, -1, -1},
  };
  for (const mapping_case& c : cases) {
    const std::optional<pixel> p = frame.to_pixel(c.x, c.y);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->x, c.column) << c.x;
    EXPECT_EQ(p->y, c.row) << c.y;
  }
}

TEST_F(frame_test, AddsPixelOffsetsBeforeTruncating) {
  // The offsets are in pixels and the vertical one points down, as rows do: 99.9 + 0.2 = 100.1
  // gives 100 on both axes. Cutting to 99 first would lose the 0.2 here, and would turn the -0.5
  // below into 98.
  const std::optional<pixel> up = frame.to_pixel(9.99, 0.01, 0.2, 0.2);  // 99.9 + 0.2
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(up->x, 100);
  EXPECT_EQ(up->y, 100);
  const std::optional<pixel> down = frame.to_pixel(9.99, 0.01, -0.5, -0.5);  // 99.9 - 0.5
  ASSERT_TRUE(down.has_value());
  EXPECT_EQ(down->x, 99);
  EXPECT_EQ(down->y, 99);
}

TEST(RepereMapping, ScalesAndOffsetsAreRoundedToSinglePrecision) {
  struct precision_case {
    const char* why;
    double x_min, x_max, y_min, y_max;
    double x, y;
    int column, row;
  };
  // The second case spans 100 units over 100 pixels, so its scale is exactly 1 and the whole error
  // comes from the offsets: 16777217 - 16777216 = 1 for the column, and 16777216 - 16777217 = -1
  // for the row.
  const std::vector<precision_case> cases = {
      // float(100 / 3) = 33.3333320..., so 3 maps to 99.99999... and y = 1.5
      // to 50.0000019...; in double they would give 100 and 49.
      {"scales", 0, 3, 0, 3, 3, 1.5, 99, 50},
      // 2^24 + 1 has no float: the offsets become -2^24 and 2^24, so the
      // window's ends map one pixel off (1 and -1 instead of 0).
      {"offsets", 16777217, 16777317, 16777117, 16777217, 16777217, 16777217, 1, -1},
  };
  for (const precision_case& c : cases) {
    pane p(100, 100);
    repere frame;
    frame.setup(p, c.x_min, c.x_max, c.y_min, c.y_max);
    const std::optional<pixel> px = frame.to_pixel(c.x, c.y);
    ASSERT_TRUE(px.has_value()) << c.why;
    EXPECT_EQ(px->x, c.column) << c.why;
    EXPECT_EQ(px->y, c.row) << c.why;
  }
}

TEST_F(frame_test, NonFinitePixelsAreNothingAndHugeOnesAreClamped) {
  EXPECT_FALSE(frame.to_pixel(inf, 5).has_value());
  EXPECT_FALSE(frame.to_pixel(5, -inf).has_value());
  EXPECT_FALSE(frame.to_pixel(nan, 5).has_value());
  EXPECT_FALSE(frame.to_pixel(5, 5, nan, 0).has_value());
  // 1e300 is finite, so it still has a pixel, but ten times that does not fit an int. The limit of
  // 2^30 in either direction leaves room to shift the result by a pixel without overflow.
  const std::optional<pixel> far = frame.to_pixel(1e300, -1e300);
  ASSERT_TRUE(far.has_value());
  EXPECT_EQ(far->x, 1 << 30);
  EXPECT_EQ(far->y, 1 << 30);
  const std::optional<pixel> far_other_way = frame.to_pixel(-1e300, 1e300);
  ASSERT_TRUE(far_other_way.has_value());
  EXPECT_EQ(far_other_way->x, -(1 << 30));
  EXPECT_EQ(far_other_way->y, -(1 << 30));
}

TEST(RepereCannotDraw, FramesWithoutPaneOrProperRangesLeaveEverythingAlone) {
  struct frame_case {
    const char* why;
    std::function<void(repere&, pane&, pane&)> set_up;
  };
  // The zero-width cases need 0, 0: setup would widen an equal pair such as 3, 3 into a usable
  // range. Each setup function gets both a real and a null pane and uses the one it needs.
  const std::vector<frame_case> cases = {
      {"never set up", [](repere&, pane&, pane&) {}},
      {"null pane", [](repere& f, pane&, pane& null) { f.setup(null, 0, 10, 0, 10); }},
      {"zero-width x", [](repere& f, pane& p, pane&) { f.setup(p, 0, 0, 0, 10); }},
      {"zero-width y", [](repere& f, pane& p, pane&) { f.setup(p, 0, 10, 0, 0); }},
      {"NaN bound", [](repere& f, pane& p, pane&) { f.setup(p, nan, 10, 0, 10); }},
  };
  for (const frame_case& c : cases) {
    pane p(50, 50);
    pane null;
    repere frame;
    c.set_up(frame, p, null);
    EXPECT_FALSE(frame.can_draw()) << c.why;
    EXPECT_FALSE(frame.to_pixel(5, 5).has_value()) << c.why;
    draw_everything(frame);
    EXPECT_TRUE(all_of_color(p, clWhite)) << c.why;
    // Not even the colours or the pen width may change, so the test for a usable frame has to come
    // before the canvas is touched.
    EXPECT_TRUE(same_canvas(p.canvas(), canvas_state{})) << c.why;
    EXPECT_TRUE(same_canvas(null.canvas(), canvas_state{})) << c.why;
  }
}

TEST(RepereCannotDraw, InfiniteRangeMapsToNoPixel) {
  pane p(50, 50);
  repere frame;
  frame.setup(p, -inf, inf, 0, 10);
  draw_everything(frame);
  EXPECT_TRUE(all_of_color(p, clWhite));
}

TEST_F(frame_test, NonFiniteCoordinatesDrawNothing) {
  // In most entries only one coordinate is bad, so a check that skips one argument or one end of
  // an interval lets something through and paints.
  const std::vector<std::function<void()>> draws = {
      [&] { frame.fill_rect(planar(interval(2, inf), interval(2, 5)), clRed, clBlue, bsSolid); },
      [&] { frame.fill_rect(planar(interval(2, 5), interval(nan, 5)), clRed, clBlue, bsSolid); },
      [&] { frame.outline_rect(planar(interval(nan, nan), interval(2, 5)), clRed, psSolid, 1); },
      [&] { frame.circle(5, 5, inf, clRed, clBlue, 1); },
      [&] { frame.circle(nan, 5, 1, clRed, clBlue, 1); },
      [&] { frame.disc(5, inf, clRed, 1); },
      [&] { frame.disc(5, 5, clRed, nan); },
      [&] { frame.dot(-inf, 5, clRed, 8); },
      [&] { frame.square(5, 5, clRed, nan, 1); },
      [&] { frame.segment(nan, 5, 5, 5, clRed, psSolid, 1); },
      [&] { frame.segment(5, 5, 5, inf, clRed, psSolid, 1); },
      [&] { plot_value(frame, inf, 5, clRed, 1); },
      [&] { plot_interval(frame, 5, interval(-inf, inf), clRed); },
  };
  // The pane is not cleared between draws, since each must leave it white; after a failure the
  // first index reported is the one to look at.
  for (std::size_t i = 0; i < draws.size(); ++i) {
    draws[i]();
    EXPECT_TRUE(all_of_color(picture, clWhite)) << "draw " << i;
  }
  // An outline is four segments: those with finite ends still show.
  frame.outline_rect(planar(interval(2, inf), interval(2, 5)), clRed, psSolid, 1);
  // The left side runs from (20, 80) to (20, 50) and has finite ends. The bottom and top sides
  // reach for infinity, so column 30 stays white on rows 80 and 50.
  for (int y = 51; y < 80; ++y) EXPECT_TRUE(has_color(picture, 20, y, clRed)) << y;
  EXPECT_FALSE(painted(picture, 30, 80));
  EXPECT_FALSE(painted(picture, 30, 50));
}

TEST_F(frame_test, ClampedCoordinatesStillDrawTheVisiblePart) {
  frame.fill_rect(planar(interval(-1e300, 1e300), interval(-1e300, 1e300)), clRed, clBlue, bsSolid);
  EXPECT_TRUE(all_of_color(picture, clRed));  // the outline lies far outside
  frame.clear();
  frame.circle(5, 5, 1e300, clGreen, clBlue, 1);
  EXPECT_TRUE(all_of_color(picture, clGreen));
  frame.clear();
  // Here the far point is the start of the segment, which is clamped and still drawn from. A far
  // end point is treated differently: it suppresses the line, as the test of far end points shows.
  frame.segment(-1e300, 5, 5, 5, clBlue, psSolid, 1);
  for (int x = 0; x < 50; ++x) EXPECT_TRUE(has_color(picture, x, 50, clBlue)) << x;
  EXPECT_FALSE(painted(picture, 50, 49));
  EXPECT_FALSE(painted(picture, 70, 50));
}

TEST_F(frame_test, FillRectCoversOneMorePixelRightAndUp) {
  // [2, 5] x [2, 5] -> columns [20, 51), rows [49, 80).
  frame.fill_rect(planar(interval(2, 5), interval(2, 5)), clRed, clBlue, bsSolid);
  // The right edge is 50 + 1 = 51 and the top edge 50 - 1 = 49. The region excludes its right and
  // bottom edges, so the border pixels lie on columns 20 and 50 and rows 49 and 79.
  for (auto [x, y] : {std::pair{20, 49}, {50, 79}, {20, 79}, {50, 49}, {35, 49}, {20, 60}})
    EXPECT_TRUE(has_color(picture, x, y, clBlue)) << x << "," << y;
  for (auto [x, y] : {std::pair{21, 50}, {49, 78}, {35, 60}})
    EXPECT_TRUE(has_color(picture, x, y, clRed)) << x << "," << y;
  for (auto [x, y] : {std::pair{19, 60}, {51, 60}, {35, 48}, {35, 80}})
    EXPECT_FALSE(painted(picture, x, y)) << x << "," << y;
  // Filling does not refresh, so a caller can fill many boxes and refresh once at the end.
  EXPECT_EQ(refreshes, 0);
}

TEST_F(frame_test, FillRectOutlinesWithThePenWidthLeftOnTheCanvas) {
  frame.dot(9, 9, clGreen, 3);  // leaves width 3
  frame.fill_rect(planar(interval(2, 5), interval(2, 5)), clRed, clBlue, bsSolid);
  // fill_rect takes no width, so the 3 left by the dot applies. The border is centred on columns
  // 20 and 50 and covers 19 to 21 and 49 to 51, with the fill starting at 22.
  EXPECT_TRUE(has_color(picture, 19, 60, clBlue));
  EXPECT_TRUE(has_color(picture, 51, 60, clBlue));
  EXPECT_TRUE(has_color(picture, 21, 60, clBlue));
  EXPECT_TRUE(has_color(picture, 22, 60, clRed));
  EXPECT_FALSE(painted(picture, 18, 60));
}

TEST_F(frame_test, BoxThinnerThanAPixelStillShows) {
  frame.fill_rect(planar(interval(5, 5.001), interval(5, 5.001)), clRed, clBlue, bsSolid);
  // The extra pixel is added before truncation: the top edge is 100 - 50.01 - 1 = 48.99, cut to
  // 48, and the bottom edge is 50, hence two rows. The right edge is 51.01, cut to 51, hence one
  // column.
  EXPECT_EQ(painted_count(picture), 2);  // column 50, rows 48 and 49
  EXPECT_TRUE(has_color(picture, 50, 48, clBlue));
  EXPECT_TRUE(has_color(picture, 50, 49, clBlue));
  frame.clear();
  // A box of no size at all would be an empty region, for which the pane draws nothing. The extra
  // pixel turns it into columns [20, 21) and rows [79, 80).
  frame.fill_rect(planar(interval(2), interval(2)), clRed, clBlue, bsSolid);
  EXPECT_EQ(painted_count(picture), 1);
  EXPECT_TRUE(has_color(picture, 20, 79, clBlue));
}

TEST_F(frame_test, OutlineRectDrawsTheFourSidesAndRefreshesOnce) {
  frame.outline_rect(planar(interval(2, 5), interval(2, 5)), clRed, psSolid, 1);
  // The sides lie on the mapped coordinates themselves, without the extra pixel of fill_rect: the
  // top is row 50 and the bottom row 80, where the filled box has rows 49 and 79.
  for (auto [x, y] : {std::pair{20, 65}, {35, 80}, {35, 50}, {50, 65}})
    EXPECT_TRUE(has_color(picture, x, y, clRed)) << x << "," << y;
  for (auto [x, y] : {std::pair{35, 65}, {19, 65}, {51, 65}, {35, 49}, {35, 81}})
    EXPECT_FALSE(painted(picture, x, y)) << x << "," << y;
  EXPECT_EQ(refreshes, 1);
}

TEST_F(frame_test, SquareIsAThinOutlineWhateverTheCanvasWidth) {
  // Leaves a width of 8, which would spread the left side over columns 38 and 42 if square used
  // it. The dot sits round (90, 90), clear of the pixels tested.
  frame.dot(9, 1, clBlack, 8);
  frame.square(5, 5, clBlue, 1, 2);  // [4, 6] x [3, 7]
  for (auto [x, y] : {std::pair{40, 50}, {60, 50}, {50, 30}, {50, 70}})
    EXPECT_TRUE(has_color(picture, x, y, clBlue)) << x << "," << y;
  for (auto [x, y] : {std::pair{50, 50}, {42, 50}, {38, 50}, {50, 28}})
    EXPECT_FALSE(painted(picture, x, y)) << x << "," << y;
  EXPECT_EQ(refreshes, 1);
}

TEST_F(frame_test, CircleHasAWorldRadius) {
  // A radius of 2 units is 20 pixels here. The region excludes its right and bottom edges, so the
  // rim touches columns 30 and 69, not 70.
  frame.circle(5, 5, 2, clRed, clBlue, 1);  // in the square [30, 70) x [30, 70)
  for (auto [x, y] : {std::pair{50, 30}, {30, 50}, {69, 50}, {50, 69}})
    EXPECT_TRUE(has_color(picture, x, y, clBlue)) << x << "," << y;
  EXPECT_TRUE(has_color(picture, 50, 50, clRed));
  for (auto [x, y] : {std::pair{50, 29}, {29, 50}, {70, 50}, {50, 70}, {31, 31}})
    EXPECT_FALSE(painted(picture, x, y)) << x << "," << y;
}

TEST_F(frame_test, DiscHasAPixelRadius) {
  // The radius is 1 pixel whatever the scale, which gives a region of two by two pixels. The count
  // of 4 also needs the default pen width of 1, because a disc is outlined with whatever width the
  // canvas has.
  frame.disc(7, 7, clBlue, 1);  // [69, 71) x [29, 31)
  EXPECT_EQ(painted_count(picture), 4);
  for (auto [x, y] : {std::pair{69, 29}, {70, 29}, {69, 30}, {70, 30}})
    EXPECT_TRUE(has_color(picture, x, y, clBlue)) << x << "," << y;
}

TEST_F(frame_test, DotWidthCarriesOverToTheNextDisc) {
  frame.dot(2, 2, clRed, 8);  // a blob round (20, 80)
  for (auto [x, y] : {std::pair{17, 80}, {24, 81}, {20, 77}, {21, 84}})
    EXPECT_TRUE(has_color(picture, x, y, clRed)) << x << "," << y;
  EXPECT_EQ(picture.canvas().pen_width, 8);

  frame.disc(7, 7, clBlue, 1);  // outlined 8 wide round (70, 30)
  for (auto [x, y] : {std::pair{73, 30}, {66, 30}, {70, 26}, {69, 33}})
    EXPECT_TRUE(has_color(picture, x, y, clBlue)) << x << "," << y;
  EXPECT_FALSE(painted(picture, 76, 30));
  EXPECT_EQ(picture.canvas().pen_width, 8);
}

TEST_F(frame_test, SegmentDrawsAndResetsThePenWidth) {
  frame.segment(1, 5, 9, 5, clRed, psSolid, 3);
  // The two end columns are left out, so the test does not fix the shape of the line's ends. Rows
  // 49 to 51 are the width of 3 centred on row 50.
  for (int x = 11; x < 90; ++x)
    for (int y = 49; y <= 51; ++y) EXPECT_TRUE(has_color(picture, x, y, clRed)) << x << "," << y;
  EXPECT_FALSE(painted(picture, 50, 47));
  EXPECT_FALSE(painted(picture, 50, 53));
  EXPECT_EQ(picture.canvas().pen_width, 1);
  EXPECT_EQ(picture.canvas().pen_x, 90);
  EXPECT_EQ(picture.canvas().pen_y, 50);
}

TEST(RepereSegment, FarEndPointMovesThePenButDrawsNothing) {
  struct end_case {
    double x2, y2;
    bool drawn;
    int end_column, end_row;
  };
  // The line is dropped when |column| + |row| of its end point reaches 10000, taken before
  // truncation. With y = -490 the row is 100 + 4900 = 5000 and the sum is exactly 10000; with -489
  // it is 9990 and the line is drawn. The last two numbers of a dropped case are not used.
  const std::vector<end_case> cases = {
      {1000, 10, false, 0, 0},      // 10000 + 0
      {-1000, 10, false, 0, 0},     // |-10000| + 0
      {500, -490, false, 0, 0},     // 5000 + 5000: the sum counts
      {999.96, 9.94, false, 0, 0},  // 9999.6 + 0.6, although 9999 + 0 < 10000
      {500, -489, true, 5000, 4990}, {999, 10, true, 9990, 0},
  };
  for (const end_case& c : cases) {
    pane p(100, 100);
    repere frame;
    frame.setup(p, 0, 10, 0, 10);
    frame.segment(5, 5, c.x2, c.y2, clRed, psSolid, 3);
    EXPECT_EQ(painted_count(p) > 0, c.drawn) << c.x2 << " " << c.y2;
    // The pen goes to the start, (50, 50), before the end point is judged, so a dropped line
    // leaves it there. The width returns to 1 in both cases.
    EXPECT_EQ(p.canvas().pen_x, c.drawn ? c.end_column : 50) << c.x2 << " " << c.y2;
    EXPECT_EQ(p.canvas().pen_y, c.drawn ? c.end_row : 50) << c.x2 << " " << c.y2;
    EXPECT_EQ(p.canvas().pen_width, 1);
  }
}

TEST_F(frame_test, ComponentsPickTheHorizontalThenTheVerticalComponent) {
  // Components 3 and 1: x in [1, 3], y in [6, 8] -> columns [10, 31), rows [19, 40).
  frame.fill_components(four_dimensional(), clRed, clBlue, bsSolid, 3, 1);
  // The first number names the component for x and the second the one for y. Swapped, they would
  // put the shape round (70, 80), and all three of these pixels would stay white.
  EXPECT_TRUE(has_color(picture, 20, 30, clRed));
  EXPECT_TRUE(has_color(picture, 10, 30, clBlue));
  EXPECT_TRUE(has_color(picture, 30, 19, clBlue));
  for (auto [x, y] : {std::pair{20, 50}, {35, 30}, {20, 18}}) EXPECT_FALSE(painted(picture, x, y));
  EXPECT_EQ(refreshes, 0);

  frame.clear();
  frame.outline_components(four_dimensional(), clGreen, psSolid, 3, 1, 1);
  for (auto [x, y] : {std::pair{10, 30}, {30, 30}, {20, 40}, {20, 20}})
    EXPECT_TRUE(has_color(picture, x, y, clGreen)) << x << "," << y;
  EXPECT_FALSE(painted(picture, 20, 30));
  EXPECT_EQ(refreshes, 1);
}

TEST_F(frame_test, EmptyBoxesDrawNothing) {
  box partly_empty = four_dimensional();
  // One empty component makes the whole box empty, even if the two components asked for are proper
  // intervals.
  partly_empty[4] = interval();  // not among the components drawn
  const box flat_empty = planar(interval(2, 5), interval());
  for (const box& B : {partly_empty, flat_empty, box()}) {
    frame.fill_rect(B, clRed, clBlue, bsSolid);
    frame.outline_rect(B, clRed, psSolid, 3);
    frame.fill_components(B, clRed, clBlue, bsSolid, 1, 2);
    frame.outline_components(B, clRed, psSolid, 1, 2, 3);
  }
  EXPECT_TRUE(all_of_color(picture, clWhite));
  // An empty box must be recognised before any setting is changed, and an outline of one does not
  // refresh either.
  EXPECT_TRUE(same_canvas(picture.canvas(), canvas_state{}));
  EXPECT_EQ(refreshes, 0);
}

TEST_F(frame_test, PrimitivesLeaveTheirCanvasSettingsAndRefreshAsListed) {
  struct primitive_case {
    const char* name;
    std::function<void(repere&)> draw;
    color pen_color;
    int pen_width;
    color brush_color;
    int refreshes;
  };
  const box B = planar(interval(2, 5), interval(2, 5));
  // Starting from a gray pen 5 wide and a purple brush.
  const std::vector<primitive_case> cases = {
      {"fill_rect", [&](repere& f) { f.fill_rect(B, clRed, clBlue, bsSolid); }, clBlue, 5, clRed,
       0},
      {"outline_rect", [&](repere& f) { f.outline_rect(B, clGreen, psSolid, 3); }, clGreen, 1,
       clPurple, 1},
      {"circle", [](repere& f) { f.circle(5, 5, 1, clRed, clBlue, 4); }, clBlue, 4, clRed, 0},
      {"disc", [](repere& f) { f.disc(5, 5, clGreen, 1); }, clGreen, 5, clGreen, 0},
      {"dot", [](repere& f) { f.dot(5, 5, clRed, 8); }, clRed, 8, clPurple, 0},
      {"square", [](repere& f) { f.square(5, 5, clBlue, 1, 1); }, clBlue, 1, clPurple, 1},
      {"segment", [](repere& f) { f.segment(1, 1, 9, 9, clRed, psSolid, 6); }, clRed, 1, clPurple,
       0},
      {"segment too far", [](repere& f) { f.segment(1, 1, 1e4, 9, clRed, psSolid, 6); }, clRed, 1,
       clPurple, 0},
      {"fill_components",
       [](repere& f) { f.fill_components(four_dimensional(), clRed, clBlue, bsSolid, 1, 2); },
       clBlue, 5, clRed, 0},
      {"outline_components",
       [](repere& f) { f.outline_components(four_dimensional(), clGreen, psSolid, 1, 2, 3); },
       clGreen, 1, clPurple, 1},
      {"clear", [](repere& f) { f.clear(); }, clWhite, 5, clWhite, 0},
      {"plot_value", [](repere& f) { plot_value(f, 5, 5, clGreen, 1); }, clGreen, 5, clGreen, 1},
      {"plot_interval", [](repere& f) { plot_interval(f, 5, interval(2, 6), clRed); }, clRed, 1,
       clPurple, 1},
  };
  for (const primitive_case& c : cases) {
    // A reference to the live canvas: it is reset before each draw, so cases do not depend on
    // their order, and read again afterwards to see what the draw left.
    canvas_state& canvas = picture.canvas();
    canvas.pen_color = clGray;
    canvas.pen_width = 5;
    canvas.brush_color = clPurple;
    refreshes = 0;
    c.draw(frame);
    EXPECT_EQ(canvas.pen_color, c.pen_color) << c.name;
    EXPECT_EQ(canvas.pen_width, c.pen_width) << c.name;
    EXPECT_EQ(canvas.brush_color, c.brush_color) << c.name;
    EXPECT_EQ(refreshes, c.refreshes) << c.name;
  }
}

TEST_F(frame_test, PlotMarksSitAtTheGivenTime) {
  plot_value(frame, 5, 5, clGreen, 1);  // [49, 51) x [49, 51)
  EXPECT_EQ(painted_count(picture), 4);
  EXPECT_TRUE(has_color(picture, 49, 49, clGreen));
  EXPECT_TRUE(has_color(picture, 50, 50, clGreen));

  frame.clear();
  // The time is the horizontal coordinate and the interval gives the vertical extent: 3 maps to
  // column 30, and 2 and 6 to rows 80 and 40.
  plot_interval(frame, 3, interval(2, 6), clRed);  // column 30, rows 40 to 80
  for (int y = 41; y < 80; ++y) EXPECT_TRUE(has_color(picture, 30, y, clRed)) << y;
  for (auto [x, y] : {std::pair{30, 35}, {30, 85}, {29, 60}, {31, 60}})
    EXPECT_FALSE(painted(picture, x, y)) << x << "," << y;

  frame.clear();
  refreshes = 0;
  plot_interval(frame, 3, interval(), clRed);
  EXPECT_TRUE(all_of_color(picture, clWhite));
  // An empty interval draws nothing but still refreshes, unlike the outline of an empty box.
  EXPECT_EQ(refreshes, 1);
}

TEST_F(frame_test, ClearWhitensThePaneEvenThroughAFrameThatCannotDraw) {
  draw_everything(frame);
  ASSERT_GT(painted_count(picture), 0);
  repere flat;
  // The y range 0, 0 has no width, so this frame cannot draw, yet it knows its pane, and that is
  // all clear needs.
  flat.setup(picture, 0, 10, 0, 0);
  flat.clear();
  EXPECT_TRUE(all_of_color(picture, clWhite));
  // Pen and brush both stay white after clearing, so whatever is drawn next has to set its own
  // colours to be seen.
  EXPECT_EQ(picture.canvas().pen_color, clWhite);
  EXPECT_EQ(picture.canvas().brush_color, clWhite);

  repere never_set_up;
  never_set_up.clear();  // no pane: nothing to do
}

}  // namespace
}  // namespace psse
