#include "config/number_text.h"

#include <charconv>

namespace psse {

namespace {

template <class... Format>
std::string to_text(double value, Format... format) {
  char buffer[400];  // a fixed double has up to 309 digits before the point
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace

std::string round_trip(double value) { return to_text(value); }

std::string significant_digits(double value, int digits) {
  return to_text(value, std::chars_format::general, digits);
}

std::string fixed_digits(double value, int digits) {
  return to_text(value, std::chars_format::fixed, digits);
}

}  // namespace psse
