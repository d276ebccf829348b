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

// The text of "campaign.txt": everything that decides the runs' results
// (the folders and a digest of each configuration file, the grid, the step
// limit, traces or not, the shard), nothing that does not (--jobs).
std::string describe_campaign(const campaign_grid& grid, bool traces, const shard& part);

struct stored_run {
  run_row row;
  double seconds = 0;
};

class campaign_folder {
 public:
  // Creates the folder, or opens the one that holds the same campaign;
  // throws campaign_error when it holds another one, failure when it cannot
  // be made.
  campaign_folder(std::filesystem::path path, const std::string& description, bool traces);

  const std::filesystem::path& path() const { return path_; }

  // A finished run, or nothing when it has not run (or its file is not
  // one this program wrote whole).
  std::optional<stored_run> load_run(std::size_t run) const;
  // Keeps a finished run: its trace first, then its row, each whole.
  // Throws failure when it cannot.
  void save_run(const stored_run& run, const std::string* trace) const;
  // A final file, whole, in the folder; failure when it cannot be written.
  void write_file(const std::string& name, const std::string& bytes) const;
  // The final files of the runs (in grid order): runs.csv, timing.csv,
  // summary.csv and survival.csv, then the summary's table. Throws failure
  // when one cannot be written.
  void write_results(const std::vector<stored_run>& runs, std::size_t seeds_per_group,
                     std::ostream& table) const;

 private:
  std::filesystem::path path_;
};

// The description of the campaign a folder holds; campaign_error when it
// holds none.
std::string read_description(const std::filesystem::path& folder);

// Reads a file whole; nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace psse
