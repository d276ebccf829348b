// Reads the line-based configuration files ("auv.txt", "controller.txt",
// "observer.txt"): lines of at most 255 characters (the rest of a longer line
// comes as the next line), "%" in the first column for a comment, blank lines
// skipped, numbers scanned from the start of a value line. A number must end
// at white space or at the end of the line, so a remark may follow it but a
// typo such as "5O" or "3,5" is an error, not a plausible wrong value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/failure.h"

namespace psse {

// A configuration file that cannot be used, with the file and line to fix.
class config_error : public failure {
 public:
  config_error(const std::string& file, int line, const std::string& message);
  const std::string& file() const { return path(); }
  // 0 when the fault is not on a line (a file that cannot be opened).
  int line() const { return line_; }

 private:
  int line_;
};

// Remarks on a configuration that runs but probably not as meant, each
// "file:line: warning: ..."; they never stop a run.
using config_warnings = std::vector<std::string>;

class config_reader {
 public:
  static constexpr std::size_t max_line_length = 255;
  // Far beyond any basin a person writes; a larger file is a mistake.
  static constexpr std::uintmax_t max_file_size = 64u << 20;

  // Reads the whole file; throws config_error when it cannot be opened or
  // is not a regular file of at most max_file_size bytes.
  explicit config_reader(const std::filesystem::path& path);

  // Moves to the next value line; false at the end of the file.
  bool next_line();
  // The current value line; empty before the first or after the last.
  const std::string& line() const;

  // Reads the next value line and scans its leading number(s). `what` names
  // the value for the error message, e.g. "m" or "circle 2".
  int read_int(const std::string& what, int min, int max);
  double read_double(const std::string& what);
  template <std::size_t N>
  std::array<double, N> read_doubles(const std::string& what, const char* const (&names)[N]);

  // From now on the value named `what` reads as `value` in place of its
  // line's number; the line must still hold a number, and the value must
  // pass the checks its line would. Errors then name `origin` beside the
  // line, e.g. "--set m=20".
  void override_value(const std::string& what, double value, const std::string& origin);

  // Scans the current line from `pos` (advanced past what was read).
  double scan_double(std::size_t& pos, const std::string& what) const;
  int scan_int(std::size_t& pos, const std::string& what, int min, int max) const;

  // Moves to the next value line or fails with "the file ends" naming what
  // was expected.
  void require_line(const std::string& what);
  [[noreturn]] void fail(const std::string& message) const;
  // A warning located at the current line (at the file when `whole_file`).
  std::string warning(const std::string& message, bool whole_file = false) const;
  const std::string& file_name() const { return file_name_; }

 private:
  struct value_line {
    std::string text;
    int number;         // physical line in the file, from 1
    bool continuation;  // the remainder of a line longer than 255 characters
  };

  struct override_entry {
    double value;
    std::string origin;
  };

  std::string file_name_;
  std::map<std::string, override_entry> overrides_;
  std::vector<value_line> lines_;
  std::string no_line_;
  std::size_t current_ = 0;
  bool started_ = false;
  int last_line_number_ = 0;
};

template <std::size_t N>
std::array<double, N> config_reader::read_doubles(const std::string& what,
                                                  const char* const (&names)[N]) {
  require_line(std::to_string(N) + " numbers (" + what + ")");
  std::array<double, N> values{};
  std::size_t pos = 0;
  for (std::size_t i = 0; i < N; ++i) values[i] = scan_double(pos, what + " " + names[i]);
  return values;
}

}  // namespace psse
