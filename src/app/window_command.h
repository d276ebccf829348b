// psse without a subcommand: the window on a folder.
#pragma once

#include <string>

#include "app/command_line.h"

namespace psse {

class window_command : public command {
 public:
  window_command(CLI::App& app, int& argc, char** argv);
  // The window is what runs when no subcommand was named.
  bool chosen() const override { return app_.get_subcommands().empty(); }
  int run(std::ostream& out, std::ostream& err) override;

 private:
  CLI::App& app_;
  int& argc_;
  char** argv_;
  std::string dir_ = ".", out_, screenshot_, screenshot_view_ = "panes", threads_ = "1";
};

}  // namespace psse
