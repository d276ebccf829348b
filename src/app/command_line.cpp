#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <new>
#include <ostream>

#include "config/failure.h"

namespace psse {

std::string cli_spelling(const std::string& option) {
  static const std::map<std::string, std::string> differently = {
      {"overrides", "--set"}, {"figure_formats", "--figure-format"}};
  if (const auto found = differently.find(option); found != differently.end()) {
    return found->second;
  }
  std::string spelled = "--" + option;
  for (char& c : spelled) {
    if (c == '_') c = '-';
  }
  return spelled;
}

long long count_from_text(const std::string& text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (ec == std::errc::result_out_of_range) {
    return text.starts_with('-') ? std::numeric_limits<long long>::min()
                                 : std::numeric_limits<long long>::max();
  }
  if (ec != std::errc() || stop != end) return std::numeric_limits<long long>::min();
  return value;
}

double number_from_text(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || stop != end) return std::nan("");
  return value;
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
