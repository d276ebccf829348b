/*
 * Declares the command line of the campaign command and its merge subcommand, turns the parsed
 * text into campaign_options, and starts the work. The constructor binds each option to a member,
 * parsing fills the members, and run reads them, so run belongs after parsing. Most values stay
 * text until options() hands them to the parse functions, which is where lists such as 0.5,0.6 are
 * taken apart. Figures are an extra last step, made from the folder the campaign has just written.
 */
#include "app/campaign_command.h"

#include <ostream>

#include "app/campaign/campaign_merge.h"
#include "app/figures/figure_maker.h"
#include "app/figures_command.h"
#include "config/failure.h"
#include "config/number_text.h"

namespace psse {

// CLI11 keeps references to the members given to add_option, so this object must stay where it is
// until parsing is over.
campaign_command::campaign_command(CLI::App& app) {
  // These defaults must be set before the options are added, because capture_default_str copies
  // the member's current value into the help text. Taking them from the constants keeps the help
  // and the behaviour in step.
  max_steps_ = std::to_string(default_max_steps);
  p_inliers_ = round_trip(run_p_inlier);
  particles_ = std::to_string(particle_settings{}.count);
  command_ = app.add_subcommand(
      "campaign",
      "Run the experiment of each folder for every seed and every combination of settings, on "
      "every core; write runs.csv, summary.csv, survival.csv and timing.csv");
  command_
      ->add_option("--dir", dirs_,
                   "A folder holding auv.txt, controller.txt, observer.txt "
                   "(several --dir: each is a part of the grid)")
      ->check(CLI::ExistingDirectory);
  command_->add_option("--seeds", seeds_, "Initial states of the random generator: 1-1000, 1,5,9");
  command_->add_option("--readings", readings_,
                       "Recorded readings to estimate in place of runs: CSV files or folders of "
                       "them (a campaign's traces/); every recorded run once, no --seeds");
  command_->add_option("--set", sets_,
                       "NAME=V1,V2,...: values of observer.txt to try (m, q, budget_startup, "
                       "budget_tracking, p2, p3, p4); several --set make a grid");
  command_
      ->add_option("--p-inlier", p_inliers_,
                   "Probabilities that a reading is genuine: 0.5 or 0.5,0.6")
      ->capture_default_str();
  command_
      ->add_option("--recovery", recoveries_,
                   "Rules after an empty paving: none (the run ends), hold-relocalise, escalate; "
                   "several: none,escalate")
      ->capture_default_str();
  command_
      ->add_option("--range-tolerance", range_tolerances_,
                   "Metres added on both sides of every range: 0 or 0,0.05")
      ->capture_default_str();
  command_
      ->add_option("--map-error", map_errors_,
                   "Metres by which the true basin departs from the map: 0 or 0,0.03")
      ->capture_default_str();
  command_
      ->add_option("--estimators", estimators_,
                   "set, particles or set,particles: each run once for each, on the same "
                   "readings (the set estimate steers; its recovery is hold-relocalise unless "
                   "--recovery says otherwise)")
      ->capture_default_str();
  command_
      ->add_option("--particles", particles_,
                   "Particles of the particle filter: 10000 or 1000,10000")
      ->capture_default_str();
  command_->add_option("--particle-set", particle_sets_,
                       "NAME=V1,V2,...: settings of the particle filter to try (" +
                           particle_setting_names_text() + ")");
  command_->add_option("--out", out_, "Folder of the campaign (made; a stopped campaign resumes)");
  command_->add_option("--jobs", jobs_, "Runs at a time (default 0: one per core)");
  command_->add_option("--shard", shard_, "I/N: run the I-th of N interleaved slices of the grid")
      ->capture_default_str();
  command_->add_flag("--traces", traces_, "Also keep each run's trace in traces/");
  command_->add_option("--max-steps", max_steps_, "Step limit of the tracking phase")
      ->capture_default_str();
  command_->add_flag("--figures", figures_, "Make the campaign's figures in its figures/ folder");
  command_->add_option("--figure-format", figure_formats_, "Formats of the figures: png, svg, pdf")
      ->check(figure_format_list())
      ->capture_default_str();
  command_->footer("The columns of runs.csv and summary.csv: README, \"Campaigns\".");

  merge_ = command_->add_subcommand(
      "merge", "Put the shards of one campaign together, as one machine would have written it");
  // Required only when merge itself is given; a plain campaign does not need these options.
  merge_->add_option("shards", merge_shards_, "The shards' campaign folders")->required();
  merge_->add_option("--out", merge_out_, "Folder of the merged campaign")->required();
}

// Builds the options afresh from the members and leaves those unchanged. The parse functions can
// throw, so run calls this inside exit_status_of.
campaign_options campaign_command::options(std::ostream& err) const {
  campaign_options o;
  o.grid.folders.assign(dirs_.begin(), dirs_.end());
  if (!seeds_.empty()) o.grid.seeds = parse_seeds(seeds_);
  for (const std::string& s : sets_) {
    setting_axis axis = parse_setting(s);
    for (const setting_axis& earlier : o.grid.settings) {
      // Values of one setting belong in one option: --set m=3,5 gives two grid values, while --set
      // m=3 --set m=5 is refused.
      if (earlier.name == axis.name) throw option_error("overrides", axis.name + " is set twice");
    }
    o.grid.settings.push_back(std::move(axis));
  }
  o.grid.estimators = parse_estimators(estimators_, particles_, particle_sets_);
  // The member already holds a default text, so only the option's count tells whether the user
  // chose a rule. The default depends on the grid, which is why the estimators have to be filled
  // in first.
  o.grid.recoveries = command_->count("--recovery") > 0 ? parse_recoveries(recoveries_)
                                                        : default_recoveries(o.grid);
  o.grid.range_tolerances = parse_range_tolerances(range_tolerances_);
  o.grid.map_errors = parse_map_errors(map_errors_);
  if (!readings_.empty()) {
    // Comes after the estimators, recoveries, tolerances and map errors are in the grid. It is
    // also told whether seeds were given, since recorded runs take none.
    use_recorded_readings(o.grid, {readings_.begin(), readings_.end()}, !seeds_.empty());
  }
  o.grid.p_inliers = parse_p_inliers(p_inliers_);
  o.grid.base.max_steps = count_from_text(max_steps_);
  o.part = parse_shard(shard_);
  o.out = out_;
  o.jobs = count_from_text(jobs_);
  o.traces = traces_;
  // Holds a reference to err, so the options must not be used after that stream is gone.
  o.warning = [&err](const std::string& w) { err << w << "\n"; };
  return o;
}

int campaign_command::run(std::ostream& out, std::ostream& err) {
  // Merge is tested first and returns on its own; the campaign's options are then not read at all.
  if (merge_->parsed()) {
    return exit_status_of(
        [&] {
          merge_campaigns({merge_shards_.begin(), merge_shards_.end()}, merge_out_, out);
        },
        err);
  }
  // Declared outside the lambda because the figures below need the output folder after the
  // campaign has finished.
  campaign_options o;
  const int status = exit_status_of(
      [&] {
        o = options(err);
        run_campaign(o, out, err);
      },
      err);
  // A campaign that failed makes no figures, and its own status is returned.
  if (status != 0 || !figures_) return status;
  figure_request request;
  request.input = o.out;
  request.out = o.out / "figures";
  request.formats = split_formats(figure_formats_);
  // Whatever status the figures fail with, the command returns 1; the campaign's files are already
  // written by then.
  return make_figures(request, out, err) == 0 ? 0 : 1;
}

}  // namespace psse
