// Relaxed intersection: the hull of the points of a window covered by at
// least `required` members, so that the other members may be wrong.
#pragma once

#include <span>

#include "interval/box.h"
#include "interval/interval.h"

namespace psse {

// One bound of one member, the element of the sweep.
struct borne {
  double value;
  int kind;  // +1 opening (lower) bound, -1 closing (upper) bound
};

// X is the window on entry and the result on return. Members are first
// narrowed to X; empty members and members with a NaN bound are ignored.
void relaxed_intersect(interval& X, int required, std::span<const interval> members);

// Component by component; every member has at least dim(X) components.
void relaxed_intersect(box& X, int required, std::span<const box> members);

}  // namespace psse
