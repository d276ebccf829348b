// One run of a campaign: what `psse run --seed N --no-draw` does on the
// run's folder, with the grid point's settings, gathered into its row.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/campaign/campaign_folder.h"
#include "app/campaign/grid.h"

namespace psse {

// The run, or nothing when `cancelled` stopped it. With `trace`, its
// per-step trace in the format of `psse run --trace`. Throws config_error.
std::optional<stored_run> run_grid_point(const campaign_grid& grid, const grid_point& point,
                                         int max_steps, const std::function<bool()>& cancelled,
                                         std::string* trace);

// Builds what each folder × settings of the grid reads, so that a bad file
// or a refused setting stops the campaign before any run; the warnings,
// each once.
std::vector<std::string> check_grid(const campaign_grid& grid);

}  // namespace psse
