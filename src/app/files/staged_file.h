// A file replaced whole or not at all: its bytes go to a temporary beside
// the target, are synced, and only then is the temporary renamed onto the
// target and the folder synced, so that the rename survives a crash. Until
// the rename the target is the file as it was; a discarded temporary
// leaves it so. The temporary is in the target's folder, since a rename
// cannot cross file systems.
//
// Every call goes through a file_ops, so that tests can fail any one call,
// or kill the process at it. A function that can fail returns why, in the
// system's words, or "" when it did not (place_staged: the error number);
// the caller names the file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace psse {

// The system calls a save makes, in their POSIX form (-1 and errno on
// failure). Tests replace them to fail, or to kill the process, at any one.
struct file_ops {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<ssize_t(int fd, void* data, std::size_t size)> read;
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  std::function<int(const char* from, const char* to)> rename;
  std::function<int(const char* path)> unlink;
};

file_ops posix_file_ops();

// The ops' open, tried again when a signal interrupts it.
int open_retrying(const file_ops& ops, const std::filesystem::path& path, int flags, mode_t mode);

// Writes all of the bytes, however short the writes the file takes.
std::string write_all(const file_ops& ops, int fd, std::string_view bytes);

// Makes the folder's entries durable: a rename in it survives a crash.
std::string sync_folder(const file_ops& ops, const std::filesystem::path& folder);

struct staged_file {
  std::filesystem::path target;
  std::filesystem::path temporary;  // in the target's folder
  int fd = -1;                      // the temporary, while it is written
};

// The temporary of a file kept in a folder of results: ".<name>.psse-tmp"
// beside it, hidden, and known to the next run as its own.
std::filesystem::path temporary_beside(const std::filesystem::path& target);

// Creates the temporary, empty, or empties it; a link in its place is not
// followed.
std::string open_staged(const file_ops& ops, staged_file& file);

// Syncs the temporary's bytes to the disk and closes it; it is closed in
// every case.
std::string close_staged(const file_ops& ops, staged_file& file);

// The temporary holding the bytes, synced and closed: open_staged,
// write_all and close_staged.
std::string write_staged(const file_ops& ops, staged_file& file, std::string_view bytes);

// Renames the (closed) temporary onto the target: 0, or the error number,
// which is ENOENT when there is no temporary.
int place_staged(const file_ops& ops, const staged_file& file);

// Closes the temporary, if open, without syncing it, and removes it: the
// target stays as it was.
void discard_staged(const file_ops& ops, staged_file& file);

}  // namespace psse
