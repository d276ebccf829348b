/*
 * Runs a shard of a campaign from the options to the final files, resuming from the runs its
 * folder already keeps. The grid's files are checked first, then each kept run is compared with
 * its grid point, and what is missing or does not fit is run in parallel and saved run by run. The
 * final files are made from the run files read back from the folder, not from results in memory,
 * so resumed and new runs take the same path. An error or Ctrl-C raises one stop flag that the
 * threads share; it ends the loop early and leaves the saved runs for the next start.
 */
#include "app/campaign/campaign_runner.h"

#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <ostream>

#include "app/campaign/campaign_folder.h"
#include "app/campaign/campaign_run.h"
#include "app/campaign/run_check.h"
#include "app/campaign/summary.h"
#include "app/run/interrupt_watch.h"
#include "config/failure.h"
#include "config/number_text.h"

namespace psse {

namespace {

using wall_clock = std::chrono::steady_clock;

// Runs done, of how many, runs per second and time left, on a terminal
// only, rewritten a few times a second.
class campaign_progress {
 public:
  // Whether to show the line is decided by the process's standard error, whatever stream is
  // passed. The starting count is kept in first_ so that runs from an earlier start do not enter
  // the rate.
  campaign_progress(std::ostream& err, std::size_t done, std::size_t all)
      : err_(err), shown_(isatty(STDERR_FILENO) == 1), done_(done), all_(all), first_(done) {}

  // Called from several threads at once; the mutex covers both the count and the writing, so that
  // lines do not mix.
  void run_done() {
    std::lock_guard lock(mutex_);
    ++done_;
    if (!shown_) return;
    const auto now = wall_clock::now();
    // The count has already gone up, so a skipped update loses nothing, and the last run is shown
    // however soon it comes.
    if (now - last_ < std::chrono::milliseconds(200) && done_ < all_) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - began_).count();
    // With 40 of 100 runs kept from before and 50 done after 5 seconds, the rate is (50 - 40) / 5
    // = 2 runs/s, and 50 / 2 = 25 s are left.
    const double rate = seconds > 0 ? static_cast<double>(done_ - first_) / seconds : 0;
    err_ << "\r" << done_ << " of " << all_ << " runs, " << fixed_digits(rate, 1) << " runs/s";
    if (rate > 0)
      err_ << ", " << fixed_digits(static_cast<double>(all_ - done_) / rate, 0) << " s left";
    // The carriage return does not erase, so the spaces cover the end of a longer line written
    // before.
    err_ << "      " << std::flush;
  }
  // Takes no lock: it is called after the parallel loop, when no thread reports any more.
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
  // These are grid indexes from 0; the folder's files and the messages use the index plus one.
  std::vector<std::size_t> runs;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    if (part.holds(i)) runs.push_back(i);
  }
  return runs;
}

// An error outranks an interruption: interrupted is set only when the errors are empty.
struct run_loop_result {
  bool interrupted = false;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;  // found by the runs, each once
};

// 0 jobs means one for each processor. There are no more threads than runs, and at least one,
// since OpenMP needs a positive number: 16 processors give 3 threads for 3 runs, and 1 for none.
int jobs_for(const campaign_options& o, std::size_t runs) {
  const long long jobs = o.jobs > 0 ? o.jobs : omp_get_num_procs();
  return static_cast<int>(
      std::max<long long>(1, std::min<long long>(jobs, static_cast<long long>(runs))));
}

