// The one way a run happens. A run_session is a run context with its
// experiment: opened once (a window's creation), then pressed Start on as
// often as wanted, each press reading the configuration again. `run` is
// what `psse run`, each run of a campaign and `psse.run` do with a
// session: open it, press Start `starts` times, trace every step, and make
// the figures.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/run/experiment.h"
#include "app/run/run_context.h"
#include "app/run/run_request.h"
#include "app/run/run_tally.h"
#include "app/run/trace_csv.h"

namespace psse {

// What one press of Start did.
struct start_report {
  int number = 1;  // from 1
  run_result run;  // the steps, how the run ended, the log
  run_tally tally;
  int first_entry = 0;  // the controller's entry when the start began
  int entries_done = 0, entries = 0;
  int waypoints_reached = 0;  // during this start
  int waypoints = 0;          // in the controller's list
  double seconds = 0;         // wall time of the steps and the save
  // Every warning of this start, the ones already reported too.
  std::vector<std::string> warnings;
  // Files that could not be saved, each naming its file: the previous set
  // then stays whole.
  std::vector<std::string> problems;
};

// What a front end is told while a run goes on; every member may be empty.
struct run_hooks {
  // Each warning once per session, as it is found.
  std::function<void(const std::string& warning)> warning;
  std::function<void(int start, const step_record& record)> step;
  std::function<void(const start_report& report)> start_done;
  // Asked before every step (Ctrl-C, a closed window): the start then
  // stops there and saves nothing.
  std::function<bool()> cancelled;
  // Where a trace "-" and the figures' messages go.
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
};

// The columns of the request's traces.
trace_layout trace_layout_of(const run_request& request);

// The warning of a run in which some beam met nothing.
std::string open_basin_warning(const std::filesystem::path& dir);

class run_session {
 public:
  // Throws option_error for a request that check_run_request refuses.
  explicit run_session(const run_request& request);
  ~run_session();
  run_session(const run_session&) = delete;
  run_session& operator=(const run_session&) = delete;

  // Completes a save left unfinished, then builds the observer, the
  // controller and the vehicle. Throws config_error; what was built before
  // the error is kept.
  void open(const run_hooks& hooks);
  // One press of Start. Throws config_error before anything has changed.
  // After an opening that failed, the opening is done again first, from
  // the seed, so that the numbers are those of a session whose opening
  // went well.
  start_report start(const run_hooks& hooks);

  // The same press a step at a time, for a front end that takes input
  // between steps: begin_start throws where start does; advance makes at
  // most one step and says whether the run goes on; finish_start, once
  // advance has said no, saves and reports. The hooks must outlive the start.
  void begin_start(const run_hooks& hooks);
  bool advance();
  bool start_in_progress() const { return active_ != nullptr; }
  start_report finish_start();

  bool opened() const { return opened_; }
  int starts_done() const { return starts_done_; }
  run_context& context() { return ctx_; }
  const run_request& request() const { return request_; }
  // Every warning reported so far, in the order found.
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  void warn(const std::vector<std::string>& found, const run_hooks& hooks);

  struct active_start;

  run_request request_;
  run_context ctx_;
  experiment experiment_;
  int starts_done_ = 0;
  bool opened_ = false;
  std::unique_ptr<active_start> active_;
  std::set<std::string> reported_;
  std::vector<std::string> warnings_;
};

struct run_report {
  std::vector<start_report> starts;
  std::vector<std::string> warnings;  // each once, in the order found
  bool figures_failed = false;        // their module said why
  bool saved_everything() const;
};

// Throws failure: option_error, config_error, system (a trace or folder
// that cannot be written), interrupted (`cancelled` stopped a start,
// which saved nothing; or it held after a start, whose save was finished).
run_report run(const run_request& request, const run_hooks& hooks = {});

}  // namespace psse
