/*
 * Reads recorded readings from CSV text and checks them as it goes. read_readings loads a file and
 * hands its text to parse_readings, where a parser takes the header first, to learn which column
 * holds what, and then turns each row into a step of the current run. The first fault ends the
 * reading with an exception that names the file and, for faults in the text, the line. Fields are
 * views into the text, so the text must outlive the parse. readings_files is separate: it turns
 * the files and folders given into a list of files.
 */
#include "app/run/readings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "config/config_reader.h"
#include "config/failure.h"
#include "config/number_text.h"

namespace psse {

namespace {

namespace fs = std::filesystem;

// The columns the reader takes; every other one is skipped.
enum class used { run, t, d, alpha, u1, u2, theta, x, y, v, theta_true, flag, count };

constexpr std::size_t used_count = static_cast<std::size_t>(used::count);

// In the order of the enumerators, since a column's enumerator is the index of its name here and
// of its position in places_.
constexpr std::array<std::string_view, used_count> used_names{
    "run", "t", "d", "alpha", "u1", "u2", "theta", "x", "y", "v", "theta_true", "flag"};

constexpr std::array<used, 6> required_columns{used::t,  used::d,  used::alpha,
                                               used::u1, used::u2, used::theta};
constexpr std::array<used, 3> truth_columns{used::x, used::y, used::v};

// Left in place, these bytes would become part of the first column's name, and a first column "t"
// would be reported missing.
constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

std::string system_reason(int error_number) {
  return std::error_code(error_number, std::generic_category()).message();
}

[[noreturn]] void fail_system(const std::string& name, const std::string& what) {
  throw failure(failure_kind::system, name + ": " + what, name);
}

struct file_descriptor {
  int fd;
  ~file_descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The whole of a regular file. Opening does not wait, so a named pipe given
// by mistake is refused rather than read until a writer comes.
std::string read_regular_file(const fs::path& path, const std::string& name) {
  const file_descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) fail_system(name, "cannot be opened: " + system_reason(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) fail_system(name, "cannot be read: " + system_reason(errno));
  if (S_ISDIR(info.st_mode)) fail_system(name, "cannot be read: it is a folder, not a file");
  if (!S_ISREG(info.st_mode)) fail_system(name, "cannot be read: it is not a regular file");
  std::string contents;
  // The size is only a hint for the allocation. The loop reads until read returns 0, so a file
  // that grows meanwhile is still read to its end.
  contents.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    // A signal arrived before any byte was read; the read is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_system(name, "cannot be read: " + system_reason(errno));
    if (n == 0) break;
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  return contents;
}

// The next line of the text without its end (LF or CR LF); false past the
// last. A final line end starts no line of its own.
bool next_line(std::string_view text, std::size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  std::size_t end = text.find('\n', pos);
  if (end == std::string_view::npos) end = text.size();
  line = text.substr(pos, end - pos);
  // For a last line without a line end this goes one past the size, which the check at the top
  // allows for: "a\nb" gives "a", then "b" with pos 4, then false.
  pos = end + 1;
  if (line.ends_with('\r')) line.remove_suffix(1);
  return true;
}

bool is_blank_char(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank_char(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank_char(s.back())) s.remove_suffix(1);
  return s;
}

// The line's fields, split at the commas outside double quotes; false when
// a quote opens in the last field and does not close before the line ends.
bool split_fields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A doubled quote flips the state twice and so leaves it as it was; no special case is needed.
    // The quotes stay in the field for field_value to remove: a,"b,c" gives a and "b,c".
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == ',' && !quoted) {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last field has no comma after it. A line that ends in a comma therefore has an empty last
  // field: 1,2, splits into three.
  fields.push_back(line.substr(start));
  return !quoted;
}

// A field as it reads: the blanks around it dropped and, when it is quoted,
// the quotes taken off ("" inside stands for one). Only a quoted field is
// copied, into `scratch`.
std::string_view field_value(std::string_view raw, std::string& scratch) {
  // Blanks go before the quotes do, so those inside quotes are kept. The result may point into
  // `scratch`, and the next call with the same scratch overwrites it: use or copy it first.
  raw = trimmed(raw);
  if (raw.find('"') == std::string_view::npos) return raw;
  scratch.clear();
  bool quoted = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '"') {
      scratch += raw[i];
    } else if (quoted && i + 1 < raw.size() && raw[i + 1] == '"') {
      scratch += '"';
      ++i;
    } else {
      quoted = !quoted;
    }
  }
  return scratch;
}

