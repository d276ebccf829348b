#include "app/campaign/campaign_merge.h"

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/campaign/campaign_folder.h"
#include "app/campaign/summary.h"
#include "app/run/trace_csv.h"

namespace psse {

namespace {

namespace fs = std::filesystem;

struct shard_folder {
  fs::path path;
  std::string campaign;  // the description without its shard line
  shard part;
  std::vector<stored_run> runs;
};

// The runs in all and the seeds per group, from a description's grid lines.
struct campaign_shape {
  std::size_t runs = 0;
  std::size_t seeds = 0;
};

campaign_shape shape_of(const std::string& description) {
  std::istringstream lines(description);
  std::size_t folders = 0, combinations = 1;
  campaign_shape shape;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    std::size_t values = 0;
    for (std::string w; words >> w;) values += w != "=";
    if (key == "folder") ++folders;
    if (key == "set") combinations *= values - 1;  // the name is a word too
    if (key == "p_inlier") combinations *= values;
    if (key == "seeds") {
      std::string ranges;
      std::istringstream(line.substr(6)) >> ranges;
      shape.seeds = parse_seeds(ranges).size();
    }
  }
  shape.runs = folders * combinations * shape.seeds;
  return shape;
}

shard_folder read_shard(const fs::path& path) {
  shard_folder s{path, read_description(path), {}, {}};
  const std::size_t at = s.campaign.rfind("shard ");
  if (at == std::string::npos)
    throw campaign_error(path.string() + ": its description names no shard");
  s.part = parse_shard(s.campaign.substr(at + 6, s.campaign.size() - at - 7));
  s.campaign.erase(at);
  const std::optional<std::string> csv = read_whole_file(path / "runs.csv");
  if (!csv) {
    throw campaign_error(path.string() +
                         ": holds no runs.csv: the shard has not finished "
                         "(run its command again)");
  }
  std::istringstream lines(*csv);
  std::string line;
  std::getline(lines, line);  // the header
  std::map<std::size_t, double> seconds;
  if (const std::optional<std::string> timing = read_whole_file(path / "timing.csv")) {
    std::istringstream t(*timing);
    std::getline(t, line);
    for (std::size_t run = 0; std::getline(t, line);) {
      std::istringstream fields(line);
      char comma = 0;
      double secs = 0;
      if (fields >> run >> comma >> secs) seconds[run] = secs;
    }
  }
  for (lines.clear(), lines.seekg(0), std::getline(lines, line); std::getline(lines, line);) {
    std::optional<run_row> row = parse_run_row(line);
    if (!row) throw campaign_error((path / "runs.csv").string() + ": a line is not a run's row");
    s.runs.push_back({*row, seconds[row->run]});
  }
  return s;
}

// The shards' runs in grid order, each run once; campaign_error otherwise.
std::vector<stored_run> gather(std::vector<shard_folder>& shards, campaign_shape& shape) {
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
  shape = shape_of(first.campaign);
  std::vector<stored_run> runs;
  for (shard_folder& s : shards) {
    std::size_t expected = 0;
    for (std::size_t i = 0; i < shape.runs; ++i) expected += s.part.holds(i);
    if (s.runs.size() != expected) {
      throw campaign_error(s.path.string() + ": holds " + std::to_string(s.runs.size()) +
                           " runs where its shard has " + std::to_string(expected));
    }
    for (stored_run& r : s.runs) {
      if (r.row.run == 0 || !s.part.holds(r.row.run - 1)) {
        throw campaign_error(s.path.string() + ": run " + std::to_string(r.row.run) +
                             " is not of its shard");
      }
      runs.push_back(std::move(r));
    }
  }
  std::sort(runs.begin(), runs.end(),
            [](const stored_run& a, const stored_run& b) { return a.row.run < b.row.run; });
  return runs;
}

}  // namespace

void merge_campaigns(const std::vector<fs::path>& paths, const fs::path& out, std::ostream& table) {
  if (paths.empty()) throw campaign_error("campaign merge: no shard given");
  std::vector<shard_folder> shards;
  for (const fs::path& p : paths) shards.push_back(read_shard(p));
  campaign_shape shape;
  const std::vector<stored_run> runs = gather(shards, shape);
  const campaign_folder folder(out, shards.front().campaign + "shard 1/1\n", false);
  for (const stored_run& r : runs) folder.save_run(r, nullptr);
  folder.write_results(runs, shape.seeds, table);
}

}  // namespace psse
