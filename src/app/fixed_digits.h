// Fixed notation for the summaries and progress lines on a terminal.
#pragma once

#include <iomanip>
#include <sstream>
#include <string>

namespace psse {

// Through a stream of its own, so that the stream the text goes to keeps
// its default format (a precision left behind made later starts of
// `psse run` print t = 12 for 11.68).
inline std::string fixed_digits(double value, int digits) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(digits) << value;
  return text.str();
}

}  // namespace psse
