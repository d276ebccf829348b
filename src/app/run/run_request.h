// Everything one run needs, as every front end asks for it: the window,
// `psse run`, each run of a campaign and the Python module fill a
// run_request and hand it to the same run function. Each default is
// declared here once, and check_run_request is the one check of it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/run/run_simulation.h"
#include "observer/observer.h"
#include "particles/particle_filter.h"
#include "vehicle/run_state.h"

namespace psse {

// A whole-number option with its bounds, said in words by its message.
struct count_rule {
  const char* option;  // as the request names it
  long long min, max;
};

inline constexpr count_rule seed_rule{"seed", 0, 4294967295LL};
inline constexpr count_rule starts_rule{"starts", 1, 1000000};
// On k, tested in the tracking phase only; a billion steps is days of a run.
inline constexpr count_rule max_steps_rule{"max_steps", 1, 1000000000};
// Ten million particles are a gigabyte; more is a typo.
inline constexpr count_rule particles_rule{"particles", 1, 10000000};

// Threads (and a campaign's jobs) beyond this many wait more than they
// work, and a huge count exhausts the machine before it fails: at most
// max(64, 4 × the cores).
long long max_threads();
count_rule threads_rule();

// "must be a whole number from 1 to 1000000000".
std::string allowed_text(const count_rule& rule);
// Throws option_error unless min <= value <= max.
void check_count(const count_rule& rule, long long value);

struct run_request {
  std::filesystem::path dir = ".";           // auv.txt, controller.txt, observer.txt
  std::optional<std::filesystem::path> out;  // info.txt and the bitmaps; default: dir
  bool save_results = true;                  // off: nothing saved nor looked for in out
  // Counts are wide so that every front end hands over what it was given
  // and the check below says what is allowed.
  long long seed = 1;    // the random generator's initial state
  long long starts = 1;  // presses of Start
  long long max_steps = default_max_steps;
  double p_inlier = run_p_inlier;  // probability that a reading is genuine
  long long threads = 1;           // the estimator's; results do not depend on it
  // "--threads auto": the CPUs this process may use, up to what the window
  // gains from (run_threads); threads is not read then.
  bool auto_threads = false;
  std::vector<setting_override> overrides;       // values of observer.txt replaced by name
  recovery_rule recovery = recovery_rule::none;  // after an empty paving
  // Every range widened by [-E, E] m, so that a map wrong by up to E holds.
  double range_tolerance = 0;
  // The true basin (the vehicle's) moved by up to E m, from a stream of its
  // own seeded by the seed; the observer keeps its map.
  double map_error = 0;
  // Which estimators run, on the same readings; with both the controller
  // steers from the set estimate.
  run_estimators estimators = run_estimators::set;
  particle_settings particles;                 // the particle filter's
  bool draw = true;                            // off: the same numbers, no pictures
  bool png = false;                            // also each pane as PNG
  std::optional<std::filesystem::path> trace;  // a CSV row per step; "-" standard output
  // Figures made from the run's trace, which is kept beside them.
  std::optional<std::filesystem::path> figures;
  std::vector<std::string> figure_formats{"png"};

  std::filesystem::path results_folder() const { return out.value_or(dir); }
};

// Throws option_error naming the first value that is not allowed.
void check_run_request(const run_request& request);

// The estimators' threads of a run whose window holds m measurements:
// `threads`, or with auto_threads what threads_for_window gives for the set
// estimator, every usable CPU for the particle filter alone.
int run_threads(bool auto_threads, long long threads, run_estimators estimators, int m);

// The parts of the check a campaign applies to each of its axes' values.
void check_p_inlier(double p_inlier);
void check_range_tolerance(double metres);
// The rule an option's text names; throws option_error for any other text.
recovery_rule recovery_from_text(const std::string& text);
void check_map_error(double metres);
// "set", "particles" or "set,particles"; throws option_error for any other.
run_estimators estimators_from_text(const std::string& text);
const char* estimators_text(run_estimators estimators);
// Throws option_error naming the first setting of the filter not allowed.
void check_particle_settings(const particle_settings& settings);
// The settings of the filter by name, as `--particle-set` and a
// campaign's axes give them: noise_xy, noise_theta, noise_v, range_floor.
void set_particle_setting(particle_settings& settings, const std::string& name, double value);
std::string particle_setting_names_text();
void check_overrides(const std::vector<setting_override>& overrides);
// Throws option_error unless the name is one a run may replace.
void check_setting_name(const std::string& name);

}  // namespace psse
