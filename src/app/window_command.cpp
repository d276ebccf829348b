/*
 * Declares the window's command-line options and turns their values into a window_options. CLI11
 * writes the parsed values into the members, so run must come after parsing; it checks the request
 * and then opens the window.
 */
#include "app/window_command.h"

#include "app/run/run_request.h"
#include "app/window/window_app.h"
#include "config/number_text.h"

namespace psse {

// The options are bound to this object's members by reference, so it must stay in place until
// parsing is done. argc is kept by reference because open_window passes it on to QApplication.
window_command::window_command(CLI::App& app, int& argc, char** argv)
    : app_(app), argc_(argc), argv_(argv) {
  app.add_option("--dir", dir_, "Folder holding auv.txt, controller.txt, observer.txt")
      ->check(CLI::ExistingDirectory);
  // Hidden: for pictures of the window (scripts/screenshot.sh), whose
  // run's files are not wanted beside the configuration.
  app.add_option("--screenshot", screenshot_,
                 "Press Start, save a PNG of the window when the run ends, and quit")
      ->group("");
  app.add_option("--screenshot-view", screenshot_view_, "panes, plots or replay")
      ->check(CLI::IsMember({"panes", "plots", "replay"}))
      ->group("");
  app.add_option("--out", out_, "Folder for info.txt and the bitmaps (default: --dir)")->group("");
  app.add_option("--threads", threads_, threads_help)->capture_default_str();
}

int window_command::run(std::ostream&, std::ostream& err) {
  window_options window;
  window.request.dir = dir_;
  // An empty text means the option was not given, and out then stays unset.
  if (!out_.empty()) window.request.out = out_;
  window.request.threads = count_from_text(threads_);
  if (!screenshot_.empty()) window.screenshot = screenshot_;
  window.screenshot_view = screenshot_view_;
  // A status other than 0 is returned here, before any window exists.
  if (const int status = exit_status_of([&] { check_run_request(window.request); }, err)) {
    return status;
  }
  return open_window(argc_, argv_, window);
}

}  // namespace psse
