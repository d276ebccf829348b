/*
 * Turns a request's option names into command-line spellings, and runs an action so that a failure
 * ends as one line on err and an exit status. An option_error is reworded through cli_spelling
 * first; exceptions of unrelated types pass on to the caller.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <new>
#include <ostream>

#include "config/failure.h"
#include "config/number_text.h"

namespace psse {

std::string cli_spelling(const std::string& option) {
  static const std::map<std::string, std::string> differently = {
      {"overrides", "--set"},
      {"figure_formats", "--figure-format"},
      {"particle_settings", "--particle-set"}};
  // The table wins over the rule below, which would turn figure_formats into --figure-formats.
  if (const auto found = differently.find(option); found != differently.end()) {
    return found->second;
  }
  std::string spelled = "--" + option;
  for (char& c : spelled) {
    if (c == '_') c = '-';
  }
  return spelled;
}

int exit_status_of(const std::function<void()>& action, std::ostream& err) {
  try {
    action();
    return 0;
  } catch (const option_error& e) {
    err << e.spelled(cli_spelling(e.option())) << "\n";
    return exit_status(e.kind());
  } catch (const failure& e) {
    err << e.what() << "\n";
    return exit_status(e.kind());
  }
}

}  // namespace psse