// Text from the file as a message shows it: at most 40 bytes, anything but
// printable ASCII as \xNN, so that a binary file gives a readable message.
std::string printable(std::string_view text) {
  constexpr std::size_t most = 40;
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string s;
  for (const char c : text.substr(0, most)) {
    // char may be signed; without the cast, a byte such as 0xEF would be negative and give a wrong
    // index into `hex`.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      s += c;
    } else {
      s += "\\x";
      s += hex[byte >> 4];
      s += hex[byte & 0xf];
    }
  }
  if (text.size() > most) s += "...";
  return s;
}

std::string shown(std::string_view text) {
  return text.empty() ? "nothing" : "\"" + printable(text) + "\"";
}

// "x", "y" and "v"
std::string listed(const std::vector<std::string_view>& names) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) s += i + 1 == names.size() ? " and " : ", ";
    s += '"';
    s += names[i];
    s += '"';
  }
  return s;
}

std::string columns_word(std::size_t n) { return n == 1 ? "column " : "columns "; }

// Holds the state of one parse: names_ and runs_seen_ are never cleared, so a parser serves for a
// single text. line_ is the line that fail reports, and has to be set before anything that can
// fail.
class readings_parser {
 public:
  readings_parser(const std::string& file, double dt) : file_(file), dt_(dt) {}

  recorded_readings parse(std::string_view text) {
    if (text.starts_with(utf8_byte_order_mark)) text.remove_prefix(utf8_byte_order_mark.size());
    std::size_t pos = 0;
    std::string_view line;
    line_ = 1;
    if (!next_line(text, pos, line)) {
      fail("expected a header line naming the columns, but the file is empty");
    }
    read_header(line);

    recorded_readings readings;
    readings.file = file_;
    // Looking at x is enough, because read_header refuses a header with only some of x, y and v.
    readings.has_truth = place(used::x).has_value();
    readings.has_true_heading = place(used::theta_true).has_value();
    readings.has_flags = place(used::flag).has_value();
    int blank_from = 0;  // the first of the blank lines just read
    while (next_line(text, pos, line)) {
      ++line_;
      if (trimmed(line).empty()) {
        if (blank_from == 0) blank_from = line_;
        continue;
      }
      if (blank_from != 0) {
        line_ = blank_from;
        fail(
            "expected a row of readings, found a blank line (only the end of the file may have "
            "them)");
      }
      read_row(line, readings.runs);
    }
    if (readings.runs.empty()) {
      line_ = 2;
      fail("expected a row of readings after the header, found none");
    }
    return readings;
  }

 private:
  [[noreturn]] void fail(const std::string& message) const {
    throw config_error(file_, line_, message);
  }

  std::string column_label(std::size_t index) const {
    std::string label = "column " + std::to_string(index + 1);
    if (index < names_.size() && !names_[index].empty()) {
      label += " (" + printable(names_[index]) + ")";
    }
    return label;
  }

  [[noreturn]] void fail_at(std::size_t index, const std::string& expected,
                            std::string_view found) const {
    fail(column_label(index) + ": expected " + expected + ", found " + shown(found));
  }

  // The quote opens in the last field split, which runs to the line's end.
  [[noreturn]] void fail_open_quote() const {
    fail(column_label(fields_.size() - 1) +
         ": a quote opens the field and does not close before the end of the line");
  }

  const std::optional<std::size_t>& place(used c) const {
    return places_[static_cast<std::size_t>(c)];
  }

