/*
 * Pins down the exact text of the number formatters by comparing whole strings, so a change in
 * rounding, exponent style or letter case fails a test. The first tests run under whatever locale
 * the process has. The locale tests repeat a few values under a decimal comma, where a formatter
 * that obeyed the locale would write 0,5 for 0.5; they are skipped where no such locale is
 * installed.
 */
#include "config/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "test_locale.h"

namespace psse {
namespace {

TEST(NumberText, RoundTripSignificantAndFixed) {
  EXPECT_EQ(round_trip(0.1), "0.1");
  EXPECT_EQ(round_trip(1.0 / 3), "0.3333333333333333");
  EXPECT_EQ(round_trip(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(significant_digits(11.68, 6), "11.68");
  EXPECT_EQ(significant_digits(0.01, 6), "0.01");
  // Seven integer digits do not fit in six, so the text turns to an exponent and 1.234567 rounds
  // to 1.23457. The exponent has a plus sign and two digits here, whereas format_real writes 1E15.
  EXPECT_EQ(significant_digits(1234567, 6), "1.23457e+06");
  EXPECT_EQ(fixed_digits(2.0 / 3, 2), "0.67");
  EXPECT_EQ(fixed_digits(99.95, 1), "100.0");  // 99.9500000000000028…
  // 1e300 has 301 integer digits and zero decimals add no point, so this length shows that nothing
  // was cut off.
  EXPECT_EQ(fixed_digits(1e300, 0).size(), 301u);
}

struct real_case {
  double value;
  const char* text;
};

TEST(FormatReal, GeneralFormatWithFifteenDigits) {
  const real_case cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {0.01, "0.01"},
      {10, "10"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.3"},  // 0.30000000000000004 at 17 digits
      {1.0 / 3, "0.333333333333333"},
      {-2.0 / 3, "-0.666666666666667"},
      {0.0001, "0.0001"},  // the smallest magnitude still in fixed notation
      {0.00012, "0.00012"},
      {1e-5, "1E-5"},
      {-5e-5, "-5E-5"},
      {1.25e-300, "1.25E-300"},
      {999999999999999, "999999999999999"},  // 15 integer digits
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {-1.5e20, "-1.5E20"},
      {123456789012345678.0, "1.23456789012346E17"},
      {9999999999999999.0, "1E16"},  // rounds up to one digit more
      {0.09359823478690199, "0.093598234786902"},
      {16.300000000000001, "16.3"},
  };
  for (const real_case& c : cases) EXPECT_EQ(format_real(c.value), c.text) << c.text;
}

TEST(FormatReal, NonFiniteValues) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(format_real(inf), "INF");
  EXPECT_EQ(format_real(-inf), "-INF");
  EXPECT_EQ(format_real(std::numeric_limits<double>::quiet_NaN()), "NAN");
}

TEST(FormatReal, IgnoresTheProcessLocale) {
  test_support::comma_locale locale;
  if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(format_real(0.01), "0.01");
  EXPECT_EQ(format_real(-1234.5), "-1234.5");
  EXPECT_EQ(format_real(1.5e20), "1.5E20");
}

TEST(NumberText, IgnoresTheProcessLocale) {
  test_support::comma_locale locale;
  if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(round_trip(0.5), "0.5");
  EXPECT_EQ(fixed_digits(0.25, 2), "0.25");
  EXPECT_EQ(significant_digits(11.68, 6), "11.68");
}

}  // namespace
}  // namespace psse
