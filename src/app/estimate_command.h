// `psse estimate`: the estimators alone over recorded readings, a log of a
// real vehicle or a trace of `psse run`.
#pragma once

#include <iosfwd>
#include <string>

#include "app/command_line.h"
#include "app/estimator_options.h"
#include "app/run/run_estimate.h"

namespace psse {

class estimate_command : public command {
 public:
  explicit estimate_command(CLI::App& app);
  bool chosen() const override { return command_->parsed(); }
  // Exit status: 0 done, 2 usage, configuration or readings error, 1 a
  // file that cannot be read or written, 130 stopped by Ctrl-C.
  int run(std::ostream& out, std::ostream& err) override;

 private:
  estimate_request request() const;

  CLI::App* command_ = nullptr;
  std::string dir_ = ".", readings_, trace_, seed_ = "1";
  estimator_options estimator_options_;
};

}  // namespace psse
