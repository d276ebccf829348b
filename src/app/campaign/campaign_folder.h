// A campaign's folder: "campaign.txt" says which campaign it holds, runs/
// one file per finished run (written whole, so that a stopped campaign
// resumes where it was), traces/ the runs' traces, and the final files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/campaign/grid.h"
#include "app/campaign/run_row.h"
#include "app/campaign/summary.h"
#include "config/failure.h"

namespace psse {

// A campaign folder that cannot be used, with what to do about it.
class campaign_error : public failure {
 public:
  explicit campaign_error(const std::string& message) : failure(failure_kind::bad_input, message) {}
};

// The campaign's description: everything that decides the runs' results
// (the folders and a digest of each configuration file, the grid, the step
// limit, traces or not, the shard), nothing that does not (--jobs).
// "campaign.txt" holds it and, last, a line "made_by psse VERSION" naming
// the psse that made the folder, which is no part of the campaign: a folder
// resumes under any version (or without the line, from before it was
// written), and the line stays as it was.
std::string describe_campaign(const campaign_grid& grid, bool traces, const shard& part);

// The columns of the campaign's rows: with the recovery's only when the
// grid has its axes.
row_layout layout_of(const campaign_grid& grid);

// The grid a description was made from; campaign_error naming `file` when
// a line is not one describe_campaign writes.
campaign_grid grid_of_description(const std::string& description,
                                  const std::filesystem::path& file);

struct stored_run {
  run_row row;
  double seconds = 0;
};

// What a run's file in runs/ holds.
struct kept_run {
  bool present = false;           // a file (or anything) is there under the run's name
  std::optional<stored_run> run;  // when it reads whole as this campaign's
  std::string problem;            // why not, when present
};

class campaign_folder {
 public:
  // Creates the folder, or opens the one that holds the same campaign;
  // throws campaign_error when it holds another one, failure when it cannot
  // be made.
  campaign_folder(std::filesystem::path path, const std::string& description, bool traces,
                  row_layout layout);

  const std::filesystem::path& path() const { return path_; }

  // A finished run of this campaign, as its file says it: the file names
  // the campaign (a digest of its description, the shard left out) and
  // holds the run's row and its seconds.
  kept_run read_run(std::size_t run) const;
  // Moves the run's file (and trace) out of the way into runs/rejected/,
  // so that the run is done again and the file can still be looked at.
  void set_aside(std::size_t run) const;
  // Keeps a finished run: its trace first, then its row, each whole.
  // Throws failure when it cannot.
  void save_run(const stored_run& run, const std::string* trace) const;
  // The final files of the runs (in grid order): runs.csv, timing.csv,
  // summary.csv and survival.csv, saved as one set (all new or all as they
  // were), then the summary's table. Files that already hold these bytes
  // are not written again, so a finished campaign asked again on a folder
  // it cannot write prints its table. Throws failure when one cannot be
  // written.
  void write_results(const std::vector<stored_run>& runs, std::size_t seeds_per_group,
                     std::ostream& table) const;

 private:
  // Completes, or clears, a save of the final files that was cut short.
  void complete_final_files() const;

  std::filesystem::path path_;
  std::string identity_;  // what each run file names the campaign by
  row_layout layout_;
};

// The description of the campaign a folder holds, without the line of
// the psse that made it; campaign_error when it holds none.
std::string read_description(const std::filesystem::path& folder);

// Reads a file whole; nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace psse
