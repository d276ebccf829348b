/*
 * Gives each pane its size from pane_layout when drawing is on.
 */
#include "app/run/run_context.h"

namespace psse {

run_context::run_context(bool drawing) {
  if (!drawing) return;
  for (std::size_t i = 0; i < pane_count; ++i) {
    panes[i] = pane(pane_layout[i].width, pane_layout[i].height);
  }
}

}  // namespace psse
