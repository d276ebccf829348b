// The desktop application: the main window on a folder.
#pragma once

#include <filesystem>
#include <optional>

namespace psse {

struct window_options {
  std::filesystem::path dir = ".";
  std::optional<std::filesystem::path> out;  // info.txt and the bitmaps; default: dir
  // For pictures of the window: press Start once it shows, save a picture
  // of the whole window when the run ends, and quit. Nobody is there to
  // close a dialog: errors go to standard error, and a broken configuration
  // ends with status 2 before the window shows.
  std::optional<std::filesystem::path> screenshot;
  int threads = 1;  // the estimator's threads of each Start
};

int open_window(int& argc, char** argv, const window_options& options);

}  // namespace psse
