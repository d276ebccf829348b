/*
 * Reads finished shard folders, proves that together they are one whole campaign, and writes that
 * campaign out as a folder of its own. Each folder becomes a shard_folder, whose description,
 * stripped of its shard line, is what the shards are compared by. The grid is rebuilt from the
 * first shard's description and its values are checked before gather lays the rows out by run
 * number. The output folder is opened only after gather has accepted the rows, so shards that do
 * not fit together leave no new folder behind.
 */
#include "app/campaign/campaign_merge.h"

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/campaign/campaign_folder.h"
#include "app/campaign/run_check.h"
#include "app/campaign/summary.h"
#include "app/run/trace_csv.h"
#include "config/failure.h"

namespace psse {

namespace {

namespace fs = std::filesystem;

// The line goes with the run so that gather can name the exact place of a bad or repeated row.
struct shard_row {
  stored_run run;
  std::size_t line = 0;  // in the shard's runs.csv
};

struct shard_folder {
  fs::path path;
  std::string campaign;  // the description without its shard line
  shard part;
  std::vector<shard_row> rows;
};

// Timing is optional here: without timing.csv the map is empty, and a line that does not begin
// with a run number, a character and a number is passed over. The first line is skipped as the
// header.
std::map<std::size_t, double> seconds_of(const fs::path& path) {
  std::map<std::size_t, double> seconds;
  const std::optional<std::string> timing = read_whole_file(path / "timing.csv");
  if (!timing) return seconds;
  std::istringstream t(*timing);
  std::string line;
  std::getline(t, line);
  for (std::size_t run = 0; std::getline(t, line);) {
    std::istringstream fields(line);
    char comma = 0;
    double secs = 0;
    if (fields >> run >> comma >> secs) seconds[run] = secs;
  }
  return seconds;
}

shard_folder read_shard(const fs::path& path) {
  shard_folder s{path, read_description(path), {}, {}};
  // Searched from the end because the shard line comes last, and a folder's name earlier in the
  // description may hold the same word.
  const std::size_t at = s.campaign.rfind("shard ");
  if (at == std::string::npos) {
    throw campaign_error(path.string() + ": its description names no shard");
  }
  try {
    // Skips the 6 characters of "shard " and drops the closing newline: for "shard 2/4\n", 10
    // characters long, 10 - 7 = 3 are kept, "2/4".
    s.part = parse_shard(s.campaign.substr(at + 6, s.campaign.size() - at - 7));
  } catch (const option_error&) {
    throw campaign_error(path.string() + ": its description names no shard I/N");
  }
  // What is left is equal for the shards of one campaign, and merge_campaigns can put another
  // shard line after it.
  s.campaign.erase(at);
  const row_layout layout = layout_of(grid_of_description(s.campaign, path / "campaign.txt"));
  const fs::path csv_file = path / "runs.csv";
  const std::optional<std::string> csv = read_whole_file(csv_file);
  if (!csv) {
    throw campaign_error(path.string() +
                         ": holds no runs.csv: the shard has not finished "
                         "(run its command again)");
  }
  const std::map<std::size_t, double> seconds = seconds_of(path);
  std::istringstream lines(*csv);
  std::string line;
  std::getline(lines, line);
  if (line != run_row_header(layout)) {
    throw campaign_error(csv_file.string() + ":1: not runs.csv's header");
  }
  for (std::size_t number = 2; std::getline(lines, line); ++number) {
    std::optional<run_row> row = parse_run_row(line, layout);
    if (!row) {
      throw campaign_error(csv_file.string() + ":" + std::to_string(number) + ": not a run's row");
    }
    const auto secs = seconds.find(row->run);
    // A run that timing.csv does not give counts as 0 seconds and is still merged.
    s.rows.push_back({{*row, secs == seconds.end() ? 0.0 : secs->second}, number});
  }
  return s;
}

// Compares each shard with the first, then looks for gaps in the indexes 1 to count. The list must
// not be empty, since front() is read at once.
void check_shards_agree(const std::vector<shard_folder>& shards) {
  const shard_folder& first = shards.front();
  std::map<std::size_t, const shard_folder*> by_index;
  for (const shard_folder& s : shards) {
    if (s.campaign != first.campaign) {
      throw campaign_error(s.path.string() + " holds another campaign than " + first.path.string());
    }
    if (s.part.count != first.part.count) {
      throw campaign_error(s.path.string() + " is a shard of " + std::to_string(s.part.count) +
                           ", " + first.path.string() + " of " + std::to_string(first.part.count));
    }
    // emplace leaves an index that is already taken as it was, so the map still names the earlier
    // folder for the message.
    if (!by_index.emplace(s.part.index, &s).second) {
      throw campaign_error(s.path.string() + " and " + by_index[s.part.index]->path.string() +
                           " are both shard " + std::to_string(s.part.index));
    }
  }
  for (std::size_t i = 1; i <= first.part.count; ++i) {
    if (!by_index.count(i)) {
      throw campaign_error("shard " + std::to_string(i) + "/" + std::to_string(first.part.count) +
                           " is missing");
    }
  }
}

// The shards' runs in grid order: every run of the grid once, each its grid
// point's, each field one a run writes; campaign_error naming the shard's
// file, its line and the run otherwise.
std::vector<stored_run> gather(std::vector<shard_folder>& shards, const campaign_grid& grid) {
  check_shards_agree(shards);
  std::vector<std::optional<stored_run>> runs(grid.size());
  // 0 stands for a run not seen yet, which no row can be mistaken for since their lines start at
  // 2.
  std::vector<std::size_t> seen_at(grid.size(), 0);
  std::map<std::size_t, run_row> group_settings;  // the first row of each folder × settings
  for (shard_folder& s : shards) {
    const std::string file = (s.path / "runs.csv").string();
    for (shard_row& r : s.rows) {
      const std::size_t run = r.run.row.run;
      const std::string where =
          file + ":" + std::to_string(r.line) + ": run " + std::to_string(run);
      // Comes before any use of run - 1: runs count from 1, the vectors and the grid from 0, and a
      // run 0 would wrap round to a huge index.
      if (run == 0 || run > grid.size()) {
        throw campaign_error(where + " is not in the grid of " + std::to_string(grid.size()) +
                             " runs");
      }
      if (!s.part.holds(run - 1)) throw campaign_error(where + " is not of its shard");
      if (seen_at[run - 1] != 0) {
        throw campaign_error(where + " is there twice (line " + std::to_string(seen_at[run - 1]) +
                             " too)");
      }
      seen_at[run - 1] = r.line;
      const grid_point point = point_at(grid, run - 1);
      // The first row met of a settings group is copied into the map and becomes the measure for
      // the group's later rows, in whichever shard they are. That first row is compared with
      // itself, so for it only the other checks of run_problem can tell anything.
      const run_row& settings =
          group_settings.emplace(point.settings_group, r.run.row).first->second;
      if (std::string problem = run_problem(r.run.row, grid, point, &settings); !problem.empty()) {
        throw campaign_error(where + ": " + problem);
      }
      runs[run - 1] = std::move(r.run);
    }
  }
  std::vector<stored_run> ordered;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!runs[i]) {
      // The result is used without a test for end(): it relies on check_shards_agree having found
      // each index from 1 to count.
      const shard_folder& holder = *std::find_if(shards.begin(), shards.end(),
                                                 [&](const auto& s) { return s.part.holds(i); });
      throw campaign_error((holder.path / "runs.csv").string() + ": run " + std::to_string(i + 1) +
                           " is missing");
    }
    ordered.push_back(std::move(*runs[i]));
  }
  return ordered;
}

}  // namespace

void merge_campaigns(const std::vector<fs::path>& paths, const fs::path& out, std::ostream& table) {
  if (paths.empty()) throw campaign_error("campaign merge: no shard given");
  std::vector<shard_folder> shards;
  for (const fs::path& p : paths) shards.push_back(read_shard(p));
  const campaign_grid grid =
      grid_of_description(shards.front().campaign, shards.front().path / "campaign.txt");
  try {
    check_grid_values(grid);
  } catch (const failure& e) {
    throw campaign_error((shards.front().path / "campaign.txt").string() +
                         ": describes a grid no campaign runs (" + e.what() + ")");
  }
  const std::vector<stored_run> runs = gather(shards, grid);
  // The shard line taken off by read_shard is replaced by that of a campaign run in one piece. No
  // traces are asked for, and save_run below gets none.
  const campaign_folder folder(out, shards.front().campaign + "shard 1/1\n", false,
                               layout_of(grid));
  for (const stored_run& r : runs) folder.save_run(r, nullptr);
  folder.write_results(runs, grid.seeds.size(), table);
}

}  // namespace psse
