#include "app/files/result_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace psse {

namespace {

namespace fs = std::filesystem;

constexpr const char* record_name = ".psse-commit";
constexpr const char* record_temporary = ".psse-commit.psse-tmp";
constexpr const char* record_header = "psse result set 1";
constexpr const char* record_end = "end";
// A record names a few dozen files; a much longer file is none.
constexpr std::size_t record_limit = 1 << 16;

// Why a system call failed; empty when none did.
using problem = std::string;

problem reason(int error) { return std::strerror(error); }

fs::path folder_path(const result_folder& folder) {
  return folder.path.empty() ? fs::path(".") : folder.path;
}

bool is_known(const result_folder& folder, const std::string& name) {
  const auto& known = folder.known_names;
  return std::find(known.begin(), known.end(), name) != known.end();
}

enum class entry { absent, directory, other };

entry entry_at(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? entry::absent : entry::other;
  return S_ISDIR(st.st_mode) ? entry::directory : entry::other;
}

// A result file, written under its temporary name until the set is put
// in place.
staged_file staged(const fs::path& dir, const std::string& name) {
  return {dir / name, temporary_beside(dir / name)};
}

// The file's first record_limit + 1 bytes at most, into text; the error
// number when it cannot be read, 0 otherwise.
int read_record(const file_ops& ops, const fs::path& path, std::string& text) {
  const int fd = open_retrying(ops, path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  int error = 0;
  char chunk[4096];
  while (text.size() <= record_limit) {
    const ssize_t n = ops.read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ops.close(fd);  // read only: nothing to lose
  return error;
}

std::string record_text(const std::vector<std::string>& names) {
  std::string text = std::string(record_header) + "\n";
  for (const std::string& name : names) text += name + "\n";
  return text + record_end + "\n";
}

// The names a record commits, or why the text is not a record.
struct parsed_record {
  std::vector<std::string> names;
  problem why;
};

parsed_record parse_record(const std::string& text, const result_folder& folder) {
  if (text.size() > record_limit) return {{}, "longer than any record"};
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = text.find('\n', from);
    if (end == std::string::npos) return {{}, "its last line is unfinished"};
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  if (lines.empty() || lines.front() != record_header) {
    return {{}, std::string("line 1 is not \"") + record_header + "\""};
  }
  if (lines.size() < 2 || lines.back() != record_end) {
    return {{}, std::string("its last line is not \"") + record_end + "\""};
  }
  parsed_record parsed;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    if (!is_known(folder, lines[i])) {
      return {{}, "line " + std::to_string(i + 1) + " names no result file"};
    }
    parsed.names.push_back(lines[i]);
  }
  return parsed;
}

// Undoes a save that has not committed: the previous set stays.
void abandon(const file_ops& ops, const fs::path& dir, const std::vector<std::string>& names) {
  ops.unlink((dir / record_name).c_str());
  ops.unlink((dir / record_temporary).c_str());
  for (const std::string& name : names) {
    staged_file file = staged(dir, name);
    discard_staged(ops, file);
  }
}

// The committed part of a save: renames the temporaries that are still
// there, then removes the record. On a problem the record stays, so that
// the next run tries again.
std::vector<std::string> put_in_place(const file_ops& ops, const fs::path& dir,
                                      const std::vector<std::string>& names) {
  std::vector<std::string> errors;
  for (const std::string& name : names) {
    const staged_file file = staged(dir, name);
    // A temporary that is gone was put in place before a kill.
    if (const int error = place_staged(ops, file); error != 0 && error != ENOENT) {
      errors.push_back(file.target.string() + ": cannot be replaced: " + reason(error) +
                       "; the next run puts it in place");
    }
  }
  if (!errors.empty()) return errors;
  if (problem p = sync_folder(ops, dir); !p.empty())
    return {dir.string() + ": cannot be synced: " + p};
  const fs::path record = dir / record_name;
  if (ops.unlink(record.c_str()) != 0 && errno != ENOENT) {
    const problem p = reason(errno);
    return {record.string() + ": cannot be removed: " + p};
  }
  if (problem p = sync_folder(ops, dir); !p.empty())
    return {dir.string() + ": cannot be synced: " + p};
  return {};
}

// What must hold before anything is written; empty when it does.
std::string check_before_saving(const result_folder& folder,
                                const std::vector<result_file>& files) {
  const fs::path dir = folder_path(folder);
  if (entry_at(dir / record_name) != entry::absent) {
    return (dir / record_name).string() + ": an earlier save is unfinished; nothing was written";
  }
  for (const result_file& f : files) {
    if (!is_known(folder, f.name)) return (dir / f.name).string() + ": not a result file name";
    // A folder in the way cannot be replaced by a rename: found now, it
    // stops the save before the commit.
    if (entry_at(dir / f.name) == entry::directory) {
      return (dir / f.name).string() + ": cannot be replaced: " + reason(EISDIR);
    }
  }
  return {};
}

void remove_leftovers(const file_ops& ops, const result_folder& folder) {
  const fs::path dir = folder_path(folder);
  ops.unlink((dir / record_temporary).c_str());
  for (const std::string& name : folder.known_names) {
    ops.unlink((temporary_beside(dir / name)).c_str());
    ops.unlink((dir / (name + ".partial")).c_str());
  }
}

}  // namespace

std::vector<std::string> write_result_set(const result_folder& folder,
                                          const std::vector<result_file>& files,
                                          const file_ops& ops) {
  if (files.empty()) return {};
  if (std::string error = check_before_saving(folder, files); !error.empty()) return {error};
  const fs::path dir = folder_path(folder);
  std::vector<std::string> names;
  for (const result_file& f : files) {
    names.push_back(f.name);
    staged_file file = staged(dir, f.name);
    if (problem p = write_staged(ops, file, f.bytes); !p.empty()) {
      abandon(ops, dir, names);
      return {(dir / f.name).string() + ": cannot be written: " + p};
    }
  }
  if (problem p = sync_folder(ops, dir); !p.empty()) {
    abandon(ops, dir, names);
    return {dir.string() + ": cannot be synced: " + p};
  }
  staged_file record{dir / record_name, dir / record_temporary};
  problem p = write_staged(ops, record, record_text(names));
  if (p.empty()) {
    if (const int error = place_staged(ops, record); error != 0) p = reason(error);
  }
  if (!p.empty()) {
    abandon(ops, dir, names);
    return {record.target.string() + ": cannot be written: " + p};
  }
  // The commit holds once the record's name is on the disk.
  if (p = sync_folder(ops, dir); !p.empty()) {
    abandon(ops, dir, names);
    return {dir.string() + ": cannot be synced: " + p};
  }
  return put_in_place(ops, dir, names);
}

std::vector<std::string> finish_result_set(const result_folder& folder, const file_ops& ops) {
  const fs::path dir = folder_path(folder);
  const fs::path record = dir / record_name;
  std::vector<std::string> problems;
  std::string text;
  const int read_error =
      entry_at(record) == entry::absent ? ENOENT : read_record(ops, record, text);
  if (read_error != ENOENT) {
    const parsed_record parsed = read_error != 0
                                     ? parsed_record{{}, "cannot be read: " + reason(read_error)}
                                     : parse_record(text, folder);
    if (parsed.why.empty()) {
      std::vector<std::string> errors = put_in_place(ops, dir, parsed.names);
      if (!errors.empty()) return errors;
    } else {
      // Not a record this program wrote whole: it commits nothing.
      std::string message = record.string() + ": not a commit record (" + parsed.why + ")";
      if (ops.unlink(record.c_str()) != 0 && errno != ENOENT) {
        message += " and cannot be removed: " + reason(errno);
      } else {
        message += "; removed, the results before it kept";
      }
      problems.push_back(message);
    }
  }
  remove_leftovers(ops, folder);
  return problems;
}

}  // namespace psse
