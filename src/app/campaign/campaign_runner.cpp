#include "app/campaign/campaign_runner.h"

#include <omp.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <ostream>

#include "app/campaign/campaign_folder.h"
#include "app/campaign/campaign_run.h"
#include "app/campaign/summary.h"
#include "app/fixed_digits.h"
#include "app/interrupt_watch.h"
#include "app/trace_csv.h"
#include "config/config_reader.h"

namespace psse {

namespace {

using wall_clock = std::chrono::steady_clock;

// Runs done, of how many, runs per second and time left, on a terminal
// only, rewritten a few times a second.
class campaign_progress {
 public:
  campaign_progress(std::ostream& err, std::size_t done, std::size_t all)
      : err_(err), shown_(isatty(STDERR_FILENO) == 1), done_(done), all_(all), first_(done) {}

  void run_done() {
    std::lock_guard lock(mutex_);
    ++done_;
    if (!shown_) return;
    const auto now = wall_clock::now();
    if (now - last_ < std::chrono::milliseconds(200) && done_ < all_) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - began_).count();
    const double rate = seconds > 0 ? static_cast<double>(done_ - first_) / seconds : 0;
    err_ << "\r" << done_ << " of " << all_ << " runs, " << fixed_digits(rate, 1) << " runs/s";
    if (rate > 0) err_ << ", " << fixed_digits(static_cast<double>(all_ - done_) / rate, 0) << " s left";
    err_ << "      " << std::flush;
  }
  void clear() {
    if (shown_) err_ << "\r" << std::string(60, ' ') << "\r" << std::flush;
  }

 private:
  std::ostream& err_;
  bool shown_;
  std::size_t done_, all_, first_;
  std::mutex mutex_;
  wall_clock::time_point began_ = wall_clock::now(), last_{};
};

// The shard's runs, in grid order.
std::vector<std::size_t> runs_of(const campaign_grid& grid, const shard& part) {
  std::vector<std::size_t> runs;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    if (part.holds(i)) runs.push_back(i);
  }
  return runs;
}

struct run_loop_result {
  bool interrupted = false;
  std::vector<std::string> errors;
};

// Every run not yet kept, `jobs` at a time; nothing is shared between runs
// but the stop flag, the error list and the progress line.
run_loop_result run_missing(const campaign_options& o, const campaign_folder& folder,
                            const std::vector<std::size_t>& missing, std::size_t done,
                            std::size_t all, interrupt_watch& interrupt, std::ostream& err) {
  run_loop_result result;
  std::atomic<bool> stop = false;
  std::mutex shared;  // the interrupt watch and the error list
  campaign_progress progress(err, done, all);
  const auto cancelled = [&] {
    if (stop.load(std::memory_order_relaxed)) return true;
    std::unique_lock lock(shared, std::try_to_lock);
    if (lock.owns_lock() && interrupt.interrupted()) stop = true;
    return stop.load(std::memory_order_relaxed);
  };
  const int jobs = o.jobs > 0 ? o.jobs : omp_get_num_procs();
  const long long n = static_cast<long long>(missing.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(jobs)
  for (long long i = 0; i < n; ++i) {
    if (stop.load(std::memory_order_relaxed)) continue;
    std::string problem;
    try {
      std::string trace;
      const grid_point point = point_at(o.grid, missing[static_cast<std::size_t>(i)]);
      const std::optional<stored_run> run =
          run_grid_point(o.grid, point, o.max_steps, cancelled, o.traces ? &trace : nullptr);
      if (run) {
        problem = folder.save_run(*run, o.traces ? &trace : nullptr);
        if (problem.empty()) progress.run_done();
      }
    } catch (const std::exception& e) {
      problem = e.what();
    }
    if (!problem.empty()) {
      std::lock_guard lock(shared);
      result.errors.push_back(problem);
      stop = true;
    }
  }
  progress.clear();
  result.interrupted = stop && result.errors.empty();
  return result;
}

// runs.csv, timing.csv and summary.csv from the kept runs; their table.
int write_final_files(const campaign_options& o, const campaign_folder& folder,
                      const std::vector<std::size_t>& runs, std::ostream& out, std::ostream& err) {
  std::vector<run_row> rows;
  std::string runs_csv = std::string(run_row_columns) + "\n";
  std::string timing_csv = "run,seconds\n";
  for (std::size_t i : runs) {
    const std::optional<stored_run> run = folder.load_run(i + 1);
    if (!run) {
      err << folder.path().string() << ": run " << i + 1 << " was not kept\n";
      return 1;
    }
    runs_csv += format_run_row(run->row) + "\n";
    timing_csv += std::to_string(i + 1) + "," + round_trip(run->seconds) + "\n";
    rows.push_back(run->row);
  }
  const std::vector<summary_row> summary = summarize(rows, o.grid.seeds.size());
  if (std::string why = folder.write_results(runs_csv, timing_csv, summary); !why.empty()) {
    err << why << "\n";
    return 1;
  }
  print_summary_table(out, summary);
  return 0;
}

}  // namespace

int run_campaign(const campaign_options& o, std::ostream& out, std::ostream& err) {
  // First, so that the threads of the runs hold Ctrl-C back too.
  interrupt_watch interrupt;
  try {
    for (const std::string& w : check_grid(o.grid)) err << w << "\n";
  } catch (const config_error& e) {
    err << e.what() << "\n";
    return 2;
  }
  std::optional<campaign_folder> folder;
  try {
    folder.emplace(o.out, describe_campaign(o.grid, o.max_steps, o.traces, o.part), o.traces);
  } catch (const campaign_error& e) {
    err << e.what() << "\n";
    return 2;
  }
  const std::vector<std::size_t> runs = runs_of(o.grid, o.part);
  std::vector<std::size_t> missing;
  for (std::size_t i : runs) {
    if (!folder->load_run(i + 1)) missing.push_back(i);
  }
  const run_loop_result loop =
      run_missing(o, *folder, missing, runs.size() - missing.size(), runs.size(), interrupt, err);
  for (const std::string& e : loop.errors) err << e << "\n";
  if (!loop.errors.empty()) return 1;
  if (loop.interrupted) {
    std::size_t kept = 0;
    for (std::size_t i : runs) kept += folder->load_run(i + 1).has_value();
    err << "Stopped by Ctrl-C: " << kept << " of " << runs.size() << " runs are kept in "
        << o.out.string() << "; the same command carries on from there.\n";
    return interrupted_exit_status;
  }
  return write_final_files(o, *folder, runs, out, err);
}

}  // namespace psse
