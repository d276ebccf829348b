// A short experiment from three fuzzed files: the window's opening and one
// Start, with drawing off and a few tracking steps. Observers whose runs
// would be long are turned away before anything runs, so that an input
// takes milliseconds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/run/experiment.h"
#include "app/run/run_context.h"
#include "config/config_reader.h"
#include "fuzz_support.h"
#include "observer/observer.h"
#include "vehicle/auv.h"
#include "vehicle/controller.h"

namespace {

using psse::fuzz::check;

// The paving of one step grows with the square of the window length, with
// the budget and with the size of the observer's map.
constexpr int max_window = 6;
constexpr int max_budget = 4;
constexpr int max_map_items = 8;
constexpr int tracking_steps = 8;

bool runs_quickly(const psse::observer& o) {
  return o.m <= max_window && o.budget_startup <= max_budget && o.budget_tracking <= max_budget &&
         o.map.wall_count() + o.map.circle_count() <= max_map_items;
}

bool ends_with(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The refusal names one of the three files and a line of that file.
void check_experiment_refusal(const psse::config_error& e, const psse::fuzz::experiment_files& f) {
  if (ends_with(e.file(), psse::observer_file)) {
    psse::fuzz::check_refusal(e, psse::observer_file, f.observer);
  } else if (ends_with(e.file(), psse::controller_file)) {
    psse::fuzz::check_refusal(e, psse::controller_file, f.controller);
  } else if (ends_with(e.file(), psse::auv_file)) {
    psse::fuzz::check_refusal(e, psse::auv_file, f.auv);
  } else {
    psse::fuzz::finding("a refusal that names none of the three files");
  }
}

void run_once(const psse::fuzz::scratch_folder& folder, int m) {
  psse::run_context ctx(false);
  psse::experiment ex(ctx, {folder.path(), folder.path()});
  ex.open();
  psse::start_options options;
  options.run.max_steps = m + 1 + tracking_steps;
  const psse::start_result result = ex.start(options);
  check(result.write_errors.empty(), "info.txt could not be written");
  check(result.run.k >= m + 1 && result.run.k <= options.run.max_steps,
        "a run outside its start-up phase and step limit");
  check(psse::fuzz::read_file(folder.path() / "info.txt") == result.run.log,
        "info.txt differs from the run's log");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto files = psse::fuzz::split_experiment_input(psse::fuzz::as_text(data, size));
  if (!files) return -1;
  const psse::fuzz::scratch_folder folder;
  folder.write(psse::observer_file, files->observer);
  std::optional<psse::observer> settings;
  try {
    settings.emplace(folder.path());
  } catch (const psse::config_error& e) {
    psse::fuzz::check_refusal(e, psse::observer_file, files->observer);
    return 0;
  }
  if (!runs_quickly(*settings)) return -1;

  folder.write(psse::controller_file, files->controller);
  folder.write(psse::auv_file, files->auv);
  try {
    run_once(folder, settings->m);
  } catch (const psse::config_error& e) {
    check_experiment_refusal(e, *files);
  }
  return 0;
}