// Every run not yet kept, `jobs` at a time; nothing is shared between runs
// but the stop flag, the lists of errors and warnings and the progress line.
run_loop_result run_missing(const campaign_options& o, const campaign_folder& folder,
                            const std::vector<std::size_t>& missing, std::size_t done,
                            std::size_t all, interrupt_watch& interrupt, std::ostream& err) {
  run_loop_result result;
  std::atomic<bool> stop = false;
  std::mutex shared;  // the interrupt watch and the lists
  campaign_progress progress(err, done, all);
  const auto cancelled = [&] {
    if (stop.load(std::memory_order_relaxed)) return true;
    // The runs call this again and again, so it does not wait for the lock: a thread that misses
    // it goes by the flag and leaves the question to the one that holds it. The watch is asked
    // only under the lock.
    std::unique_lock lock(shared, std::try_to_lock);
    if (lock.owns_lock() && interrupt.interrupted()) stop = true;
    return stop.load(std::memory_order_relaxed);
  };
  // The loop below hands out one run at a time, so a thread that finishes a short run takes the
  // next without waiting for the others.
  const long long n = static_cast<long long>(missing.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(jobs_for(o, missing.size()))
  for (long long i = 0; i < n; ++i) {
    // An OpenMP loop cannot be left with break, so after a stop the remaining turns pass without
    // work.
    if (stop.load(std::memory_order_relaxed)) continue;
    std::string problem;
    std::vector<std::string> warnings;
    // An exception must not leave the body of a parallel loop, which would end the program, so it
    // is caught here and kept as text.
    try {
      std::string trace;
      const grid_point point = point_at(o.grid, missing[static_cast<std::size_t>(i)]);
      std::optional<grid_run> run =
          run_grid_point(o.grid, point, cancelled, o.traces ? &trace : nullptr);
      // A cancelled run is empty and nothing is saved for it, so it is still missing at the next
      // start.
      if (run) {
        // Saved outside the lock by several threads at once, each with a run number of its own. It
        // is counted only once the save has succeeded.
        folder.save_run(run->run, o.traces ? &trace : nullptr);
        progress.run_done();
        warnings = std::move(run->warnings);
      }
    } catch (const std::exception& e) {
      problem = e.what();
    }
    // Taken after the run is over, so that threads wait for each other only while the lists are
    // changed.
    std::lock_guard lock(shared);
    for (std::string& w : warnings) {
      if (std::find(result.warnings.begin(), result.warnings.end(), w) == result.warnings.end()) {
        result.warnings.push_back(std::move(w));
      }
    }
    if (!problem.empty()) {
      result.errors.push_back(problem);
      // The first error stops the campaign, but runs under way in other threads may still add
      // theirs.
      stop = true;
    }
  }
  progress.clear();
  result.interrupted = stop && result.errors.empty();
  return result;
}

// The settings of each folder × settings, read once.
class settings_cache {
 public:
  // Keeps a reference to the grid, which must outlive the cache. The rows sit in a std::map, so a
  // reference given out by of() stays good when later groups are added.
  explicit settings_cache(const campaign_grid& grid) : grid_(grid) {}
  const run_row& of(const grid_point& point) {
    const std::size_t key = point.settings_group;
    auto found = rows_.find(key);
    if (found == rows_.end()) found = rows_.emplace(key, settings_of(grid_, point)).first;
    return found->second;
  }

 private:
  const campaign_grid& grid_;
  std::map<std::size_t, run_row> rows_;
};

// The run kept for this index, if it is the grid's run there; why not, in
// `problem`, when a file is there that is not.
std::optional<stored_run> checked_run(const campaign_folder& folder, const campaign_grid& grid,
                                      std::size_t index, settings_cache& settings,
                                      std::string& problem) {
  kept_run kept = folder.read_run(index + 1);
  problem = kept.problem;
  // With no file there, the problem is empty too; check_kept tells the two cases apart by that.
  if (!kept.run) return std::nullopt;
  const grid_point point = point_at(grid, index);
  // The row must fit its grid point and also the settings as the folder's files give them now, so
  // a run made before those files were edited is not taken for a current one.
  problem = run_problem(kept.run->row, grid, point, &settings.of(point));
  if (!problem.empty()) return std::nullopt;
  return kept.run;
}

struct kept_runs {
  std::vector<std::size_t> missing;
  std::vector<std::string> set_aside;  // "run 7 (a run of another campaign)"
};

// Which runs are to be done: those without a file, and those whose file is
// not this campaign's run there, which are set aside.
kept_runs check_kept(const campaign_folder& folder, const campaign_grid& grid,
                     const std::vector<std::size_t>& runs, settings_cache& settings) {
  kept_runs kept;
  for (std::size_t i : runs) {
    std::string problem;
    if (checked_run(folder, grid, i, settings, problem)) continue;
    // A run without a file is simply missing. One with an unfit file is moved away first, which
    // frees its name for the new run.
    if (!problem.empty()) {
      folder.set_aside(i + 1);
      kept.set_aside.push_back("run " + std::to_string(i + 1) + " (" + problem + ")");
    }
    kept.missing.push_back(i);
  }
  return kept;
}

// Names the first five runs and gives the full count: for 7 runs, five are listed and "; ..."
// follows.
std::string set_aside_message(const campaign_folder& folder, const std::vector<std::string>& runs) {
  constexpr std::size_t listed = 5;
  std::string text = (folder.path() / "runs" / "rejected").string() + ": " +
                     std::to_string(runs.size()) + " run file" + (runs.size() == 1 ? "" : "s") +
                     " set aside, not this campaign's, and run again: ";
  for (std::size_t i = 0; i < runs.size() && i < listed; ++i) {
    text += (i == 0 ? "" : "; ") + runs[i];
  }
  return runs.size() > listed ? text + "; ..." : text;
}

// The kept runs in grid order; failure when one is missing.
std::vector<stored_run> all_kept(const campaign_folder& folder, const campaign_grid& grid,
                                 const std::vector<std::size_t>& runs, settings_cache& settings) {
  // Reads and checks each run again after the loop, so a file that was lost or changed meanwhile
  // stops the final files from being written.
  std::vector<stored_run> kept;
  for (std::size_t i : runs) {
    std::string problem;
    std::optional<stored_run> run = checked_run(folder, grid, i, settings, problem);
    if (!run) {
      throw failure(failure_kind::system, folder.path().string() + ": run " +
                                              std::to_string(i + 1) + " was not kept" +
                                              (problem.empty() ? "" : ": " + problem));
    }
    kept.push_back(std::move(*run));
  }
  return kept;
}

// Puts line breaks between the lines only, none after the last; no lines give an empty text.
std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
  return text;
}

}  // namespace

