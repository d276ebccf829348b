// A campaign's grid: every folder × every combination of the observer
// settings it varies × every probability of a genuine reading × every seed,
// in that order, the seed varying fastest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "observer/observer.h"

namespace psse {

// A malformed grid option; the message names the option and what it expects.
class grid_error : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// One value of "observer.txt" a campaign varies, by its name.
struct setting_axis {
  std::string name;
  std::vector<double> values;
};

// The names --set takes; the first four are whole numbers.
inline constexpr const char* setting_names[] = {"m",  "q",  "budget_startup", "budget_tracking",
                                                "p2", "p3", "p4"};

struct campaign_grid {
  std::vector<std::filesystem::path> folders;
  std::vector<setting_axis> settings;  // in the order given, the first varying slowest
  std::vector<double> p_inliers{0.5};
  std::vector<std::uint32_t> seeds;

  // Runs in all; 0 for an empty axis.
  std::size_t size() const;
  // Combinations of folder, settings and p_inlier: the summary's rows.
  std::size_t groups() const { return seeds.empty() ? 0 : size() / seeds.size(); }
};

struct grid_point {
  std::size_t index = 0;
  std::size_t group = 0;   // index / the number of seeds
  std::size_t folder = 0;  // into grid.folders
  std::vector<setting_override> overrides;
  double p_inlier = 0.5;
  std::uint32_t seed = 1;
};

grid_point point_at(const campaign_grid& grid, std::size_t index);

// "1-1000", "7", "1,5,10-12": distinct seeds in the order written.
std::vector<std::uint32_t> parse_seeds(const std::string& text);
// "m=20,30,50".
setting_axis parse_setting(const std::string& text);
// "0.5" or "0.5,0.6": probabilities.
std::vector<double> parse_p_inliers(const std::string& text);

// The I-th of N interleaved slices of a grid: runs whose index modulo N is
// I - 1.
struct shard {
  std::size_t index = 1;  // 1 … count
  std::size_t count = 1;
  bool holds(std::size_t run) const { return run % count == index - 1; }
};
// "I/N" with 1 ≤ I ≤ N.
shard parse_shard(const std::string& text);

}  // namespace psse
