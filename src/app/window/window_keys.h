// The window's keys, in the order F1 lists them.
#pragma once

#include <array>

namespace psse {

// One row of the key help, a key's label and its effect; both are plain text, and nothing here
// binds a key.
struct window_key {
  const char* keys;
  const char* does;
};

// The size must follow the rows: a thirteenth row without raising 12 does not compile, while a
// removed row would leave an entry of null pointers at the end.
inline constexpr std::array<window_key, 12> window_keys = {{
    {"Space, Return", "Start a run (nothing during a run)"},
    {"Esc", "Stop the run at its next step; nothing is saved"},
    {"P", "Pause or resume"},
    {"S, Right", "One step (pauses first; starts a run paused when none is going)"},
    {"+, -", "Faster, slower (from real time to as fast as possible)"},
    {"Ctrl+R", "Start afresh: a new run from the folder's files and the seed"},
    {"Ctrl+O", "Open a scenario folder"},
    {"Ctrl+E", "Export the trace of the runs since the last fresh start"},
    {"Ctrl+1, Ctrl+2", "The panes, the plots"},
    {"Double-click", "Enlarge a pane, or bring the panes back"},
    {"Wheel, drag", "Zoom and pan a basin pane (its menu resets the zoom)"},
    {"Ctrl+Q", "Quit (a run is stopped, nothing saved)"},
}};

}  // namespace psse
