#include "observer/status_report.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>
#include <vector>

#include "vehicle/test_run.h"
#include "test_locale.h"

namespace psse {
namespace {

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

// The report's dots on a 100 x 100 curves pane over [0, 10] x [0, 10], where
// (x, y) is pixel (10 x, 100 - 10 y).
class StatusReport : public ::testing::Test {
 protected:
  StatusReport() {
    ctx.panes[curves_pane] = pane(100, 100);
    ctx.frame(curves_pane).setup(ctx.panes[curves_pane], 0, 10, 0, 10);
    ctx.state.status.refresh_hook = [this] { shown.push_back(ctx.state.status.text); };
  }

  QRgb pixel(int x, int y) const { return ctx.panes[curves_pane].image().pixel(x, y); }

  test_support::test_run ctx;
  std::vector<std::string> shown;  // the memo's text at each refresh
};

TEST_F(StatusReport, WritesTheWholeTextAndRefreshesTheMemo) {
  observer o;
  o.m = 10;
  o.q = 2;
  o.window_flag = {1, 0, 1, 1};
  o.alpha_bk = 0.5;
  o.bk = 1e-5;
  ctx.state.t = 0.1 + 0.2;
  ctx.state.status.text = "earlier report";
  report_status(ctx.state, o);
  const std::string expected =
      "t = 0.3 \r\n m = 10 \r\n q = 2 \r\n Number of outliers = 7 \r\n alpha_bk = 0.5 \r\n bk = "
      "1E-5 \r\n ";
  EXPECT_EQ(ctx.state.status.text, expected);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), expected);
}

// Readings not yet received count as outliers, and a q above m gives a
// negative threshold.
TEST_F(StatusReport, CountsOutliersAgainstTheWholeWindow) {
  observer o;
  o.m = 3;
  o.q = 5;
  report_status(ctx.state, o);
  EXPECT_EQ(ctx.state.status.text,
            "t = 0 \r\n m = 3 \r\n q = 5 \r\n Number of outliers = 3 \r\n alpha_bk = 0 \r\n bk = 0 "
            "\r\n ");
}

// The text is formatted for the window's memo or a drawn run, and left as it
// was in a run that neither draws nor shows it.
TEST(StatusReportShown, FormatsTheTextOnlyWhereItCanBeSeen) {
  struct shown_case {
    bool drawing;
    bool memo_shown;
    bool written;
  };
  for (const shown_case c : {shown_case{false, false, false}, shown_case{false, true, true},
                             shown_case{true, false, true}}) {
    test_support::test_run ctx(c.drawing);
    if (c.drawing) ctx.frame(curves_pane).setup(ctx.panes[curves_pane], 0, 10, 0, 10);
    if (c.memo_shown) ctx.state.status.refresh_hook = [] {};
    ctx.state.status.text = "earlier report";
    observer o;
    o.m = 3;
    o.q = 1;
    report_status(ctx.state, o);
    EXPECT_EQ(ctx.state.status.text != "earlier report", c.written)
        << "drawing " << c.drawing << ", memo shown " << c.memo_shown;
  }
}

TEST_F(StatusReport, PlotsGenuineCountInBlackAndThresholdInGray) {
  observer o;
  o.m = 5;
  o.q = 2;
  o.window_flag = {1, 1, 0, 1, 1, 1, 1};  // 6 genuine
  ctx.state.t = 5;
  report_status(ctx.state, o);
  // A disc of one pixel's radius covers the four pixels around its centre.
  for (auto [dx, dy] : {std::pair{-1, -1}, {0, 0}}) {
    EXPECT_EQ(pixel(50 + dx, 40 + dy), qRgb(0, 0, 0));        // 6 genuine
    EXPECT_EQ(pixel(50 + dx, 70 + dy), qRgb(128, 128, 128));  // m - q = 3
  }
  EXPECT_EQ(pixel(50, 55), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace psse