  void read_header(std::string_view line) {
    if (trimmed(line).empty()) {
      fail("expected a header line naming the columns, found a blank line");
    }
    const bool closed = split_fields(line, fields_);
    // The names are copied, since a quoted one lives in scratch_ only until the next call. They
    // are stored before the open quote is reported so that the message can name the column.
    for (const std::string_view raw : fields_) names_.emplace_back(field_value(raw, scratch_));
    if (!closed) fail_open_quote();

    // An unnamed column (a DataFrame's index) is ignored like any other.
    std::map<std::string_view, std::size_t> first_place;
    // The map's keys are views into names_, which must not change while the map is in use. emplace
    // keeps the earlier entry, so `at` gives the first of two equal names for the message.
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i].empty()) continue;
      const auto [at, added] = first_place.emplace(names_[i], i);
      if (!added) {
        fail("column \"" + printable(names_[i]) + "\" is named twice (columns " +
             std::to_string(at->second + 1) + " and " + std::to_string(i + 1) + ")");
      }
    }
    // Names must match exactly, case included: a column "T" is not t. Columns not found keep an
    // empty place.
    for (std::size_t c = 0; c < used_count; ++c) {
      const auto at = first_place.find(used_names[c]);
      if (at != first_place.end()) places_[c] = at->second;
    }

    std::vector<std::string_view> missing;
    for (const used c : required_columns) {
      if (!place(c)) missing.push_back(used_names[static_cast<std::size_t>(c)]);
    }
    // fail does not return, so past this line `missing` is empty and can be used again for the
    // truth columns.
    if (!missing.empty()) fail("missing " + columns_word(missing.size()) + listed(missing));

    std::vector<std::string_view> present;
    for (const used c : truth_columns) {
      (place(c) ? present : missing).push_back(used_names[static_cast<std::size_t>(c)]);
    }
    // All three truth columns or none are fine; a mixture is not.
    if (!present.empty() && !missing.empty()) {
      fail("missing " + columns_word(missing.size()) + listed(missing) + " beside " +
           listed(present) + ": the true position and speed come together");
    }
  }

  std::string_view text_of(used c) {
    // The column must be in the header. Its index is then within fields_, because read_row has
    // already checked that the row has as many fields as the header.
    const std::size_t at = *place(c);
    return field_value(fields_[at], scratch_);
  }

  // A double, as std::from_chars reads it in the general format; only d may
  // be inf, a beam that met nothing.
  double real(used c) {
    const std::size_t at = *place(c);
    const std::string_view text = text_of(c);
    double value = 0;
    const char* const end = text.data() + text.size();
    // from_chars ignores the locale and takes neither leading blanks nor a plus sign, so "+1" is
    // refused. `stop` must reach the end, or "1.5m" would pass as 1.5.
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    // Text that is a well-formed number but does not fit, such as 1e999, gets a message of its
    // own; the next check would call it no number at all.
    if (ec == std::errc::result_out_of_range && stop == end) {
      fail_at(at, "a number within the range of a double", text);
    }
    // from_chars accepts "nan" as a value, so it has to be refused separately.
    if (text.empty() || ec != std::errc() || stop != end || std::isnan(value)) {
      fail_at(at, "a number", text);
    }
    if (std::isinf(value)) {
      if (c != used::d) fail_at(at, "a finite number", text);
      if (value < 0) fail_at(at, "a number or inf", text);
    }
    return value;
  }

  // A whole number from `low` to `high`.
  int whole(used c, int low, int high, const std::string& expected) {
    const std::size_t at = *place(c);
    const std::string_view text = text_of(c);
    int value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    // Integer parsing stops at a point, so "1.0" is refused too, and a number too large for int
    // comes back as an error in `ec`.
    if (text.empty() || ec != std::errc() || stop != end || value < low || value > high) {
      fail_at(at, expected, text);
    }
    return value;
  }

  std::optional<double> optional_real(used c) {
    // Only a column absent from the header gives no value. Where the column exists, an empty field
    // is an error like any other bad number.
    if (!place(c)) return std::nullopt;
    return real(c);
  }

  void read_row(std::string_view line, std::vector<recorded_run>& runs) {
    if (!split_fields(line, fields_)) fail_open_quote();
    if (fields_.size() > names_.size()) {
      fail("expected " + std::to_string(names_.size()) + " fields (the header's columns), found " +
           std::to_string(fields_.size()));
    }
    if (fields_.size() < names_.size()) {
      // The count of fields read is also the index of the first one absent: with 6 columns and 4
      // fields, the message names column 5.
      fail(column_label(fields_.size()) + ": expected a field, but the row ends after " +
           std::to_string(fields_.size()) + (fields_.size() == 1 ? " field" : " fields"));
    }

    // Without a run column, all rows belong to run 1.
    const int run = place(used::run) ? whole(used::run, 1, std::numeric_limits<int>::max(),
                                             "a whole number from 1")
                                     : 1;
    recorded_step step;
    step.t = real(used::t);
    step.d = real(used::d);
    step.alpha = real(used::alpha);
    step.u1 = real(used::u1);
    step.u2 = real(used::u2);
    step.theta = real(used::theta);
    step.x = optional_real(used::x);
    step.y = optional_real(used::y);
    step.v = optional_real(used::v);
    step.theta_true = optional_real(used::theta_true);
    if (place(used::flag)) step.flag = whole(used::flag, 0, 1, "0 or 1");
    step.line = line_;

    // A change of number starts a run, and its first row may have any t. Numbers need not rise,
    // but none may come back: 3, 3, 1 is accepted, while 1, 2, 1 fails at the third row.
    if (runs.empty() || runs.back().run != run) {
      if (!runs_seen_.insert(run).second) {
        fail("run " + std::to_string(run) + " appears again after run " +
             std::to_string(runs.back().run) + " (a run's rows must follow one another)");
      }
      runs.push_back({run, {}});
    } else {
      // Safe to take the last step: a run is added above only in a call that goes on to give it
      // its first step.
      const double previous = runs.back().steps.back().t;
      // Compared with the row before, not with the start of the run, so rounding in the file's
      // times does not add up over a long run. With dt = 0.1, t = 0.3 after 0.2 fits, while a
      // repeated 0.2 is off by a whole dt.
      if (!(std::abs(step.t - previous - dt_) <= time_step_tolerance)) {
        fail(column_label(*place(used::t)) + ": t = " + round_trip(step.t) + " does not follow " +
             round_trip(previous) + " by dt = " + round_trip(dt_));
      }
    }
    runs.back().steps.push_back(step);
  }

  // A reference: the caller's string has to outlive the parser.
  const std::string& file_;
  double dt_;
  int line_ = 0;
  std::vector<std::string> names_;  // every column of the header, in order
  std::array<std::optional<std::size_t>, used_count> places_{};
  std::set<int> runs_seen_;
  std::vector<std::string_view> fields_;  // of the line being read
  std::string scratch_;                   // the value of a quoted field
};

}  // namespace

