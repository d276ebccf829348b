/*
 * Binds the options of a subcommand and its nested merge to member variables, then turns the
 * parsed text into one options object and runs it. The constructor only registers, so the app must
 * have parsed the command line before run() is called. run() handles merge first, then checks and
 * parses the grid, runs the campaign and, if asked, draws figures from the folder just written.
 * Errors in the grid's text end with status 2 before any run starts.
 */
#include "app/campaign/campaign_cli.h"

#include <ostream>

#include "app/campaign/campaign_merge.h"
#include "app/figures/figure_maker.h"
#include "app/figures/figures_cli.h"

namespace psse {

// CLI11 keeps references to the members bound here and writes to them while parsing, so this
// object must stay at its address until parsing is over.
campaign_cli::campaign_cli(CLI::App& app) {
  command_ = app.add_subcommand(
      "campaign",
      "Run the experiment of each folder for every seed and every combination of settings, on "
      "every core; write runs.csv, summary.csv, survival.csv and timing.csv");
  command_->add_option("--dir", dirs_, "A folder holding auv.txt, controller.txt, observer.txt "
                                       "(several --dir: each is a part of the grid)")
      ->check(CLI::ExistingDirectory);
  command_->add_option("--seeds", seeds_, "Initial states of the random generator: 1-1000, 1,5,9");
  command_->add_option("--set", sets_,
                       "NAME=V1,V2,...: values of observer.txt to try (m, q, budget_startup, "
                       "budget_tracking, p2, p3, p4); several --set make a grid");
  command_->add_option("--p-inlier", p_inliers_,
                       "Probabilities that a reading is genuine: 0.5 or 0.5,0.6")
      ->capture_default_str();
  command_->add_option("--out", out_, "Folder of the campaign (made; a stopped campaign resumes)");
  command_->add_option("--jobs", options_.jobs, "Runs at a time (default: one per core)")
      ->check(CLI::NonNegativeNumber);
  command_->add_option("--shard", shard_, "I/N: run the I-th of N interleaved slices of the grid")
      ->capture_default_str();
  command_->add_flag("--traces", options_.traces, "Also keep each run's trace in traces/");
  command_->add_option("--max-steps", options_.max_steps, "Step limit of the tracking phase")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  command_->add_flag("--figures", figures_, "Make the campaign's figures in its figures/ folder");
  command_->add_option("--figure-format", figure_formats_, "Formats of the figures: png, svg, pdf")
      ->check(figure_format_list())
      ->capture_default_str();
  command_->footer("The columns of runs.csv and summary.csv: README, \"Campaigns\".");

  merge_ = command_->add_subcommand(
      "merge", "Put the shards of one campaign together, as one machine would have written it");
  merge_->add_option("shards", merge_shards_, "The shards' campaign folders")->required();
  merge_->add_option("--out", merge_out_, "Folder of the merged campaign")->required();
}

int campaign_cli::run(std::ostream& out, std::ostream& err) {
  // Merge comes before the checks below, because it needs none of the grid's options.
  if (merge_->parsed()) return merge_campaigns({merge_shards_.begin(), merge_shards_.end()}, merge_out_, out, err);
  try {
    // These three are checked by hand and not marked required, since a required option of the
    // parent would also be demanded of merge.
    if (dirs_.empty()) throw grid_error("--dir: at least one folder is needed");
    if (seeds_.empty()) throw grid_error("--seeds: needed, such as --seeds 1-100");
    if (out_.empty()) throw grid_error("--out: needed, the folder of the campaign");
    options_.grid.folders.assign(dirs_.begin(), dirs_.end());
    options_.grid.seeds = parse_seeds(seeds_);
    for (const std::string& s : sets_) {
      setting_axis axis = parse_setting(s);
      // Compares with the axes already accepted: --set q=1 --set q=2 is refused, while --set q=1,2
      // is one axis of two values.
      for (const setting_axis& earlier : options_.grid.settings) {
        if (earlier.name == axis.name) throw grid_error("--set: " + axis.name + " is set twice");
      }
      options_.grid.settings.push_back(std::move(axis));
    }
    options_.grid.p_inliers = parse_p_inliers(p_inliers_);
    options_.part = parse_shard(shard_);
  } catch (const grid_error& e) {
    err << e.what() << "\n";
    return 2;
  }
  options_.out = out_;
  const int status = run_campaign(options_, out, err);
  // A failed campaign keeps its own status and gets no figures; a failure in the figures alone
  // gives 1.
  if (status != 0 || !figures_) return status;
  figure_request request;
  request.input = options_.out;
  request.out = options_.out / "figures";
  request.formats = split_formats(figure_formats_);
  return make_figures(request, out, err) == 0 ? 0 : 1;
}

}  // namespace psse
