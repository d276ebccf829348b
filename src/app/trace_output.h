// Where a run's trace goes. "-" is standard output; a path that is not a
// regular file (a device, a named pipe) is written in place, never
// replaced; a regular file is written to a temporary beside it and renamed
// into place only when the whole trace is written, so that a failed or
// stopped run leaves the previous trace as it was.
#pragma once

#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <optional>
#include <string>

namespace psse {

class trace_output {
 public:
  // Opens the destination. A destination that cannot be written (a
  // folder, a missing folder, no permission) is found here: `error()`
  // then names the file and why, and nothing was created.
  trace_output(const std::string& target, std::ostream& standard_output);
  // Removes the temporary unless the trace was committed.
  ~trace_output();
  trace_output(const trace_output&) = delete;
  trace_output& operator=(const trace_output&) = delete;

  bool is_open() const { return stream_ != nullptr; }
  std::ostream& stream() { return *stream_; }
  bool to_standard_output() const { return to_standard_output_; }

  // Notes the first failed write (the disk full, a closed pipe), so that
  // its reason is not lost by what follows.
  void check();
  // Flushes everything and moves a regular file into place; false, with
  // `error()` set, when any of it failed.
  bool commit();
  // Drops what was written to a temporary; a device or pipe keeps it.
  void discard();

  const std::string& error() const { return error_; }

 private:
  bool open_regular(const std::filesystem::path& target);
  void fail(const std::string& why);

  std::string name_;
  std::ofstream file_;
  std::ostream* stream_ = nullptr;
  bool to_standard_output_ = false;
  std::optional<std::filesystem::path> temporary_;  // for a regular file
  std::filesystem::path final_path_;
  int write_errno_ = 0;
  std::string error_;
};

}  // namespace psse
