// The options that say how a run estimates, shared by `psse run` and
// `psse estimate` so that both spell and check them alike.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "app/run/run_request.h"

namespace psse {

class estimator_options {
 public:
  void add_to(CLI::App& command);
  // Throws option_error for a text that is no value of its option.
  void fill(run_request& request) const;

 private:
  std::string p_inlier_, threads_ = "1", recovery_ = "none", range_tolerance_ = "0";
  std::string estimator_ = "set", particles_;
  std::vector<std::string> sets_, particle_sets_;
};

}  // namespace psse
