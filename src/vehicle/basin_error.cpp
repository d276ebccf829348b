#include "vehicle/basin_error.h"

namespace psse {

void move_basin(basin_map&, double, std::uint32_t) {}

}  // namespace psse
