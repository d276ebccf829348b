// A true basin unlike the observer's map: every corner and circle moved by
// up to E metres, from a random stream of its own, so that the vehicle's
// stream is untouched and E = 0 leaves the basin as it is.
#pragma once

#include <cstdint>

#include "estimation/basin_map.h"

namespace psse {

// The stream is a random_generator whose first state is the seed XOR
// 0x9E3779B9: the same seed starts the vehicle's stream, whose numbers the
// moves should not repeat. Its draws, each u = draw / 32767 in [0, 1], in
// this order:
// - the corners, in the order they first appear (wall 0's first end, its
//   second, then wall 1's, ...): x += E (2u - 1), then y += E (2u - 1).
//   Ends whose coordinates are exactly equal are one corner, moved once,
//   so that walls that met still meet;
// - the circles in their order: the centre moves by the angle 2 pi u and
//   then the distance E u (uniform in distance, not over the disc), and
//   the radius by E (2u - 1), though never below half its value, so that
//   an obstacle stays one.
// E = 0 draws nothing and moves nothing.
void move_basin(basin_map& map, double error, std::uint32_t seed);

}  // namespace psse
