// A campaign's grid: every folder × every combination of the observer
// settings it varies × every recovery rule × every range tolerance × every
// map error × every probability of a genuine reading × every seed, in that
// order, the seed varying fastest. The grid is a list of run requests: the
// one every run shares, with the axes' values put in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/run/run_request.h"
#include "observer/observer.h"

namespace psse {

// One value of "observer.txt" a campaign varies, by its name.
struct setting_axis {
  std::string name;
  std::vector<double> values;
};

// One estimator a campaign compares. The particle filter runs beside the
// set estimator, which steers, so that both read the same readings.
struct estimator_config {
  bool particles = false;
  particle_settings settings;  // the filter's, when particles
};
bool operator==(const estimator_config& a, const estimator_config& b);
// "set", or "particles" with the filter's settings: how the grid's files
// name it.
std::string estimator_config_text(const estimator_config& e);
// The inverse; nothing for a text that is no such name.
std::optional<estimator_config> estimator_config_of_text(const std::string& text);

// A recorded run a campaign estimates in place of a simulated one.
struct recorded_source {
  std::filesystem::path file;
  int run = 1;  // its number in the file
};
bool operator==(const recorded_source& a, const recorded_source& b);

// The recorded runs of the files given (a folder stands for its *.csv
// files), in order. Throws failure for a file that is not readings.
std::vector<recorded_source> recorded_runs_of(const std::vector<std::filesystem::path>& given);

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
  std::vector<estimator_config> estimators{estimator_config{}};
  std::vector<std::uint32_t> seeds;
  // With recorded runs, each is estimated once in place of a run, and the
  // seeds are their places in this list from 1 (the particle filter's
  // seed too).
  std::vector<recorded_source> recorded;
  // What every run shares: the step limit; nothing drawn nor saved.
  run_request base = shared_request();

  // Runs in all; 0 for an empty axis. Only for a checked grid.
  std::size_t size() const;
  // Combinations of folder, settings and p_inlier: the summary's rows.
  std::size_t groups() const { return seeds.empty() ? 0 : size() / seeds.size(); }
  // Groups of one folder × settings: the recovery axes × p_inlier values ×
  // estimators.
  std::size_t groups_per_settings() const {
    return recoveries.size() * range_tolerances.size() * map_errors.size() * p_inliers.size() *
           estimators.size();
  }
  // Whether the grid compares estimators (or runs the particle filter):
  // only then do its files have the estimators' columns.
  bool has_estimator_axis() const;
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

// Every recorded run of the readings, once, in place of simulated runs,
// numbered from 1 as its seed. Throws option_error where seeds were given
// or the grid's map errors move a basin the readings were taken in.
void use_recorded_readings(campaign_grid& grid, const std::vector<std::filesystem::path>& readings,
                           bool seeds_given);
// The rules a grid's runs recover by when none are given: a comparison of
// estimators lets a run go on where the two differ most.
std::vector<recovery_rule> default_recoveries(const campaign_grid& grid);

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
  estimator_config estimator;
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
// "set,particles" with "1000,10000" particles and "noise_xy=0.001,0.002"
// settings: set once, and the filter for every combination of the counts
// and the settings' values, the first varying slowest.
std::vector<estimator_config> parse_estimators(const std::string& kinds,
                                               const std::string& particle_counts,
                                               const std::vector<std::string>& particle_sets);
// The same from typed values.
std::vector<estimator_config> checked_estimators(
    const std::vector<std::string>& kinds, const std::vector<long long>& particle_counts,
    const std::vector<std::pair<std::string, std::vector<double>>>& particle_sets);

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
