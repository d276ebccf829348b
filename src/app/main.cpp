// psse: the desktop window on a folder, or one of its commands without a
// window: run, estimate, campaign, figures, new.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

#include "app/campaign_command.h"
#include "app/estimate_command.h"
#include "app/figures_command.h"
#include "app/new_command.h"
#include "app/run_command.h"
#include "app/version_text.h"
#include "app/window_command.h"

namespace {

// Commands are built before the parse because a command such as new_command adds its subcommand
// and options to the app in its constructor. The parse fills them in, and only then can chosen()
// be asked.
int run_command_line(int argc, char** argv) {
  CLI::App app{
      "Probabilistic Set-membership State Estimation.\n"
      "Without a subcommand, opens the window on the folder given by --dir."};
  app.require_subcommand(0, 1);
  app.set_version_flag("--version", psse::version_text,
                       "Print the version, the build and its vector paths");
  // Each command sits behind a pointer, so its address holds while the vector grows; options bound
  // to its members, such as new_command's folder_, rely on that.
  std::vector<std::unique_ptr<psse::command>> commands;
  commands.push_back(std::make_unique<psse::run_command>(app));
  commands.push_back(std::make_unique<psse::estimate_command>(app));
  commands.push_back(std::make_unique<psse::campaign_command>(app));
  commands.push_back(std::make_unique<psse::figures_command>(app));
  commands.push_back(std::make_unique<psse::new_command>(app));
  commands.push_back(std::make_unique<psse::window_command>(app, argc, argv));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    // CLI11 throws for --help and --version too, with code 0. All its other codes become 2.
    return code == 0 ? 0 : 2;
  }
  for (const auto& c : commands) {
    if (c->chosen()) return c->run(std::cout, std::cerr);
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever goes wrong ends with a message and status 1, never an abort.
  try {
    return run_command_line(argc, argv);
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so its handler must come first to be reached.
    std::cerr << "psse: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "psse: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "psse: an unexpected error ended the program\n";
  }
  return 1;
}
