// The `psse campaign` subcommand and its `merge`, on the command line.
#pragma once

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/campaign/campaign_runner.h"

namespace psse {

class campaign_cli {
 public:
  explicit campaign_cli(CLI::App& app);
  // Whether the command line named the subcommand.
  bool chosen() const { return command_->parsed(); }
  // Runs what the command line asks; its exit status.
  int run(std::ostream& out, std::ostream& err);

 private:
  CLI::App* command_ = nullptr;
  CLI::App* merge_ = nullptr;
  std::vector<std::string> dirs_, sets_;
  std::string seeds_, p_inliers_ = "0.5", out_, shard_ = "1/1";
  campaign_options options_;
  std::vector<std::string> merge_shards_;
  std::string merge_out_;
  bool figures_ = false;
  std::string figure_formats_ = "png";
};

}  // namespace psse
