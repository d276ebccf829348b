// `psse run`: what opening the window in a folder and pressing "Start" N
// times does, without a window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace psse {

struct headless_options {
  std::filesystem::path dir = ".";
  std::optional<std::filesystem::path> out;  // default: dir
  int starts = 1;
  std::uint32_t seed = 1;
  int max_steps = 10000;
  double p_inlier = 0.5;  // probability that a reading is genuine, as Start sets it
  std::optional<std::filesystem::path> trace;
  bool draw = true;
  bool png = false;
  int threads = 1;  // the estimator's threads of each run
  // Figures of the run, made from its trace (kept there as trace.csv).
  std::optional<std::filesystem::path> figures;
  std::vector<std::string> figure_formats{"png"};
};

// Exit status: 0 done, 2 configuration error, 1 any other failure.
int run_headless(const headless_options& options, std::ostream& out, std::ostream& err);

}  // namespace psse
