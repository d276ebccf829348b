/*
 * Draws a small list of entries into a pane and reads back the pixel at each entry's position, to
 * check which entries are marked and in what colour.
 */
#include "vehicle/scene_drawing.h"

#include <gtest/gtest.h>

#include <optional>

#include "display/pane.h"

namespace psse {
namespace {

// False also when the point has no pixel in the frame, so a position outside it cannot pass as a
// match.
bool has_color_at(const repere& frame, double x, double y, color c) {
  const std::optional<pixel> p = frame.to_pixel(x, y);
  return p && frame.image->image().pixel(p->x, p->y) == qRgb(c.red, c.green, c.blue);
}

TEST(DrawMap, MarksOnlyTheWaypointEntriesColouredByTheCurrentEntry) {
  pane p(100, 100);
  repere frame;
  frame.setup(p, 0, 10, 0, 10);
  controller ctrl;
  ctrl.kind = {entry_kind::waypoint, entry_kind::timed, entry_kind::unknown, entry_kind::waypoint,
               entry_kind::waypoint};
  ctrl.val1 = {2, 5, 8, 2, 8};
  ctrl.val2 = {2, 5, 8, 8, 2};
  ctrl.val3 = {1, 1, 1, 1, 1};
  ctrl.nb_entries = 5;
  // Entry 0 lies before this index and entry 4 after it, which gives the three waypoint colours.
  ctrl.current = 3;

  // White is the untouched background, so it shows that nothing was drawn there.
  draw_map(frame, basin_map{}, ctrl);
  EXPECT_TRUE(has_color_at(frame, 2, 2, clGreen));   // passed
  EXPECT_TRUE(has_color_at(frame, 5, 5, clWhite));   // timed: its numbers are controls
  EXPECT_TRUE(has_color_at(frame, 8, 8, clWhite));   // unknown letter: steered to, not drawn
  EXPECT_TRUE(has_color_at(frame, 2, 8, clRed));     // being steered to
  EXPECT_TRUE(has_color_at(frame, 8, 2, clPurple));  // still to come
}

}  // namespace
}  // namespace psse
