#include "observer/status_report.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>
#include <vector>

#include "vehicle/test_run.h"

namespace psse {
namespace {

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
