// The `psse figures` subcommand: the figures of a trace or of a campaign.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace psse {

// "png,svg": each one of the figures' formats; CLI11 checks it.
CLI::Validator figure_format_list();

class figures_command : public command {
 public:
  explicit figures_command(CLI::App& app);
  bool chosen() const override { return command_->parsed(); }
  int run(std::ostream& out, std::ostream& err) override;

 private:
  CLI::App* command_ = nullptr;
  std::string input_, dir_, out_, formats_ = "png";
};

}  // namespace psse
