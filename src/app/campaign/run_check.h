// Whether a kept row is the run of its place in the grid and holds values
// that run could have written: what a resume and a merge check before they
// count a run, so that a file copied, edited or cut from elsewhere is never
// summarised as this campaign's.
#pragma once

#include <string>

#include "app/campaign/grid.h"
#include "app/campaign/run_row.h"

namespace psse {

// What is wrong with the row's fields on their own ("steps_holding_truth
// 9 is more than estimating_steps 5"), or "".
std::string invalid_fields(const run_row& row);

// What makes the row not the run at `point` ("seed 107 where the grid has
// 7"), its fields checked too; "" when it is. `settings`, where given, is
// the row every run of the point's folder and settings has (the values of
// observer.txt and the waypoints); otherwise only the grid's own values
// are compared.
std::string run_problem(const run_row& row, const campaign_grid& grid, const grid_point& point,
                        const run_row* settings);

}  // namespace psse
