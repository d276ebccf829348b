// The lane kernels of the window's chains: several chains carried at once,
// one a lane of a register, through the steps during which no component of
// theirs is empty. Each kernel has its own translation unit, built for its
// instruction set and called only where the processor has it; the window
// reaches them as plain pointers, and they call back into the scalar code
// for what depends on one lane (a bound's sine, a speed off the window's).
#pragma once

#include "observer/estimation_workspace.h"

namespace psse {

// The window of one pass as the kernels read it.
struct lane_window {
  const window_model* model;
  int m;
  double dt;
  const window_time* states;
  const window_step* steps;
  time_cache* caches;  // the calling thread's, one a time
};

// One chain: on entry its start time, filled state and whether its heading
// and speed have the bits of the window's state there; on return the time
// it reached and its state then, an empty component flagged with its bounds
// left as they came.
struct lane_chain {
  int time;
  window_state X;
  bool heading_shared;
  bool speed_shared;
  chain_heading* headings;  // its own heading terms kept at each time
};

// count chains (at most the kernel's width), by increasing start time.
void carry_lanes_sse2(const lane_window& w, lane_chain* chains, int count);
void carry_lanes_avx2(const lane_window& w, lane_chain* chains, int count);
void carry_lanes_avx512(const lane_window& w, lane_chain* chains, int count);

// What the kernels ask of the scalar code: the sine of a through a bound's
// cache (cached_sin), and the speed of a lane one step on from time j,
// false when it is empty.
double lane_sine(sine_cache& cache, double a);
bool lane_speed(const lane_window& w, int j, double& inf, double& sup);

}  // namespace psse
