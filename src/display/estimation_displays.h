// The observer's own displays: the measurement diagram (the window's
// readings around the vehicle) and the tube (the last estimated positions
// with the beams predicted from them).
#pragma once

#include "observer/observer.h"

namespace psse {

struct run_context;

void draw_diagram(run_context& ctx, const observer& obs);

// Slides the traces, appends this step's centre and predicted range, and
// draws them.
void draw_tube(run_context& ctx, observer& obs, double cx, double cy, double ctheta, double alpha);

}  // namespace psse
