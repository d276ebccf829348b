/*
 * Formats a run's tallies as the text shown to the user. Lines that would have nothing to count
 * are left out, so the number of lines varies from run to run.
 */
#include "app/run/run_summary.h"

#include <filesystem>
#include <locale>
#include <sstream>

#include "config/number_text.h"

namespace psse {

std::string summary_text(const start_report& s) {
  std::ostringstream out;
  // Keeps numbers free of the global locale's digit grouping and decimal comma.
  out.imbue(std::locale::classic());
  const run_tally& tally = s.tally;
  out << "Run " << s.number << ": " << s.run.k << " steps, t = " << tally.t << " s; "
      << describe(s.run.reason) << ".\n";
  out << "  waypoints reached: " << s.waypoints_reached << " (of " << s.waypoints << ", "
      << s.entries_done << "/" << s.entries << " entries done)\n";
  // Also guards the divisions below; 45 of 60 steps prints 75.0 %.
  if (tally.estimating_steps > 0) {
    out << "  true state inside the paving's box: " << tally.steps_holding_truth << " of "
        << tally.estimating_steps << " estimating steps ("
        << fixed_digits(100.0 * tally.steps_holding_truth / tally.estimating_steps, 1) << " %)\n";
    out << "  boxes examined by the pavings: " << tally.boxes << " ("
        << fixed_digits(static_cast<double>(tally.boxes) / tally.estimating_steps, 1)
        << " a step)\n";
  }
  // The count of waypoints truly reached is inside this block too, so a run without recoveries
  // does not print it.
  if (tally.recoveries > 0) {
    out << "  recoveries: " << tally.recoveries << " steps (" << tally.steps_held << " held, "
        << tally.relocalisations << " relocalised)";
    if (tally.steps_after_recovery > 0) {
      out << "; true state inside the box within 100 steps after one: "
          << tally.holding_after_recovery << " of " << tally.steps_after_recovery;
    }
    out << "\n";
    out << "  waypoints reached by the true position: " << tally.reached_truly << "\n";
  }
  out << "  wall time: " << fixed_digits(s.seconds, 2) << " s\n";
  return std::move(out).str();
}

std::string results_folder_text(const run_request& r) {
  // Normalised as text only, so the folder need not exist and links are not resolved: from /work,
  // a/../out gives /work/out.
  return std::filesystem::absolute(r.results_folder()).lexically_normal().string();
}

}  // namespace psse
