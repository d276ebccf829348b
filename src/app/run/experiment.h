// What the window's creation and its "Start" button do, for the window and
// the command-line runner alike: build the simulation objects from the
// configuration folder, then, at every start, set the run's values and
// frames, run, and save the log and the eleven pictures.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/files/result_files.h"
#include "app/run/run_context.h"
#include "app/run/run_simulation.h"

namespace psse {

struct experiment_folders {
  std::filesystem::path config = ".";  // the three configuration files
  std::filesystem::path output = ".";  // "info.txt" and the bitmaps
  // Off for the runs of a campaign: nothing is saved in the output folder,
  // nor looked for there.
  bool save_results = true;
};

struct start_options {
  run_options run;
  bool png = false;                         // also save each pane as PNG
  double p_inlier = run_p_inlier;           // the run's probability that a reading is genuine
  std::vector<setting_override> overrides;  // values of "observer.txt" replaced
  int threads = 1;  // the estimator's threads (run_state::threads); results do not depend on it
  bool auto_threads = false;  // threads from the window's length instead (run_threads)
  recovery_rule recovery = recovery_rule::none;
  double map_error = 0;  // metres the true basin moves (seeded by `seed`)
  long long seed = 1;
};

struct start_result {
  run_result run;
  // Files that could not be written, each message naming its file: the
  // previous log and pictures then stay as they were. Also what was found
  // of an earlier run's unfinished save and could not be completed.
  std::vector<std::string> write_errors;
  // What the configuration files hold that runs but is probably not meant,
  // each "file:line: warning: ...".
  std::vector<std::string> warnings;
};

class experiment {
 public:
  experiment(run_context& ctx, experiment_folders folders);

  // Window creation: a save left unfinished in the output folder is
  // completed, the frames get their default state, then the observer, the
  // controller and the vehicle are built, in this order. Throws
  // config_error; what was built before the error is kept. Returns the
  // configuration's warnings.
  std::vector<std::string> open();

  // One press of "Start". Completes a save left unfinished in the output
  // folder, then reads and checks the configuration and throws config_error
  // before anything else has changed; then runs and saves.
  // A run stopped from outside saves nothing.
  start_result start(const start_options& options = {});

  // The same press taken a step at a time: begin_start does everything
  // before the first step (and throws where start throws), advance makes
  // at most one step and says whether the run goes on, finish_start ends a
  // run that advance has ended and saves it.
  void begin_start(const start_options& options);
  bool advance();
  bool start_in_progress() const { return run_.has_value(); }
  start_result finish_start();

  const experiment_folders& folders() const { return folders_; }

 private:
  void set_up_frames(const auv& vehicle);
  std::vector<std::string> save_results(const run_result& run, bool png) const;
  // The output folder, with every name a run may save there.
  result_folder results_folder() const;

  run_context& ctx_;
  experiment_folders folders_;
  std::optional<simulation_run> run_;
  start_result pending_;  // of the start in progress
  bool png_ = false;
  bool controller_built_ = false;
  bool vehicle_built_ = false;
  std::vector<std::string> opening_problems_;  // for the next start to report
};

}  // namespace psse
