// One run of a campaign: the grid point's run request handed to the run
// function, gathered into its row.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/campaign/campaign_folder.h"
#include "app/campaign/grid.h"

namespace psse {

struct grid_run {
  stored_run run;
  std::vector<std::string> warnings;  // what the run found, such as an open basin
};

// The run, or nothing when `cancelled` stopped it. With `trace`, its
// per-step trace in the format of `psse run --trace`. Throws failure.
std::optional<grid_run> run_grid_point(const campaign_grid& grid, const grid_point& point,
                                       const std::function<bool()>& cancelled, std::string* trace);

// The settings row of every run of the point's folder and settings (the
// values of observer.txt as the run reads them, the waypoints), read from
// the folder's files. Throws config_error.
run_row settings_of(const campaign_grid& grid, const grid_point& point);

// For a grid whose values are checked (check_grid_values): builds what each
// folder × settings of the grid reads, so that a bad file
// or a refused setting stops the campaign before any run; the warnings,
// each once.
std::vector<std::string> check_grid(const campaign_grid& grid);

}  // namespace psse
