/*
 * Carries out the steps of replacing a file whole, each through the file_ops it is given.
 * write_staged opens, fills, syncs and closes the temporary; the caller then picks place_staged to
 * rename it or discard_staged to remove it. The descriptor travels in staged_file::fd and is -1
 * whenever nothing is open.
 */
#include "app/files/staged_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace psse {

namespace {

std::string reason(int error) { return std::strerror(error); }

std::string sync_retrying(const file_ops& ops, int fd) {
  int status = 0;
  do {
    status = ops.fsync(fd);
  } while (status != 0 && errno == EINTR);
  return status == 0 ? std::string() : reason(errno);
}

// Closes in every case; an earlier problem is the one reported.
std::string close_after(const file_ops& ops, int& fd, std::string earlier) {
  const int status = ops.close(fd);
  // Reset even when close fails, so that discard_staged cannot close the same number again after
  // it has gone to another file.
  fd = -1;
  if (status != 0 && earlier.empty()) return reason(errno);
  return earlier;
}

}  // namespace

file_ops posix_file_ops() {
  // open takes its mode through varargs.
  auto open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  return {open, ::read, ::write, ::fsync, ::close, ::rename, ::unlink};
}

int open_retrying(const file_ops& ops, const std::filesystem::path& path, int flags, mode_t mode) {
  int fd = -1;
  do {
    fd = ops.open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string write_all(const file_ops& ops, int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A short write moves done forward: if 4 of 10 bytes are taken, the next call starts at offset
    // 4 with 6 left.
    const ssize_t n = ops.write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return reason(errno);
    // Without this a write that keeps taking nothing would loop forever.
    if (n == 0) return "no byte could be written";
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::string sync_folder(const file_ops& ops, const std::filesystem::path& folder) {
  int fd = open_retrying(ops, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return reason(errno);
  // The sync runs first, as an argument, while fd is still open.
  return close_after(ops, fd, sync_retrying(ops, fd));
}

std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  // For example, out/info.txt gives out/.info.txt.psse-tmp.
  std::string name = ".";
  name += target.filename().string();
  name += ".psse-tmp";
  return target.parent_path() / name;
}

std::string open_staged(const file_ops& ops, staged_file& file) {
  file.fd = open_retrying(ops, file.temporary,
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  return file.fd < 0 ? reason(errno) : std::string();
}

std::string close_staged(const file_ops& ops, staged_file& file) {
  return close_after(ops, file.fd, sync_retrying(ops, file.fd));
}

std::string write_staged(const file_ops& ops, staged_file& file, std::string_view bytes) {
  if (std::string p = open_staged(ops, file); !p.empty()) return p;
  if (std::string p = write_all(ops, file.fd, bytes); !p.empty()) {
    // A failed write skips the sync but leaves the temporary on disk, so the caller must still
    // call discard_staged.
    return close_after(ops, file.fd, std::move(p));
  }
  return close_staged(ops, file);
}

int place_staged(const file_ops& ops, const staged_file& file) {
  return ops.rename(file.temporary.c_str(), file.target.c_str()) == 0 ? 0 : errno;
}

void discard_staged(const file_ops& ops, staged_file& file) {
  if (file.fd >= 0) close_after(ops, file.fd, {});
  ops.unlink(file.temporary.c_str());
}

}  // namespace psse
