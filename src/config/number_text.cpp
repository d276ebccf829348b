#include "config/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace psse {

namespace {

template <class... Format>
std::string to_text(double value, Format... format) {
  char buffer[400];  // a fixed double has up to 309 digits before the point
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

// Significant digits of the status text's reals.
constexpr int real_digits = 15;

// A finite non-zero value rounded to the shown digits: value = 0.d1d2... x
// 10^exponent, trailing zeros dropped.
struct decimal_digits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

decimal_digits rounded_digits(double value) {
  // "d.dddddddddddddde-XX": scientific notation never depends on the locale.
  char buffer[64];
  const std::to_chars_result written = std::to_chars(
      buffer, buffer + sizeof buffer, value, std::chars_format::scientific, real_digits - 1);
  const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  decimal_digits d;
  std::size_t i = 0;
  if (text[i] == '-') {
    d.negative = true;
    ++i;
  }
  const std::size_t e = text.find('e');
  for (; i < e; ++i) {
    if (text[i] != '.') d.digits += text[i];
  }
  int power = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  power);
  d.exponent = power + 1;
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Digits placed around the decimal point, without an exponent.
std::string fixed_notation(const decimal_digits& d) {
  if (d.exponent <= 0) {
    return "0." + std::string(static_cast<std::size_t>(-d.exponent), '0') + d.digits;
  }
  const std::size_t integer_digits = static_cast<std::size_t>(d.exponent);
  if (d.digits.size() <= integer_digits) {
    return d.digits + std::string(integer_digits - d.digits.size(), '0');
  }
  return d.digits.substr(0, integer_digits) + "." + d.digits.substr(integer_digits);
}

// One digit before the point; the exponent with neither a plus sign nor
// leading zeros ("1E-5", "1.5E20").
std::string scientific_notation(const decimal_digits& d) {
  std::string out(1, d.digits.front());
  if (d.digits.size() > 1) {
    out += '.';
    out.append(d.digits, 1);
  }
  out += 'E';
  out += std::to_string(d.exponent - 1);
  return out;
}

std::string non_finite(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

}  // namespace

std::string round_trip(double value) { return to_text(value); }

std::string significant_digits(double value, int digits) {
  return to_text(value, std::chars_format::general, digits);
}

std::string fixed_digits(double value, int digits) {
  return to_text(value, std::chars_format::fixed, digits);
}

std::string format_real(double value) {
  if (!std::isfinite(value)) return non_finite(value);
  if (value == 0) return "0";
  const decimal_digits d = rounded_digits(value);
  // Fixed notation from 0.0001 up to 15 integer digits.
  const bool fixed = d.exponent <= real_digits && d.exponent >= -3;
  const std::string body = fixed ? fixed_notation(d) : scientific_notation(d);
  return d.negative ? "-" + body : body;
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

}  // namespace psse
