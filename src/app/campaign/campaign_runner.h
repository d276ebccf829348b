// `psse campaign`: the runs of a grid on every core, each in its own run
// context, kept as they finish so that a stopped campaign resumes, then
// runs.csv, timing.csv, summary.csv and the summary's table.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

#include "app/campaign/grid.h"

namespace psse {

struct campaign_options {
  campaign_grid grid;
  std::filesystem::path out;
  long long jobs = 0;  // runs at a time; 0: one per core; more than the runs: the runs
  shard part;
  bool traces = false;
  // Each warning once per campaign: the configuration's, and what runs found.
  std::function<void(const std::string&)> warning;
};

// Throws option_error for a value that is not allowed, failure for a grid
// too large.
void check_campaign_options(const campaign_options& options);

// The table on `out`, progress on `err` (a terminal only). Throws failure:
// bad input (options, a configuration, a folder holding another campaign),
// system (a run or a file that failed), interrupted (what finished is kept).
void run_campaign(const campaign_options& options, std::ostream& out, std::ostream& err);

}  // namespace psse
