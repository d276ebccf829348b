#include "app/files/new_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/failure.h"

namespace psse {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void cannot_write(const fs::path& folder, const std::string& why) {
  throw failure(failure_kind::system, folder.string() + ": cannot be written: " + why,
                folder.string());
}

[[noreturn]] void in_the_way(const fs::path& folder, const std::string& what) {
  throw failure(failure_kind::bad_input,
                folder.string() + ": " + what +
                    ": give the name of a new folder, or of an empty one; nothing was written",
                folder.string());
}

// "a/b/" names the folder b, as "a/b" does.
fs::path without_trailing_separator(fs::path folder) {
  while (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();
  return folder;
}

// Unless the folder holds nothing: a folder that is not empty, or what is
// in its place instead.
void check_empty_folder(const fs::path& folder) {
  std::error_code ec;
  const fs::file_status target = fs::status(folder, ec);
  if (!fs::is_directory(target)) {
    in_the_way(folder, fs::is_symlink(fs::symlink_status(folder, ec))
                           ? "a link to no folder is in its place"
                           : "a file is in its place, not a folder");
  }
  fs::directory_iterator entries(folder, ec);
  if (ec) cannot_write(folder, ec.message());
  if (entries != fs::directory_iterator()) in_the_way(folder, "not empty");
}

// Each file staged under a temporary name in the folder, then all renamed
// in; the folder is empty again after a failure.
void fill_empty_folder(const fs::path& folder, const std::vector<new_file>& files,
                       const file_ops& ops) {
  std::vector<staged_file> staged;
  std::size_t placed = 0;
  const auto undo = [&](const fs::path& culprit, const std::string& why) {
    for (std::size_t i = 0; i < staged.size(); ++i) {
      if (i < placed) {
        ops.unlink(staged[i].target.c_str());
      } else {
        discard_staged(ops, staged[i]);
      }
    }
    cannot_write(culprit, why);
  };
  for (const new_file& f : files) {
    const fs::path target = folder / f.name;
    staged.push_back({target, temporary_beside(target)});
    if (std::string why = write_staged(ops, staged.back(), f.bytes); !why.empty()) {
      undo(target, why);
    }
  }
  for (; placed < staged.size(); ++placed) {
    if (const int error = place_staged(ops, staged[placed]); error != 0) {
      undo(staged[placed].target, std::strerror(error));
    }
  }
  if (std::string why = sync_folder(ops, folder); !why.empty()) undo(folder, why);
}

// The folders make_folders made, from `path` up to `first_made`, those
// that are empty still.
void remove_made_folders(const fs::path& path, const fs::path& first_made) {
  if (first_made.empty()) return;
  std::error_code ec;
  for (fs::path p = path;; p = p.parent_path()) {
    fs::remove(p, ec);
    if (ec || p == first_made || p == p.parent_path()) return;
  }
}

// The first folder of `path`'s that does not exist, made with the ones
// below it: what to remove again after a failure (empty when all were
// there).
fs::path make_folders(const fs::path& path) {
  fs::path first_missing;
  std::error_code ec;
  for (fs::path p = path; !p.empty() && !fs::exists(fs::symlink_status(p, ec));
       p = p.parent_path()) {
    first_missing = p;
    if (p == p.parent_path()) break;
  }
  if (first_missing.empty()) return {};
  fs::create_directories(path, ec);
  if (ec) {
    remove_made_folders(path, first_missing);
    cannot_write(path, ec.message());
  }
  return first_missing;
}

// A hidden folder beside `folder`, named after it, that did not exist.
fs::path make_temporary_beside(const fs::path& folder) {
  const fs::path parent = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
  // Built a piece at a time: g++ 12 sees a false overlap in "." + name.
  std::string stem = ".";
  stem += folder.filename().string();
  stem += ".psse-new-" + std::to_string(::getpid()) + "-";
  for (int n = 0;; ++n) {
    const fs::path temporary = parent / (stem + std::to_string(n));
    if (::mkdir(temporary.c_str(), 0777) == 0) return temporary;
    if (errno != EEXIST) cannot_write(folder, std::strerror(errno));
  }
}

void write_beside(const fs::path& folder, const std::vector<new_file>& files, const file_ops& ops) {
  const fs::path parent = folder.parent_path();
  const fs::path first_made = make_folders(parent);
  fs::path temporary;
  try {
    temporary = make_temporary_beside(folder);
  } catch (const failure&) {
    remove_made_folders(parent, first_made);
    throw;
  }
  std::vector<fs::path> written;
  const auto undo = [&] {
    for (const fs::path& f : written) ops.unlink(f.c_str());
    ::rmdir(temporary.c_str());
    remove_made_folders(parent, first_made);
  };
  for (const new_file& f : files) {
    staged_file staged{temporary / f.name, temporary / f.name};
    if (std::string why = write_staged(ops, staged, f.bytes); !why.empty()) {
      discard_staged(ops, staged);
      undo();
      cannot_write(folder / f.name, why);
    }
    written.push_back(staged.target);
  }
  if (std::string why = sync_folder(ops, temporary); !why.empty()) {
    undo();
    cannot_write(folder, why);
  }
  // Onto nothing, or onto an empty folder made meanwhile.
  if (ops.rename(temporary.c_str(), folder.c_str()) != 0) {
    const int error = errno;
    undo();
    if (error == ENOTEMPTY || error == EEXIST || error == ENOTDIR || error == EISDIR) {
      in_the_way(folder, "something was put in its place meanwhile");
    }
    cannot_write(folder, std::strerror(error));
  }
  // The rename is done: the folder is whole, whether or not its parent's
  // entry reaches the disk now.
  sync_folder(ops, parent.empty() ? fs::path(".") : parent);
}

}  // namespace

void write_new_folder(const fs::path& given, const std::vector<new_file>& files,
                      const file_ops& ops) {
  const fs::path folder = without_trailing_separator(given);
  if (folder.empty()) {
    throw failure(failure_kind::bad_input, "\"\": no folder's name: give the folder to make");
  }
  std::error_code ec;
  if (fs::exists(fs::symlink_status(folder, ec))) {
    check_empty_folder(folder);
    fill_empty_folder(folder, files, ops);
  } else {
    write_beside(folder, files, ops);
  }
}

}  // namespace psse
