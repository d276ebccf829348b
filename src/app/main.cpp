// psse: the desktop window on a folder, or `psse run` without a window.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "app/campaign/campaign_cli.h"
#include "app/figures/figures_cli.h"
#include "app/headless_runner.h"
#include "app/window_app.h"

namespace {

// "--starts: must be at least 1", in words a person reads.
CLI::Validator at_least(int low) {
  const std::string bound = std::to_string(low);
  return CLI::Validator(
      [low, bound](std::string& text) {
        int value = 0;
        if (!CLI::detail::lexical_cast(text, value))
          return "must be a whole number, at least " + bound;
        if (value < low) return "must be at least " + bound;
        return std::string();
      },
      "INT >= " + bound);
}

constexpr const char* threads_help =
    "Threads of the estimator in each run, at least 1: the same numbers and pictures, sooner on "
    "several cores";

int run_command(int argc, char** argv) {
  CLI::App app{
      "Probabilistic Set-membership State Estimation.\n"
      "Without a subcommand, opens the window on the folder given by --dir."};
  app.require_subcommand(0, 1);

  std::string window_dir = ".", window_out, screenshot;
  app.add_option("--dir", window_dir, "Folder holding auv.txt, controller.txt, observer.txt")
      ->check(CLI::ExistingDirectory);
  // Hidden: for pictures of the window (scripts/screenshot.sh), whose
  // run's files are not wanted beside the configuration.
  app.add_option("--screenshot", screenshot,
                 "Press Start, save a PNG of the window when the run ends, and quit")
      ->group("");
  app.add_option("--out", window_out, "Folder for info.txt and the bitmaps (default: --dir)")
      ->group("");
  int window_threads = 1;
  app.add_option("--threads", window_threads, threads_help)
      ->check(at_least(1))
      ->capture_default_str();

  psse::headless_options run;
  std::string dir = ".", out, trace;
  CLI::App* run_cmd =
      app.add_subcommand("run", "Run the experiment of a folder without a window, as Start does");
  run_cmd->add_option("--dir", dir, "Folder holding auv.txt, controller.txt, observer.txt")
      ->check(CLI::ExistingDirectory);
  run_cmd->add_option("--out", out, "Folder for info.txt and the bitmaps (default: --dir)");
  run_cmd->add_option("--starts", run.starts, "Number of presses of Start")->check(at_least(1));
  run_cmd->add_option("--seed", run.seed, "Initial state of the random generator")
      ->capture_default_str();
  run_cmd->add_option("--max-steps", run.max_steps, "Step limit of the tracking phase")
      ->check(at_least(1))
      ->capture_default_str();
  run_cmd->add_option("--p-inlier", run.p_inlier,
                      "Probability that a reading is genuine (the vehicle's outlier draw and the "
                      "observer's confidence read it)")
      ->check(CLI::Range(0.0, 1.0))
      ->capture_default_str();
  run_cmd->add_option("--trace", trace,
                      "Write a CSV row per simulation step to this file (- for standard output)");
  run_cmd->footer("The trace's columns, their units and which row each box is compared with: "
                  "docs/trace.md");
  bool no_draw = false;
  run_cmd->add_flag("--no-draw", no_draw, "Draw nothing: the same numbers, faster, no pictures");
  run_cmd->add_flag("--png", run.png, "Also save each pane as PNG");
  run_cmd->add_option("--threads", run.threads, threads_help)
      ->check(at_least(1))
      ->capture_default_str();
  std::string figures, figure_formats = "png";
  run_cmd->add_option("--figures", figures,
                      "Folder for the run's figures, made from its trace (kept there)");
  run_cmd->add_option("--figure-format", figure_formats, "Formats of the figures: png, svg, pdf")
      ->check(psse::figure_format_list())
      ->capture_default_str();

  psse::campaign_cli campaign(app);
  psse::figures_cli figures_command(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  if (campaign.chosen()) return campaign.run(std::cout, std::cerr);
  if (figures_command.chosen()) return figures_command.run(std::cout, std::cerr);
  if (!*run_cmd) {
    psse::window_options window;
    window.dir = window_dir;
    if (!window_out.empty()) window.out = window_out;
    if (!screenshot.empty()) window.screenshot = screenshot;
    window.threads = window_threads;
    return psse::open_window(argc, argv, window);
  }
  run.dir = dir;
  if (!out.empty()) run.out = out;
  if (!trace.empty()) run.trace = trace;
  if (!figures.empty()) run.figures = figures;
  run.figure_formats = psse::split_formats(figure_formats);
  run.draw = !no_draw;
  return psse::run_headless(run, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever goes wrong ends with a message and status 1, never an abort.
  try {
    return run_command(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "psse: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "psse: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "psse: an unexpected error ended the program\n";
  }
  return 1;
}
