#include "app/campaign/campaign_folder.h"

#include <QCryptographicHash>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/files/staged_file.h"
#include "app/run/trace_csv.h"
#include "observer/observer.h"
#include "vehicle/auv.h"
#include "vehicle/controller.h"

namespace psse {

namespace {

namespace fs = std::filesystem;

constexpr const char* description_file = "campaign.txt";
constexpr const char* description_header = "psse campaign 1";

std::string file_digest(const fs::path& path) {
  const std::optional<std::string> bytes = read_whole_file(path);
  if (!bytes) return "unreadable";
  return QCryptographicHash::hash(
             QByteArrayView(bytes->data(), static_cast<qsizetype>(bytes->size())),
             QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

// Seeds as ranges: "1-1000", "1-3,7".
std::string seed_ranges(const std::vector<std::uint32_t>& seeds) {
  std::string text;
  for (std::size_t i = 0; i < seeds.size();) {
    std::size_t j = i;
    while (j + 1 < seeds.size() && seeds[j + 1] == seeds[j] + 1) ++j;
    if (!text.empty()) text += ',';
    text += std::to_string(seeds[i]);
    if (j > i) {
      text += '-';
      text += std::to_string(seeds[j]);
    }
    i = j + 1;
  }
  return text;
}

std::string run_file_name(std::size_t run) {
  std::string digits = std::to_string(run);
  if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
  return "run-" + digits + ".csv";
}

[[noreturn]] void cannot_write(const fs::path& target, const std::string& why) {
  throw failure(failure_kind::system, target.string() + ": cannot be written: " + why,
                target.string());
}

// The bytes in place of the target, whole or not at all.
void replace_whole(const fs::path& target, const std::string& bytes) {
  const file_ops ops = posix_file_ops();
  staged_file staged{target, temporary_beside(target)};
  if (std::string why = write_staged(ops, staged, bytes); !why.empty()) {
    discard_staged(ops, staged);
    cannot_write(target, why);
  }
  if (const int error = place_staged(ops, staged); error != 0) {
    discard_staged(ops, staged);
    cannot_write(target, std::strerror(error));
  }
}

}  // namespace

std::optional<std::string> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string describe_campaign(const campaign_grid& grid, bool traces, const shard& part) {
  std::ostringstream d;
  d << description_header << "\n";
  for (const fs::path& folder : grid.folders) {
    d << "folder " << folder.string() << "\n";
    for (const char* file : {auv_file, controller_file, observer_file}) {
      d << "  " << file << " sha256 " << file_digest(folder / file) << "\n";
    }
  }
  for (const setting_axis& axis : grid.settings) {
    d << "set " << axis.name << " =";
    for (double v : axis.values) d << " " << round_trip(v);
    d << "\n";
  }
  d << "p_inlier";
  for (double p : grid.p_inliers) d << " " << round_trip(p);
  d << "\nseeds " << seed_ranges(grid.seeds) << "\n";
  d << "max_steps " << grid.base.max_steps << "\ntraces " << (traces ? "yes" : "no") << "\n";
  d << "shard " << part.index << "/" << part.count << "\n";
  return d.str();
}

std::string read_description(const fs::path& folder) {
  const std::optional<std::string> text = read_whole_file(folder / description_file);
  if (!text || text->rfind(std::string(description_header) + "\n", 0) != 0) {
    throw campaign_error((folder / description_file).string() +
                         ": not a campaign's description (is this a campaign folder?)");
  }
  return *text;
}

campaign_folder::campaign_folder(fs::path path, const std::string& description, bool traces)
    : path_(std::move(path)) {
  std::error_code ec;
  fs::create_directories(path_ / "runs", ec);
  if (!ec && traces) fs::create_directories(path_ / "traces", ec);
  if (ec) {
    throw failure(failure_kind::system,
                  path_.string() + ": cannot create the campaign folder: " + ec.message(),
                  path_.string());
  }
  const fs::path file = path_ / description_file;
  if (fs::exists(file)) {
    const std::string held = read_description(path_);
    if (held != description) {
      throw campaign_error(path_.string() + " holds another campaign (" + file.string() +
                           " differs from this command's): give another --out, or run the "
                           "command that started it");
    }
    return;
  }
  replace_whole(file, description);
}

std::optional<stored_run> campaign_folder::load_run(std::size_t run) const {
  const std::optional<std::string> text = read_whole_file(path_ / "runs" / run_file_name(run));
  if (!text) return std::nullopt;
  const std::size_t first_end = text->find('\n');
  if (first_end == std::string::npos) return std::nullopt;
  std::optional<run_row> row = parse_run_row(text->substr(0, first_end));
  stored_run stored;
  std::istringstream seconds(text->substr(first_end + 1));
  if (!row || row->run != run || !(seconds >> stored.seconds)) return std::nullopt;
  stored.row = std::move(*row);
  return stored;
}

void campaign_folder::save_run(const stored_run& run, const std::string* trace) const {
  const std::string name = run_file_name(run.row.run);
  if (trace != nullptr) replace_whole(path_ / "traces" / name, *trace);
  replace_whole(path_ / "runs" / name,
                format_run_row(run.row) + "\n" + round_trip(run.seconds) + "\n");
}

void campaign_folder::write_results(const std::vector<stored_run>& runs,
                                    std::size_t seeds_per_group, std::ostream& table) const {
  std::string runs_csv = std::string(run_row_columns) + "\n";
  std::string timing_csv = "run,seconds\n";
  std::vector<run_row> rows;
  for (const stored_run& r : runs) {
    runs_csv += format_run_row(r.row) + "\n";
    timing_csv += std::to_string(r.row.run) + "," + round_trip(r.seconds) + "\n";
    rows.push_back(r.row);
  }
  const std::vector<summary_row> summary = summarize(rows, seeds_per_group);
  const std::pair<const char*, std::string> files[] = {{"runs.csv", runs_csv},
                                                       {"timing.csv", timing_csv},
                                                       {"summary.csv", summary_csv(summary)},
                                                       {"survival.csv", survival_csv(summary)}};
  for (const auto& [name, bytes] : files) write_file(name, bytes);
  print_summary_table(table, summary);
}

void campaign_folder::write_file(const std::string& name, const std::string& bytes) const {
  replace_whole(path_ / name, bytes);
  if (const std::string why = sync_folder(posix_file_ops(), path_); !why.empty()) {
    throw failure(failure_kind::system, path_.string() + ": cannot be synced: " + why,
                  path_.string());
  }
}

}  // namespace psse
