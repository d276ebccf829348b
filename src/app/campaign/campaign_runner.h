// `psse campaign`: the runs of a grid on every core, each in its own run
// context, kept as they finish so that a stopped campaign resumes, then
// runs.csv, timing.csv, summary.csv and the summary's table.
#pragma once

#include <filesystem>
#include <iosfwd>

#include "app/campaign/grid.h"

namespace psse {

struct campaign_options {
  campaign_grid grid;
  std::filesystem::path out;
  int jobs = 0;  // runs at a time; 0: one per core
  shard part;
  bool traces = false;
  int max_steps = 10000;
};

// Exit status: 0 done, 2 configuration or campaign-folder error, 1 any other
// failure, 130 stopped by Ctrl-C (what finished is kept).
int run_campaign(const campaign_options& options, std::ostream& out, std::ostream& err);

}  // namespace psse