// The lists are tested for being empty before check_grid_values looks at their values.
void check_campaign_options(const campaign_options& o) {
  if (o.grid.folders.empty()) throw option_error("dir", "at least one folder is needed");
  if (o.grid.seeds.empty()) throw option_error("seeds", "at least one seed is needed");
  if (o.out.empty()) throw option_error("out", "needed, the folder of the campaign");
  for (const std::filesystem::path& folder : o.grid.folders) {
    if (folder.string().find_first_of("\n\r") != std::string::npos) {
      throw option_error("dir", "\"" + folder.string() +
                                    "\" holds a line break, which campaign.txt and runs.csv "
                                    "cannot keep: rename the folder");
    }
  }
  // 0 is allowed, as jobs_for then chooses the number.
  check_count({"jobs", 0, max_threads()}, o.jobs);
  check_grid_values(o.grid);
}

void run_campaign(const campaign_options& o, std::ostream& out, std::ostream& err) {
  check_campaign_options(o);
  // First, so that the threads of the runs hold Ctrl-C back too.
  interrupt_watch interrupt;
  // Comes before the folder is made, so a bad file or setting throws without leaving a campaign
  // folder.
  std::vector<std::string> warned = check_grid(o.grid);
  if (o.warning) {
    for (const std::string& w : warned) o.warning(w);
  }
  const campaign_folder folder(o.out, describe_campaign(o.grid, o.traces, o.part), o.traces,
                               layout_of(o.grid));
  const std::vector<std::size_t> runs = runs_of(o.grid, o.part);
  settings_cache settings(o.grid);
  const kept_runs kept = check_kept(folder, o.grid, runs, settings);
  if (!kept.set_aside.empty() && o.warning) o.warning(set_aside_message(folder, kept.set_aside));
  const std::vector<std::size_t>& missing = kept.missing;
  const run_loop_result loop =
      run_missing(o, folder, missing, runs.size() - missing.size(), runs.size(), interrupt, err);
  for (const std::string& w : loop.warnings) {
    // Each run reads its files again and may find what check_grid has already told; only new
    // warnings are passed on.
    if (o.warning && std::find(warned.begin(), warned.end(), w) == warned.end()) o.warning(w);
  }
  // Thrown before the final files are written. The runs already saved stay in the folder, and the
  // next start does only the others.
  if (!loop.errors.empty()) throw failure(failure_kind::system, joined_lines(loop.errors));
  if (loop.interrupted) {
    // Counted from the folder itself, so the message gives the runs whose files read whole, those
    // of earlier starts included.
    std::size_t done = 0;
    for (std::size_t i : runs) done += folder.read_run(i + 1).run.has_value();
    throw failure(failure_kind::interrupted, "Stopped by Ctrl-C: " + std::to_string(done) + " of " +
                                                 std::to_string(runs.size()) +
                                                 " runs are kept in " + o.out.string() +
                                                 "; the same command carries on from there.");
  }
  // Reached also when nothing was missing: the loop then has no turns, and the final files are
  // made from the kept runs alone.
  folder.write_results(all_kept(folder, o.grid, runs, settings), o.grid.seeds.size(), out);
}

}  // namespace psse
