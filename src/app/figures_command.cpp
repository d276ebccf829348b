/*
 * Checks the options of the figures subcommand and hands a figure_request to make_figures. Formats
 * are checked while CLI11 parses; what the input is gets decided in run(), by whether it is a
 * folder. A folder without its description file, or a trace without --dir, ends with status 2
 * before any process is started.
 */
#include "app/figures_command.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "app/figures/figure_maker.h"

namespace psse {

// In CLI11 an empty result accepts the text and any other is the error message. "png,,svg" is
// refused for its empty middle part, while "png," passes, since split_formats yields nothing after
// a last comma.
CLI::Validator figure_format_list() {
  return CLI::Validator(
      [](std::string& text) {
        const std::vector<std::string>& known = figure_formats();
        const std::vector<std::string> asked = split_formats(text);
        for (const std::string& f : asked) {
          if (std::find(known.begin(), known.end(), f) == known.end()) {
            return "\"" + f + "\" is not a format: png, svg and pdf are, such as png,pdf";
          }
        }
        return asked.empty() ? std::string("needs a format: png, svg or pdf") : std::string();
      },
      "png,svg,pdf");
}

figures_command::figures_command(CLI::App& app) {
  command_ = app.add_subcommand(
      "figures", "Make the figures of a run's trace (with --dir) or of a campaign folder");
  command_->add_option("input", input_, "A trace (psse run --trace) or a campaign folder")
      ->required()
      ->check(CLI::ExistingPath);
  command_->add_option("--dir", dir_, "The trace's configuration folder, for the map")
      ->check(CLI::ExistingDirectory);
  command_->add_option("--out", out_, "Folder for the figures (made)")->required();
  command_->add_option("--format", formats_, "Formats, comma-separated: png, svg, pdf")
      ->check(figure_format_list())
      ->capture_default_str();
}

int figures_command::run(std::ostream& out, std::ostream& err) {
  figure_request request;
  request.input = input_;
  request.out = out_;
  request.formats = split_formats(formats_);
  std::error_code ec;
  // With the error_code overload a failed lookup does not throw but counts as no folder, and the
  // input is then treated as a trace.
  if (std::filesystem::is_directory(request.input, ec)) {
    // A folder is drawn as a campaign: only a file can be a trace.
    if (!std::filesystem::exists(request.input / campaign_description, ec)) {
      err << input_ << ": holds no " << campaign_description
          << ": not a campaign folder (give a campaign's folder, or a trace with --dir)\n";
      return 2;
    }
  } else {
    // Asked for only here: with a campaign folder, --dir is accepted but not passed on.
    if (dir_.empty()) {
      err << "--dir: needed with a trace: the folder of its configuration, for the map\n";
      return 2;
    }
    request.config = dir_;
  }
  // The figures process's own exit status becomes the command's.
  return make_figures(request, out, err);
}

}  // namespace psse
