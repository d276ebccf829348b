// A campaign's grid: every folder × every combination of the observer
// settings it varies × every recovery rule × every range tolerance × every
// map error × every probability of a genuine reading × every seed, in that
// order, the seed varying fastest. The grid is a list of run requests: the
// one every run shares, with the axes' values put in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run/run_request.h"
#include "observer/observer.h"

namespace psse {

// One value of "observer.txt" a campaign varies, by its name.
struct setting_axis {
  std::string name;
  std::vector<double> values;
};

// Far beyond any campaign; a typo such as 1-10000000 stops here, not in
// hours of runs.
inline constexpr std::size_t max_seeds = 1000000;
inline constexpr std::size_t max_runs = 10000000;

struct campaign_grid {
  std::vector<std::filesystem::path> folders;
  std::vector<setting_axis> settings;  // in the order given, the first varying slowest
  std::vector<recovery_rule> recoveries{recovery_rule::none};
  std::vector<double> range_tolerances{0};
  std::vector<double> map_errors{0};
  std::vector<double> p_inliers{run_p_inlier};
  std::vector<std::uint32_t> seeds;
  // What every run shares: the step limit; nothing drawn nor saved.
  run_request base = shared_request();

  // Runs in all; 0 for an empty axis. Only for a checked grid.
  std::size_t size() const;
  // Combinations of folder, settings and p_inlier: the summary's rows.
  std::size_t groups() const { return seeds.empty() ? 0 : size() / seeds.size(); }
  // Groups of one folder × settings: the recovery axes × p_inlier values.
  std::size_t groups_per_settings() const {
    return recoveries.size() * range_tolerances.size() * map_errors.size() * p_inliers.size();
  }
  // Whether some run recovers, widens its ranges or moves the basin: only
  // then do the campaign's files name these axes and their figures, so that
  // a campaign without them writes what it always has.
  bool has_recovery_axes() const;

  static run_request shared_request();
};

// Throws option_error for a value of an axis that a run would refuse, and
// failure for a grid of more than max_runs runs (its size computed without
// overflow).
void check_grid_values(const campaign_grid& grid);

struct grid_point {
  std::size_t index = 0;
  std::size_t group = 0;           // index / the number of seeds
  std::size_t folder = 0;          // into grid.folders
  std::size_t settings_group = 0;  // folder × settings: runs that read the same files
  std::vector<setting_override> overrides;
  recovery_rule recovery = recovery_rule::none;
  double range_tolerance = 0;
  double map_error = 0;
  double p_inlier = run_p_inlier;
  std::uint32_t seed = 1;
};

grid_point point_at(const campaign_grid& grid, std::size_t index);
// The run of the grid at this point.
run_request request_at(const campaign_grid& grid, const grid_point& point);

// The command line's texts, each an option_error naming the option when
// malformed. "1-1000", "7", "1,5,10-12": distinct seeds in the order
// written.
std::vector<std::uint32_t> parse_seeds(const std::string& text);
// "m=20,30,50".
setting_axis parse_setting(const std::string& text);
// "0.5" or "0.5,0.6".
std::vector<double> parse_p_inliers(const std::string& text);
// "none,hold-relocalise".
std::vector<recovery_rule> parse_recoveries(const std::string& text);
// "0,0.03": metres, each checked as a run checks it.
std::vector<double> parse_range_tolerances(const std::string& text);
std::vector<double> parse_map_errors(const std::string& text);

// Typed values, as the Python module gives them, with the same checks.
std::vector<std::uint32_t> checked_seeds(const std::vector<long long>& seeds);
std::vector<recovery_rule> checked_recoveries(const std::vector<std::string>& names);
std::vector<double> checked_range_tolerances(const std::vector<double>& metres);
std::vector<double> checked_map_errors(const std::vector<double>& metres);

// The I-th of N interleaved slices of a grid: runs whose index modulo N is
// I - 1.
struct shard {
  std::size_t index = 1;  // 1 … count
  std::size_t count = 1;
  bool holds(std::size_t run) const { return run % count == index - 1; }
};
// "I/N" with 1 ≤ I ≤ N.
shard parse_shard(const std::string& text);
shard checked_shard(long long index, long long count);

}  // namespace psse
