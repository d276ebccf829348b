// The eleven panes of an experiment, in frame order: their controls, pixel
// sizes, captions and the bitmap files they are saved to.
#pragma once

#include <array>
#include <cstddef>

namespace psse {

enum pane_id : std::size_t {
  set_inversion_pane,  // Image1
  true_view_pane,      // Image2
  tube_pane,           // Image3
  diagram_pane,        // Image4
  range_pane,          // Image5
  x_pane,              // Image6
  y_pane,              // Image7
  heading_pane,        // Image8
  speed_pane,          // Image9
  plane_pane,          // Image10
  curves_pane,         // Image_courbes
  pane_count
};

// True when row i of a table over the panes is the row of pane i. Every
// such table names the pane on each row, and a static_assert on this keeps
// a row from describing its neighbour's pane.
template <typename Row>
constexpr bool rows_in_pane_order(const std::array<Row, pane_count>& rows) {
  for (std::size_t i = 0; i < pane_count; ++i) {
    if (rows[i].id != i) return false;
  }
  return true;
}

struct pane_entry {
  pane_id id;
  const char* control;
  int width;
  int height;
  const char* bitmap;
  const char* caption;  // what the window says the pane shows
};

inline constexpr std::array<pane_entry, pane_count> pane_layout = {{
    {set_inversion_pane, "Image1", 329, 313, "Rsivia.bmp",
     "Set inversion: boxes tried, kept (red), hull (green)"},
    {true_view_pane, "Image2", 337, 233, "Rvrai.bmp",
     "True view: basin, waypoints, vehicle, sonar beam"},
    {tube_pane, "Image3", 337, 233, "Rchenille.bmp",
     "Tube: last estimates and their predicted beams"},
    {diagram_pane, "Image4", 313, 313, "Rdiagramme.bmp", "Window of readings around the vehicle"},
    {range_pane, "Image5", 481, 49, "Rd.bmp", "Measured range against time"},
    {x_pane, "Image6", 481, 49, "Rx.bmp", "x: true (black), estimate (gray), against time"},
    {y_pane, "Image7", 481, 49, "Ry.bmp", "y: true (black), estimate (gray)"},
    {heading_pane, "Image8", 481, 49, "Rtheta.bmp", "Heading: true (black), estimate (gray)"},
    {speed_pane, "Image9", 481, 57, "Rv.bmp", "Speed: true (black), estimate (gray)"},
    {plane_pane, "Image10", 337, 233, "Rxy.bmp",
     "Plane: true track (black), estimated centres (gray)"},
    {curves_pane, "Image_courbes", 801, 193, "Rcourbes.bmp",
     "Outliers in the window: genuine readings (black), m - q needed (gray)"},
}};
static_assert(rows_in_pane_order(pane_layout));

}  // namespace psse
