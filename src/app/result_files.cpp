/*
 * Writes a group of files in two passes: first each to a temporary name, then, if no write failed,
 * a rename of each onto its target.
 */
#include "app/result_files.h"

#include <fstream>
#include <system_error>

namespace psse {

namespace {

std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  std::filesystem::path tmp = target;
  // Appending keeps the temporary in the target's folder, so the rename stays within it: a.png
  // gives a.png.partial.
  tmp += ".partial";
  return tmp;
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

bool write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a failure that shows only then still reaches the result.
  out.close();
  return static_cast<bool>(out);
}

std::vector<std::string> write_all_or_none(const std::vector<pending_file>& files) {
  std::vector<std::string> errors;
  for (const pending_file& f : files) {
    if (!f.write(temporary_beside(f.target))) {
      errors.push_back(f.target.string() + ": cannot be written");
      break;
    }
  }
  if (errors.empty()) {
    for (const pending_file& f : files) {
      std::error_code ec;
      std::filesystem::rename(temporary_beside(f.target), f.target, ec);
      if (ec) errors.push_back(f.target.string() + ": cannot be replaced: " + ec.message());
    }
  }
  // After a successful rename there is nothing left to remove, which is no error.
  for (const pending_file& f : files) remove_quietly(temporary_beside(f.target));
  return errors;
}

}  // namespace psse
