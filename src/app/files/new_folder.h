// A folder of files made whole or not at all. A new folder is written as a
// hidden temporary beside it and renamed into place once every file is
// synced; an empty folder already there takes each file as a temporary in
// it, renamed in once all are written. A failure at any step leaves the
// place as it was: nothing, or the empty folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/files/staged_file.h"

namespace psse {

struct new_file {
  std::string name;  // a plain name, no folder
  std::string_view bytes;
};

// Writes the files into `folder`, made (with the folders above it) unless
// it is an empty folder already. Throws failure: bad_input naming `folder`
// when anything else is in its place (a folder that is not empty, a file,
// a link to neither), and then nothing is written; system when it cannot
// be written, and then nothing is left.
void write_new_folder(const std::filesystem::path& folder, const std::vector<new_file>& files,
                      const file_ops& ops = posix_file_ops());

}  // namespace psse
