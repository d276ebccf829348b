// The observer's own displays: the measurement diagram (the window's
// readings around the vehicle) and the tube (the last estimated positions
// with the beams predicted from them).
#pragma once

#include "display/repere.h"
#include "observer/observer.h"
#include "vehicle/scene_drawing.h"

namespace psse {

void draw_diagram(repere& frame, const observer& obs);

// Slides the traces, appends this step's centre and predicted range, and
// draws them over the scene.
void draw_tube(repere& frame, const scene& world, observer& obs, double cx, double cy,
               double ctheta, double alpha);

}  // namespace psse
