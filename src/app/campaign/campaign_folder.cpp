/*
 * Keeps a campaign on disk so that a stopped one can resume: a description of the grid, one file
 * per finished run, and the final tables. The grid is written as text, and the digest of that text
 * without its shard line is the identity stamped into each run file. Opening a folder compares its
 * description with the caller's before any run is read or saved. Reading a run checks its header,
 * identity and numbers, and a file that fails can be moved aside. Files written one at a time are
 * staged beside their target and then put in place.
 */
#include "app/campaign/campaign_folder.h"

#include <QCryptographicHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "app/files/build_info.h"
#include "app/files/result_files.h"
#include "app/files/staged_file.h"
#include "app/run/trace_csv.h"
#include "observer/observer.h"
#include "observer/recovery.h"
#include "vehicle/auv.h"
#include "vehicle/controller.h"

namespace psse {

namespace {

namespace fs = std::filesystem;

constexpr const char* description_file = "campaign.txt";
constexpr const char* description_header = "psse campaign 1";
// Compared whole with the first line of a run file, so changing it makes read_run refuse the run
// files already on disk.
constexpr const char* run_file_header = "psse campaign run 2";
constexpr const char* rejected_folder = "rejected";
// The psse that made the folder: said in campaign.txt, no part of the
// campaign (its identity, whether a folder holds it).
constexpr const char* maker_key = "made_by";
// write_results picks these names by index, so their order must match the order in which it lists
// the contents.
const std::vector<std::string> final_files = {"runs.csv", "timing.csv", "summary.csv",
                                              "survival.csv"};

// Gives 64 lower-case hex digits. The view does not copy the bytes, which is fine as the hash is
// taken within the same expression.
std::string digest(const std::string& bytes) {
  return QCryptographicHash::hash(
             QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
             QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

// An unreadable file does not stop the description: it gets a word that no hex digest can equal.
std::string file_digest(const fs::path& path) {
  const std::optional<std::string> bytes = read_whole_file(path);
  return bytes ? digest(*bytes) : "unreadable";
}

// The campaign a run belongs to, the same in every shard of it.
std::string identity_of(const std::string& description) {
  std::string without_shard = description;
  if (const std::size_t at = without_shard.rfind("\nshard "); at != std::string::npos) {
    // Keeps the newline before the shard line and drops the rest, so the shard line must stay the
    // last one. Descriptions ending in "shard 1/4" and "shard 2/4" then give one digest, which
    // lets runs from both carry the same identity.
    without_shard.erase(at + 1);
  }
  return digest(without_shard);
}

// A final newline adds no empty line: "a\nb\n" and "a\nb" both give two lines. A caller that cares
// about the last newline must test the text itself.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Takes the line with or without its newline. The key must be followed by a space or the end, so a
// longer word that merely begins with it does not match.
bool is_maker_line(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  const std::size_t key = std::strlen(maker_key);
  return line.starts_with(maker_key) && (line.size() == key || line[key] == ' ');
}

// campaign.txt without the line that says which psse made it.
std::string without_maker(const std::string& text) {
  // Copies the other lines byte for byte, newlines included, because the result is compared with a
  // fresh description for equality.
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view line(text.data() + at, end - at);
    if (!is_maker_line(line)) kept += line;
    at = end;
  }
  return kept;
}

// A number of a description's line, as round_trip wrote it.
std::optional<double> description_number(const std::string& text) {
  // from_chars ignores the locale and skips no blanks. The whole word must be used up, so "0.5x"
  // gives nothing rather than 0.5.
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The folder of rejected runs does not count, so a runs/ that holds nothing else is still treated
// as empty.
bool has_runs(const fs::path& runs) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(runs, ec)) {
    if (entry.path().filename() != rejected_folder) return true;
  }
  return false;
}

// A name under `folder` that nothing holds yet: NAME, NAME.1, NAME.2 ...
fs::path free_name(const fs::path& folder, const std::string& name) {
  fs::path target = folder / name;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as a
  // taken name.
  for (int n = 1; fs::exists(fs::symlink_status(target)); ++n) {
    target = folder / (name + "." + std::to_string(n));
  }
  return target;
}

// Seeds as ranges: "1-1000", "1-3,7".
std::string seed_ranges(const std::vector<std::uint32_t>& seeds) {
  // Joins only neighbours in the list and keeps its order: 3,1,2 becomes "3,1-2". For 1,2,3,7 the
  // first pass stops with j at 2 and writes "1-3", and the next starts at index 3 and writes ",7".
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

// Pads to seven digits so that names sort in run order: 42 becomes run-0000042.csv. Longer numbers
// are kept whole. A run's trace has the same name in its own folder.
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
  // The bytes go to a temporary file beside the target first, so a failed write leaves the old
  // target as it was. Either failure removes the temporary file before throwing.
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

// Gives nothing for a missing path, a directory or a failed read, whereas an empty file gives an
// empty string. Binary mode keeps the bytes exact for digests and comparisons.
std::optional<std::string> read_whole_file(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The estimator axis is tested first, so a grid with both kinds of axes gets the layout with
// estimators. The same layout must be used to write and to read a folder's rows.
row_layout layout_of(const campaign_grid& grid) {
  if (grid.has_estimator_axis()) return row_layout::with_estimators;
  return grid.has_recovery_axes() ? row_layout::with_recovery : row_layout::plain;
}

// This text is both a record and a key: the folder's constructor compares it byte for byte and
// identity_of hashes it. Any change of wording, order or number format therefore makes existing
// folders count as other campaigns. Lines that belong to the one above are indented by two spaces,
// which grid_of_description relies on.
std::string describe_campaign(const campaign_grid& grid, bool traces, const shard& part) {
  std::ostringstream d;
  d << description_header << "\n";
  for (const fs::path& folder : grid.folders) {
    d << "folder " << folder.string() << "\n";
    for (const char* file : {auv_file, controller_file, observer_file}) {
      d << "  " << file << " sha256 " << file_digest(folder / file) << "\n";
    }
  }
  // Recorded runs by file, each file's digest part of the identity.
  const std::vector<recorded_source>& recorded = grid.recorded;
  // Neighbouring entries of one file share a block: runs 0 and 3 of file A, then run 1 of file B,
  // give "runs 0 3" under A and "runs 1" under B. A file that comes back later opens a new block,
  // so the order of the entries survives.
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    const fs::path& file = recorded[i].file;
    if (i == 0 || recorded[i - 1].file != file) {
      d << "readings " << file.string() << "\n  sha256 " << file_digest(file) << "\n  runs";
    }
    d << " " << recorded[i].run;
    if (i + 1 == recorded.size() || recorded[i + 1].file != file) d << "\n";
  }
  for (const setting_axis& axis : grid.settings) {
    d << "set " << axis.name << " =";
    for (double v : axis.values) d << " " << round_trip(v);
    d << "\n";
  }
  // Only for a campaign that has them: without, the description (and so
  // the identity each run file names) is what it always was.
  if (grid.has_recovery_axes() || grid.has_estimator_axis()) {
    // These three lines are written together, even when just one of the axes is in use.
    d << "recovery";
    for (recovery_rule r : grid.recoveries) d << " " << rule_name(r);
    d << "\nrange_tolerance";
    for (double e : grid.range_tolerances) d << " " << round_trip(e);
    d << "\nmap_error";
    for (double e : grid.map_errors) d << " " << round_trip(e);
    d << "\n";
  }
  d << "p_inlier";
  for (double p : grid.p_inliers) d << " " << round_trip(p);
  if (grid.has_estimator_axis()) {
    d << "\nestimators";
    for (const estimator_config& e : grid.estimators) d << " " << estimator_config_text(e);
  }
  d << "\nseeds " << seed_ranges(grid.seeds) << "\n";
  d << "max_steps " << grid.base.max_steps << "\ntraces " << (traces ? "yes" : "no") << "\n";
  // The shard stays last, because identity_of cuts from here to the end.
  d << "shard " << part.index << "/" << part.count << "\n";
  return d.str();
}

// Reads back what describe_campaign wrote. The first line is skipped, as read_description has
// already checked the header. An unknown key or a bad number throws with the file and line;
// digests are passed over without being compared.
campaign_grid grid_of_description(const std::string& description, const fs::path& file) {
  campaign_grid grid;
  // Emptied so that a description without p_inlier is refused at the end. The recovery, tolerance,
  // map error and estimator axes keep the grid's starting values instead, since a plain
  // description leaves those lines out.
  grid.p_inliers.clear();
  const std::vector<std::string> lines = lines_of(description);
  const auto malformed = [&file](std::size_t line) {
    return campaign_error(file.string() + ":" + std::to_string(line + 1) +
                          ": not a line of a campaign's description");
  };
  const auto number_or = [&malformed](const std::string& text, std::size_t line) {
    const std::optional<double> value = description_number(text);
    if (!value) throw malformed(line);
    return *value;
  };
  std::optional<std::filesystem::path> readings;  // the file the next runs are of
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Must come before the test for indented lines, which would skip it as a digest. It counts
    // only after a "readings" line has named the file.
    if (line.starts_with("  runs ") && readings) {
      std::istringstream runs(line.substr(7));
      for (int run = 0; runs >> run;) grid.recorded.push_back({*readings, run});
      // Extraction stops at the end of the line or at a word that is no number; only the first
      // sets eof, so "0 3 x" is malformed.
      if (!runs.eof()) throw malformed(i);
      readings.reset();
      continue;
    }
    if (line.starts_with("  ")) continue;  // a file's digest
    std::istringstream words(line);
    std::string key;
    words >> key;
    try {
      // Paths are cut from the line rather than read as words, because they may contain spaces.
      // "readings " is 9 characters long, so a longer line has at least one character of path.
      if (key == "readings" && line.size() > 9) {
        readings = line.substr(9);
      } else if (key == "folder" && line.size() > 7) {
        grid.folders.emplace_back(line.substr(7));
      } else if (key == "set") {
        setting_axis axis;
        std::string equals;
        words >> axis.name >> equals;
        for (std::string v; words >> v;) axis.values.push_back(number_or(v, i));
        if (equals != "=" || axis.values.empty()) throw malformed(i);
        grid.settings.push_back(std::move(axis));
      } else if (key == "recovery") {
        grid.recoveries.clear();
        for (std::string v; words >> v;) {
          const std::optional<recovery_rule> rule = rule_named(v);
          if (!rule) throw malformed(i);
          grid.recoveries.push_back(*rule);
        }
      } else if (key == "range_tolerance" || key == "map_error") {
        std::vector<double>& axis = key == "map_error" ? grid.map_errors : grid.range_tolerances;
        axis.clear();
        for (std::string v; words >> v;) axis.push_back(number_or(v, i));
      } else if (key == "estimators") {
        grid.estimators.clear();
        for (std::string v; words >> v;) {
          const std::optional<estimator_config> e = estimator_config_of_text(v);
          if (!e) throw malformed(i);
          grid.estimators.push_back(*e);
        }
      } else if (key == "p_inlier") {
        for (std::string v; words >> v;) grid.p_inliers.push_back(number_or(v, i));
      } else if (key == "seeds") {
        std::string ranges;
        words >> ranges;
        grid.seeds = parse_seeds(ranges);
      } else if (key == "max_steps") {
        // The traces, shard and maker lines are accepted but leave no mark on the grid.
        if (!(words >> grid.base.max_steps)) throw malformed(i);
      } else if (key != "traces" && key != "shard" && key != maker_key) {
        throw malformed(i);
      }
    } catch (const option_error&) {  // the seeds' ranges
      throw malformed(i);
    }
  }
  if (grid.folders.empty() || grid.seeds.empty() || grid.p_inliers.empty() ||
      grid.recoveries.empty() || grid.range_tolerances.empty() || grid.map_errors.empty() ||
      grid.estimators.empty()) {
    throw campaign_error(file.string() + ": describes no whole grid");
  }
  return grid;
}

std::string read_description(const fs::path& folder) {
  const fs::path file = folder / description_file;
  std::error_code ec;
  // Something other than a file under this name gets its own message; a missing file falls through
  // to the one below.
  if (fs::exists(fs::symlink_status(file)) && !fs::is_regular_file(file, ec)) {
    throw campaign_error(file.string() + ": not a file, so not a campaign's description");
  }
  const std::optional<std::string> text = read_whole_file(file);
  // rfind from position 0 can match only at the start, so this tests for the header as a prefix,
  // newline included.
  if (!text || text->rfind(std::string(description_header) + "\n", 0) != 0) {
    throw campaign_error((folder / description_file).string() +
                         ": not a campaign's description (is this a campaign folder?)");
  }
  // Without the maker's line the text equals what describe_campaign gives, so it can be compared
  // directly.
  return without_maker(*text);
}

// Opens or starts the folder. An equal description resumes the campaign, a different one throws,
// and a folder with neither description nor runs is claimed by writing the description. Since that
// happens before any run can be saved, runs without a description cannot be attributed and are
// refused.
campaign_folder::campaign_folder(fs::path path, const std::string& description, bool traces,
                                 row_layout layout)
    : path_(std::move(path)), identity_(identity_of(description)), layout_(layout) {
  std::error_code ec;
  // Folders that already exist are no error here, so resuming takes the same path as starting.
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
    complete_final_files();
    return;
  }
  if (has_runs(path_ / "runs")) {
    throw campaign_error(path_.string() + " holds runs/ but no " + description_file +
                         ": its runs cannot be told to be this campaign's; give another --out, "
                         "or remove " +
                         (path_ / "runs").string());
  }
  // The maker's line is added after the description proper, and read_description strips it again,
  // so a folder made by a different psse still compares equal.
  replace_whole(file, description + maker_key + " psse " + psse_version + "\n");
  complete_final_files();
}

// Runs on both ways through the constructor, new folder or resumed. Only the first problem is
// reported.
void campaign_folder::complete_final_files() const {
  const std::vector<std::string> problems = finish_result_set({path_, final_files});
  if (!problems.empty()) throw failure(failure_kind::system, problems.front());
}

// Has three outcomes: no file leaves present false, a file that fails a check sets problem, and a
// good one sets run. Bad contents are reported rather than thrown, so the caller can decide to set
// the file aside.
kept_run campaign_folder::read_run(std::size_t run) const {
  kept_run kept;
  const fs::path file = path_ / "runs" / run_file_name(run);
  kept.present = fs::exists(fs::symlink_status(file));
  if (!kept.present) return kept;
  const std::optional<std::string> text = read_whole_file(file);
  const std::vector<std::string> lines = text ? lines_of(*text) : std::vector<std::string>{};
  // An unreadable file gives no lines and fails on the count, before text is dereferenced. The
  // last newline is tested apart because lines_of gives the same lines without it, and a file cut
  // short could otherwise pass.
  if (lines.size() != 4 || lines[0] != run_file_header || !text->ends_with('\n')) {
    kept.problem = "not a run file of this version";
    return kept;
  }
  if (lines[1] != "campaign " + identity_) {
    kept.problem = "a run of another campaign";
    return kept;
  }
  std::optional<run_row> row = parse_run_row(lines[2], layout_);
  stored_run stored;
  const char* end = lines[3].data() + lines[3].size();
  const auto [stop, ec] = std::from_chars(lines[3].data(), end, stored.seconds);
  // The negated comparison also refuses NaN, for which every ordering test is false; isfinite then
  // refuses infinity.
  if (!row || ec != std::errc() || stop != end || !(stored.seconds >= 0) ||
      !std::isfinite(stored.seconds)) {
    kept.problem = "not a run's row and seconds";
    return kept;
  }
  stored.row = std::move(*row);
  kept.run = std::move(stored);
  return kept;
}

// Moves the run's file and its trace, if there is one, under runs/rejected, so that read_run no
// longer finds the run.
void campaign_folder::set_aside(std::size_t run) const {
  const fs::path rejected = path_ / "runs" / rejected_folder;
  std::error_code ec;
  fs::create_directories(rejected, ec);
  for (const fs::path& from :
       {path_ / "runs" / run_file_name(run), path_ / "traces" / run_file_name(run)}) {
    // After the first error the remaining moves are skipped, so that error is the one reported
    // below.
    if (ec || !fs::exists(fs::symlink_status(from))) continue;
    // Both files have the same name, so the prefix tells them apart in the shared folder:
    // run-0000042.csv and trace-run-0000042.csv. A second rejection of that run becomes
    // run-0000042.csv.1.
    const std::string prefix = from.parent_path().filename() == "traces" ? "trace-" : "";
    fs::rename(from, free_name(rejected, prefix + from.filename().string()), ec);
  }
  if (ec) {
    throw failure(
        failure_kind::system,
        rejected.string() + ": cannot set run " + std::to_string(run) + " aside: " + ec.message(),
        rejected.string());
  }
}

void campaign_folder::save_run(const stored_run& run, const std::string* trace) const {
  const std::string name = run_file_name(run.row.run);
  // The trace goes first, because the run file is what marks the run as done. A stop between the
  // two leaves a trace without a run, never a finished run whose trace is missing.
  if (trace != nullptr) replace_whole(path_ / "traces" / name, *trace);
  // These are the four lines read_run expects: header, identity, row and seconds, ending with a
  // newline. Change both together.
  replace_whole(path_ / "runs" / name, std::string(run_file_header) + "\ncampaign " + identity_ +
                                           "\n" + format_run_row(run.row, layout_) + "\n" +
                                           round_trip(run.seconds) + "\n");
}

// Builds the four tables in memory before touching the disk. Rows appear in the order of the runs
// passed in, so the caller decides the order in the files.
void campaign_folder::write_results(const std::vector<stored_run>& runs,
                                    std::size_t seeds_per_group, std::ostream& table) const {
  std::string runs_csv = run_row_header(layout_) + "\n";
  std::string timing_csv = "run,seconds\n";
  std::vector<run_row> rows;
  for (const stored_run& r : runs) {
    runs_csv += format_run_row(r.row, layout_) + "\n";
    timing_csv += std::to_string(r.row.run) + "," + round_trip(r.seconds) + "\n";
    rows.push_back(r.row);
  }
  const std::vector<summary_row> summary = summarize(rows, seeds_per_group);
  const std::vector<result_file> files = {{final_files[0], runs_csv},
                                          {final_files[1], timing_csv},
                                          {final_files[2], summary_csv(summary, layout_)},
                                          {final_files[3], survival_csv(summary, layout_)}};
  // A missing or unreadable file compares unequal to its bytes, so one such file is enough to have
  // the whole set written again. When all four match, nothing is written.
  const bool written_already = std::all_of(files.begin(), files.end(), [&](const result_file& f) {
    return read_whole_file(path_ / f.name) == f.bytes;
  });
  if (!written_already) {
    const std::vector<std::string> problems = write_result_set({path_, final_files}, files);
    if (!problems.empty()) throw failure(failure_kind::system, problems.front());
  }
  // The table is printed even when the files were already up to date.
  print_summary_table(table, summary, layout_);
}

}  // namespace psse
