// The `psse figures` subcommand: the figures of a trace or of a campaign.
#pragma once

#include <CLI/CLI.hpp>

#include <iosfwd>
#include <string>
#include <vector>

namespace psse {

// "png,svg": each one of the figures' formats; CLI11 checks it.
CLI::Validator figure_format_list();
std::vector<std::string> split_formats(const std::string& list);

class figures_cli {
 public:
  explicit figures_cli(CLI::App& app);
  bool chosen() const { return command_->parsed(); }
  int run(std::ostream& out, std::ostream& err);

 private:
  CLI::App* command_ = nullptr;
  std::string input_, dir_, out_, formats_ = "png";
};

}  // namespace psse
