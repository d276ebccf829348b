// The eleven panes of an experiment, in frame order: their controls' pixel
// sizes and the bitmap files they are saved to.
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

struct pane_entry {
  const char* control;
  int width;
  int height;
  const char* bitmap;
};

inline constexpr std::array<pane_entry, pane_count> pane_layout = {{
    {"Image1", 329, 313, "Rsivia.bmp"},
    {"Image2", 337, 233, "Rvrai.bmp"},
    {"Image3", 337, 233, "Rchenille.bmp"},
    {"Image4", 313, 313, "Rdiagramme.bmp"},
    {"Image5", 481, 49, "Rd.bmp"},
    {"Image6", 481, 49, "Rx.bmp"},
    {"Image7", 481, 49, "Ry.bmp"},
    {"Image8", 481, 49, "Rtheta.bmp"},
    {"Image9", 481, 57, "Rv.bmp"},
    {"Image10", 337, 233, "Rxy.bmp"},
    {"Image_courbes", 801, 193, "Rcourbes.bmp"},
}};

}  // namespace psse
