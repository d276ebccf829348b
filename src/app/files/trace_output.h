// Where a run's trace goes. "-" is standard output; a path that is not a
// regular file (a device, a named pipe) is written in place, never
// replaced; a regular file is staged (app/staged_file.h): written to
// "<path>.partial-<pid>" beside it and renamed into place only when the
// whole trace is written, so that a failed or stopped run leaves the
// previous trace as it was.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "app/files/staged_file.h"

namespace psse {

// An output buffer over an open file, writing through file_ops. It keeps
// the reason of the first failed write, which the stream above it loses;
// nothing is written after one.
class file_buffer : public std::streambuf {
 public:
  explicit file_buffer(const file_ops& ops) : ops_(ops) {}
  void attach(int fd);
  const std::string& problem() const { return problem_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool drain();

  const file_ops& ops_;
  int fd_ = -1;
  std::array<char, 8192> space_{};
  std::string problem_;
};

class trace_output {
 public:
  // Opens the destination. A destination that cannot be written (a
  // folder, a missing folder, no permission) is found here: `error()`
  // then names the file and why, and nothing was created.
  trace_output(const std::string& target, std::ostream& standard_output,
               const file_ops& ops = posix_file_ops());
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
  const std::string& name() const { return name_; }

 private:
  void open_staged_file(const std::string& target);
  void open_in_place(const std::string& target);
  void fail(const std::string& why);

  std::string name_;
  file_ops ops_;
  file_buffer buffer_;
  std::ostream file_stream_;  // through buffer_
  std::ostream* stream_ = nullptr;
  bool to_standard_output_ = false;
  std::optional<staged_file> staged_;  // a regular file, until committed or discarded
  int in_place_fd_ = -1;               // a device or a pipe
  std::string write_problem_;
  std::string error_;
};

}  // namespace psse
