// The `psse campaign` subcommand and its `merge`, on the command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/campaign/campaign_runner.h"
#include "app/command_line.h"

namespace psse {

// The options are held as the text typed, numbers such as jobs_ and max_steps_ included; options()
// hands them on as campaign_options. The defaults below stand for an option left out.
class campaign_command : public command {
 public:
  explicit campaign_command(CLI::App& app);
  bool chosen() const override { return command_->parsed(); }
  int run(std::ostream& out, std::ostream& err) override;

 private:
  campaign_options options(std::ostream& err) const;

  // Not owned: CLI11 keeps a subcommand inside its parent app, so the app must outlive this
  // object.
  CLI::App* command_ = nullptr;
  CLI::App* merge_ = nullptr;
  std::vector<std::string> dirs_, sets_, particle_sets_, readings_;
  std::string estimators_ = "set", particles_;
  std::string seeds_, p_inliers_, out_, shard_ = "1/1", jobs_ = "0", max_steps_;
  std::string recoveries_ = "none", range_tolerances_ = "0", map_errors_ = "0";
  bool traces_ = false;
  std::vector<std::string> merge_shards_;
  std::string merge_out_;
  bool figures_ = false;
  std::string figure_formats_ = "png";
};

}  // namespace psse