recorded_readings parse_readings(std::string_view text, const std::string& file_name, double dt) {
  // Written as a negation so that NaN, for which every comparison is false, is refused as well.
  if (!(dt > 0) || !std::isfinite(dt)) {
    throw option_error("dt", "must be a number of seconds above 0");
  }
  return readings_parser(file_name, dt).parse(text);
}

recorded_readings read_readings(const std::filesystem::path& file, double dt) {
  const std::string name = file.lexically_normal().string();
  recorded_readings readings = parse_readings(read_regular_file(file, name), name, dt);
  // Messages use the normalized name, but the result carries the path as it was given.
  readings.file = file;
  return readings;
}

std::vector<std::filesystem::path> readings_files(const std::vector<std::filesystem::path>& given) {
  if (given.empty()) throw failure(failure_kind::bad_input, "no readings file or folder given");
  std::vector<fs::path> files;
  for (const fs::path& path : given) {
    const std::string name = path.string();
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
      // When `ec` holds no reason, the message falls back on "no such file".
      fail_system(
          name,
          "cannot be opened: " +
              (ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory)).message());
    }
    if (!fs::is_directory(status)) {
      // A path that is not a folder is taken whatever its extension; its kind is checked when it
      // is read.
      files.push_back(path);
      continue;
    }
    std::vector<fs::path> found;
    // The error-code forms do not throw: a failure part-way ends the loop and is reported after
    // it, so a partial listing is never used. Subfolders are not entered.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& entry = it->path();
      if (entry.filename().native().starts_with('.') || entry.extension() != ".csv") continue;
      std::error_code kind_ec;
      // The separate error code keeps one entry whose kind cannot be told from ending the listing;
      // that entry is skipped.
      if (it->is_regular_file(kind_ec)) found.push_back(entry);
    }
    if (ec) fail_system(name, "cannot be read: " + ec.message());
    if (found.empty()) {
      throw failure(failure_kind::bad_input, name + ": no *.csv file in this folder", name);
    }
    // A folder is listed in no fixed order, so sorting makes the result repeatable. Names compare
    // by their characters, not as numbers: run10.csv comes before run2.csv.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
      return a.filename().native() < b.filename().native();
    });
    // Paths keep the order in which they were given, with a folder's files in its place.
    // Duplicates stay: a file given by name and again through its folder is listed twice.
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

}  // namespace psse
