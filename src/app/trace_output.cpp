/*
 * Writes a trace to its destination and swaps regular files into place whole. The constructor
 * chooses the stream by what the target is; callers then write, call check after writing, and end
 * with commit, after which the stream is gone whatever the result. stream_ is null when there is
 * nothing to write to, and temporary_ holds a path only while a temporary still has to be renamed
 * or removed.
 */
#include "app/trace_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <system_error>

namespace psse {

namespace {

namespace fs = std::filesystem;

// Makes a file's data, or a folder's entries, durable; false on failure.
bool sync_path(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  // close may change errno, and commit reads it to say why the sync failed.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return synced;
}

fs::path folder_of(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

}  // namespace

trace_output::trace_output(const std::string& target, std::ostream& standard_output)
    : name_(target) {
  if (target == "-") {
    stream_ = &standard_output;
    to_standard_output_ = true;
    return;
  }
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) {
    // Only a target that does not exist may be created; other errors, such as a folder that may
    // not be searched, are reported at once.
    if (errno != ENOENT) {
      fail(std::string("cannot be written: ") + std::strerror(errno));
      return;
    }
    open_regular(target);
    return;
  }
  if (S_ISDIR(info.st_mode)) {
    fail("cannot be written: it is a folder");
    return;
  }
  if (S_ISREG(info.st_mode)) {
    open_regular(target);
    return;
  }
  // A device or a pipe: written where it is, as a shell redirection would.
  file_.open(target, std::ios::binary | std::ios::out);
  if (!file_) {
    fail(std::string("cannot be opened: ") + std::strerror(errno));
    return;
  }
  stream_ = &file_;
}

trace_output::~trace_output() { discard(); }

bool trace_output::open_regular(const fs::path& target) {
  // Through a link, the file it names is replaced, not the link.
  std::error_code ec;
  // weakly_canonical also accepts a path whose last part does not exist yet, as for a first trace.
  final_path_ = fs::weakly_canonical(target, ec);
  if (ec) final_path_ = target;
  const fs::path folder = folder_of(final_path_);
  if (!fs::is_directory(folder, ec)) {
    fail("cannot be written: the folder " + folder.string() + " does not exist");
    return false;
  }
  fs::path temporary = final_path_;
  // Same folder as the target, since a rename works only within one file system. The process id
  // keeps concurrent processes apart: run.csv is written as run.csv.partial-4242 by process 4242.
  temporary += ".partial-" + std::to_string(::getpid());
  fs::remove(temporary, ec);
  file_.open(temporary, std::ios::binary | std::ios::trunc);
  if (!file_) {
    fail(std::string("cannot be written: ") + std::strerror(errno));
    return false;
  }
  // Recorded only once the file is open, so a failed open leaves discard nothing to remove.
  temporary_ = temporary;
  // A trace that replaces another keeps its permissions.
  const fs::file_status previous = fs::status(final_path_, ec);
  if (!ec && fs::is_regular_file(previous)) fs::permissions(temporary, previous.permissions(), ec);
  stream_ = &file_;
  return true;
}

void trace_output::fail(const std::string& why) { error_ = name_ + ": " + why; }

void trace_output::check() {
  // Only the first reason is kept. EIO stands in when errno is 0, because 0 in write_errno_ means
  // no failure.
  if (stream_ != nullptr && !*stream_ && write_errno_ == 0) write_errno_ = errno != 0 ? errno : EIO;
}

bool trace_output::commit() {
  if (stream_ == nullptr) return false;
  // Cleared so that a failing flush is not explained by an older, unrelated error.
  errno = 0;
  stream_->flush();
  check();
  if (file_.is_open()) {
    // Closing can fail as well, so it is checked before the file may replace the previous trace.
    file_.close();
    if (file_.fail() && write_errno_ == 0) write_errno_ = errno != 0 ? errno : EIO;
  }
  stream_ = nullptr;
  if (write_errno_ != 0) {
    fail(std::string("cannot be written: ") + std::strerror(write_errno_));
    discard();
    return false;
  }
  if (!temporary_) return true;
  std::error_code ec;
  // The data is synced before the rename; otherwise a crash could leave the final name on contents
  // that never reached the disk.
  if (!sync_path(*temporary_, O_RDONLY)) {
    fail(std::string("cannot be written: ") + std::strerror(errno));
  } else if (fs::rename(*temporary_, final_path_, ec); ec) {
    fail("cannot be replaced: " + ec.message());
  } else {
    // Forgotten once renamed, so that the destructor's discard finds nothing to remove.
    temporary_.reset();
    // The rename itself must survive a crash, or the old trace comes back.
    sync_path(folder_of(final_path_), O_RDONLY | O_DIRECTORY);
    return true;
  }
  discard();
  return false;
}

// May run again after a failed commit, from the destructor: each step first tests whether anything
// is left to close or remove.
void trace_output::discard() {
  if (file_.is_open()) file_.close();
  stream_ = nullptr;
  if (temporary_) {
    std::error_code ignored;
    fs::remove(*temporary_, ignored);
    temporary_.reset();
  }
}

}  // namespace psse
