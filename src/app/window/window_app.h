// The desktop application: the main window on a folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/run/run_request.h"

namespace psse {

struct window_options {
  run_request request;  // what every Start runs: the folders, the threads
  // For pictures of the window: press Start once it shows, save a picture
  // of the whole window when the run ends, and quit. Nobody is there to
  // close a dialog: errors go to standard error, and a broken configuration
  // ends with status 2 before the window shows.
  std::optional<std::filesystem::path> screenshot;
  // What the picture shows: "panes", "plots", or "replay" (the panes at a
  // step a third of the way through, as the replay slider shows it).
  std::string screenshot_view = "panes";
};

int open_window(int& argc, char** argv, const window_options& options);

}  // namespace psse
