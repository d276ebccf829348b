// `psse run`: what opening the window in a folder and pressing "Start" N
// times does, without a window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/estimator_options.h"
#include "app/run/run_request.h"

namespace psse {

// Runs the request with a progress line, a summary of every start and the
// warnings, each once, on `err`. Exit status: 0 done, 2 usage or
// configuration error, 1 any other failure, 130 stopped by Ctrl-C.
int run_headless(const run_request& request, std::ostream& out, std::ostream& err);

class run_command : public command {
 public:
  explicit run_command(CLI::App& app);
  bool chosen() const override { return command_->parsed(); }
  int run(std::ostream& out, std::ostream& err) override;

 private:
  run_request request() const;

  CLI::App* command_ = nullptr;
  std::string dir_ = ".", out_, trace_, figures_, figure_formats_ = "png";
  std::string starts_ = "1", seed_ = "1", max_steps_, map_error_ = "0";
  estimator_options estimator_options_;
  bool no_draw_ = false, png_ = false;
};

}  // namespace psse
