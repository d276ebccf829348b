// A true basin unlike the observer's map: every corner and circle moved by
// up to E metres, from a random stream of its own, so that the vehicle's
// stream is untouched and E = 0 leaves the basin as it is.
#pragma once

#include <cstdint>

#include "estimation/basin_map.h"

namespace psse {

void move_basin(basin_map& map, double error, std::uint32_t seed);

}  // namespace psse
