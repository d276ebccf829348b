// Numbers as text, the same in every file and message psse writes: "."
// whatever the locale, and no stream whose format a caller could leave
// behind.
#pragma once

#include <string>

namespace psse {

// The shortest text that reads back as the same double; inf, -inf, nan.
std::string round_trip(double value);

// `digits` significant digits in the general form, as a stream's default
// format gives them ("info.txt" writes its times so).
std::string significant_digits(double value, int digits);

// `digits` digits after the point, for summaries and progress lines.
std::string fixed_digits(double value, int digits);

// A real as the window's status text shows it: general format, at most 15
// significant digits, no trailing zeros, and an exponent written E-5 / E20.
std::string format_real(double value);

// The value of an option's text, or a value that no rule allows (so that
// the request's check says what is), when the text is not a number.
long long count_from_text(const std::string& text);
double number_from_text(const std::string& text);

}  // namespace psse
