// The basin part of a configuration file: a circle count, that many circle
// lines (x y r), then wall lines (x1 y1 x2 y2) to the end of the file.
#pragma once

#include "config/config_reader.h"
#include "estimation/basin_map.h"

namespace psse {

void read_basin(config_reader& in, basin_map& map);

}  // namespace psse
