// Writing result files so that a failure never leaves a half-written file
// or a set of pictures that mixes two runs: everything goes to temporary
// names beside the targets first, and is renamed into place only when all
// of it has been written.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace psse {

struct pending_file {
  std::filesystem::path target;
  // Writes the file's contents to the given path; false on failure.
  std::function<bool(const std::filesystem::path&)> write;
};

// Writes every file or none; returns the messages of the failures (empty on
// success), each naming its target file.
std::vector<std::string> write_all_or_none(const std::vector<pending_file>& files);

// Writes bytes to a file, binary; false on failure.
bool write_bytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace psse
