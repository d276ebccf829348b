/*
 * Sends a trace to standard output, to a device or pipe in place, or to a temporary that replaces
 * a regular file on commit. The constructor picks the destination and sets stream_ only when it
 * could be opened, which is what is_open tests. For files, text passes from file_stream_ through
 * buffer_ to the descriptor. commit or discard ends the writing, and the destructor discards
 * whatever was not committed.
 */
#include "app/files/trace_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace psse {

namespace {

namespace fs = std::filesystem;

std::string reason(int error) { return std::strerror(error); }

fs::path folder_of(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

}  // namespace

void file_buffer::attach(int fd) {
  fd_ = fd;
  setp(space_.data(), space_.data() + space_.size());
}

file_buffer::int_type file_buffer::overflow(int_type c) {
  // Draining empties the buffer, so there is room for c below.
  if (!drain()) return traits_type::eof();
  // overflow may be called with eof, meaning flush only; not_eof then turns it into a value that
  // signals success.
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int file_buffer::sync() { return drain() ? 0 : -1; }

bool file_buffer::drain() {
  // After one failure each later drain fails too, so the first reason is kept and no later bytes
  // land after a gap.
  if (!problem_.empty()) return false;
  const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  problem_ = write_all(ops_, fd_, pending);
  setp(space_.data(), space_.data() + space_.size());
  return problem_.empty();
}

// buffer_ keeps a reference to the member ops_, not to the parameter, which may be a temporary;
// ops_ must therefore stay declared before buffer_.
trace_output::trace_output(const std::string& target, std::ostream& standard_output,
                           const file_ops& ops)
    : name_(target), ops_(ops), buffer_(ops_), file_stream_(&buffer_) {
  if (target == "-") {
    stream_ = &standard_output;
    to_standard_output_ = true;
    return;
  }
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) {
    // ENOENT also covers a missing parent folder, which open_staged_file reports.
    if (errno != ENOENT) {
      fail("cannot be written: " + reason(errno));
      return;
    }
    open_staged_file(target);
    return;
  }
  if (S_ISDIR(info.st_mode)) {
    fail("cannot be written: it is a folder");
    return;
  }
  if (S_ISREG(info.st_mode)) {
    open_staged_file(target);
    return;
  }
  open_in_place(target);
}

trace_output::~trace_output() { discard(); }

void trace_output::open_staged_file(const std::string& target) {
  // Through a link, the file it names is replaced, not the link.
  std::error_code ec;
  // The weak form accepts a path whose last part does not exist yet, as a new trace's does not.
  fs::path final_path = fs::weakly_canonical(target, ec);
  if (ec) final_path = target;
  const fs::path folder = folder_of(final_path);
  if (!fs::is_directory(folder, ec)) {
    fail("cannot be written: the folder " + folder.string() + " does not exist");
    return;
  }
  staged_file file{final_path, final_path};
  // With process id 4242, trace.csv is written as trace.csv.partial-4242.
  file.temporary += ".partial-" + std::to_string(::getpid());
  ops_.unlink(file.temporary.c_str());  // whatever an earlier process of this id left
  if (std::string p = open_staged(ops_, file); !p.empty()) {
    fail("cannot be written: " + p);
    return;
  }
  // A trace that replaces another keeps its permissions.
  const fs::file_status previous = fs::status(final_path, ec);
  if (!ec && fs::is_regular_file(previous)) {
    // A failure here is ignored: the trace then keeps the permissions it was created with.
    fs::permissions(file.temporary, previous.permissions(), ec);
  }
  buffer_.attach(file.fd);
  staged_ = std::move(file);
  stream_ = &file_stream_;
}

// A device or a pipe: written where it is, as a shell redirection would.
void trace_output::open_in_place(const std::string& target) {
  in_place_fd_ = open_retrying(ops_, target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (in_place_fd_ < 0) {
    fail("cannot be opened: " + reason(errno));
    return;
  }
  buffer_.attach(in_place_fd_);
  stream_ = &file_stream_;
}

void trace_output::fail(const std::string& why) { error_ = name_ + ": " + why; }

void trace_output::check() {
  if (stream_ == nullptr || *stream_ || !write_problem_.empty()) return;
  // Standard output's stream keeps no reason: the failed call's errno is it.
  write_problem_ =
      !buffer_.problem().empty() ? buffer_.problem() : reason(errno != 0 ? errno : EIO);
}

bool trace_output::commit() {
  if (stream_ == nullptr) return false;
  // Cleared so that check does not report an error number left by some earlier call.
  errno = 0;
  stream_->flush();
  check();
  // From here is_open is false and a second commit returns false.
  stream_ = nullptr;
  if (in_place_fd_ >= 0) {
    // The member becomes -1 before the close, so discard cannot close it again.
    if (ops_.close(std::exchange(in_place_fd_, -1)) != 0 && write_problem_.empty()) {
      write_problem_ = reason(errno);
    }
  }
  if (!write_problem_.empty()) {
    fail("cannot be written: " + write_problem_);
    discard();
    return false;
  }
  // Standard output, a device or a pipe has nothing to rename.
  if (!staged_) return true;
  if (std::string p = close_staged(ops_, *staged_); !p.empty()) {
    fail("cannot be written: " + p);
  } else if (const int error = place_staged(ops_, *staged_); error != 0) {
    fail("cannot be replaced: " + reason(error));
  } else {
    // The rename itself must survive a crash, or the old trace comes back;
    // the trace is in place either way.
    sync_folder(ops_, folder_of(staged_->target));
    staged_.reset();
    return true;
  }
  // close_staged has already closed the descriptor, so this only removes the temporary.
  discard();
  return false;
}

void trace_output::discard() {
  stream_ = nullptr;
  if (in_place_fd_ >= 0) {
    // Must come before the close, since the buffered bytes go to this descriptor.
    file_stream_.flush();  // what a device or pipe was given stays given
    ops_.close(std::exchange(in_place_fd_, -1));
  }
  if (staged_) {
    discard_staged(ops_, *staged_);
    staged_.reset();
  }
}

}  // namespace psse
