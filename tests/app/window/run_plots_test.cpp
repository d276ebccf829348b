// The run's plots read back from their charts: what each step puts where,
// the heading across +-pi, the gaps of the paving's band, the axes, the
// cursor and the zoom.
#include "app/window/run_plots.h"

#include <gtest/gtest.h>

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTest>
#include <QValueAxis>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace psse {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double no_box = absent_value;
constexpr std::array chart_names = {"plot_x",     "plot_y",        "plot_heading",   "plot_speed",
                                    "plot_range", "plot_outliers", "plot_confidence"};

// A step at time t whose paving's box is the true state +-w (none when w is
// NaN: the window is still filling) and whose estimate is +-2w; y is 2x.
trace_row step(double t, double x, double theta = 0, double w = 0.25) {
  trace_row r;
  r.t = t;
  r.x = x;
  r.y = 2 * x;
  r.theta = theta;
  r.v = 0.5;
  r.d = 4;
  r.outliers = 3;
  r.bk = 0.75;
  r.status = std::isnan(w) ? estimate_status::filling : estimate_status::ok;
  const std::array truth = {r.x, r.y, r.theta, r.v};
  for (int i = 0; i < 4; ++i) {
    r.pav[2 * i] = truth[i] - w;
    r.pav[2 * i + 1] = truth[i] + w;
    // A filling step's estimate is the observer's bounds, far off.
    const double e = std::isnan(w) ? 100 : 2 * w;
    r.est[2 * i] = truth[i] - e;
    r.est[2 * i + 1] = truth[i] + e;
  }
  return r;
}

QChart* chart(const run_plots& plots, const char* name) {
  return plots.findChild<QChartView*>(name)->chart();
}

std::vector<QXYSeries*> lines_named(QChart* c, const QString& name) {
  std::vector<QXYSeries*> found;
  for (QAbstractSeries* s : c->series()) {
    if (s->name() == name && s->type() != QAbstractSeries::SeriesTypeArea) {
      found.push_back(static_cast<QXYSeries*>(s));
    }
  }
  return found;
}

QList<QPointF> points(QChart* c, const QString& name) {
  return lines_named(c, name).at(0)->points();
}

std::vector<QAreaSeries*> paving(QChart* c) {
  std::vector<QAreaSeries*> found;
  for (QAbstractSeries* s : c->series()) {
    if (s->type() == QAbstractSeries::SeriesTypeArea) found.push_back(static_cast<QAreaSeries*>(s));
  }
  return found;
}

// Every curve of a chart, an area's two bounds included, but the cursor.
std::vector<QXYSeries*> curves(QChart* c) {
  std::vector<QXYSeries*> found;
  for (QAbstractSeries* s : c->series()) {
    if (auto* area = qobject_cast<QAreaSeries*>(s)) {
      found.push_back(area->upperSeries());
      found.push_back(area->lowerSeries());
    } else if (s->name() != "cursor") {
      found.push_back(static_cast<QXYSeries*>(s));
    }
  }
  return found;
}

QValueAxis* axis(QChart* c, Qt::Orientation o) {
  return static_cast<QValueAxis*>(c->axes(o).at(0));
}

TEST(WindowPlots, StepsReachTheChartsAtTheFlush) {
  run_plots plots;
  plots.reset(50, 35);
  trace_row filling = step(0.5, 1, 0, no_box);
  trace_row wrong = step(1.0, 1.5);
  wrong.flag = 0;
  wrong.d = 7.5;
  trace_row genuine = step(1.5, 2);
  genuine.d = 4.5;
  for (const trace_row& r : {filling, wrong, genuine}) plots.add(r);
  QChart* x = chart(plots, "plot_x");
  EXPECT_TRUE(points(x, "true x").isEmpty());

  plots.flush();
  EXPECT_EQ(points(x, "true x"), (QList<QPointF>{{0.5, 1}, {1.0, 1.5}, {1.5, 2}}));
  EXPECT_EQ(points(chart(plots, "plot_y"), "true y"),
            (QList<QPointF>{{0.5, 2}, {1.0, 3}, {1.5, 4}}));
  ASSERT_EQ(paving(x).size(), 1u);
  EXPECT_EQ(paving(x)[0]->lowerSeries()->points(), (QList<QPointF>{{1.0, 1.25}, {1.5, 1.75}}));
  EXPECT_EQ(paving(x)[0]->upperSeries()->points(), (QList<QPointF>{{1.0, 1.75}, {1.5, 2.25}}));
  // The second step's estimate, drawn at the third; the filling step's
  // bounds are no estimate.
  const std::vector<QXYSeries*> estimate = lines_named(x, "estimate, drawn at the next step");
  ASSERT_EQ(estimate.size(), 2u);
  EXPECT_EQ(estimate[0]->points(), (QList<QPointF>{{1.5, 2}}));
  EXPECT_EQ(estimate[1]->points(), (QList<QPointF>{{1.5, 1}}));

  QChart* range = chart(plots, "plot_range");
  EXPECT_EQ(points(range, "genuine"), (QList<QPointF>{{0.5, 4}, {1.5, 4.5}}));
  EXPECT_EQ(points(range, "wrong (simulator's truth)"), (QList<QPointF>{{1.0, 7.5}}));
  EXPECT_EQ(points(chart(plots, "plot_outliers"), "wrong readings in the window").size(), 3);
  EXPECT_EQ(points(chart(plots, "plot_confidence"), "bk"),
            (QList<QPointF>{{0.5, 0.75}, {1.0, 0.75}, {1.5, 0.75}}));
}

TEST(WindowPlots, HeadingIsUnwrappedWithItsBand) {
  struct turn {
    double before, after, shown;
  };
  const turn turns[] = {{3.1, -3.1, -3.1 + 2 * pi},
                        {-3.1, 3.1, 3.1 - 2 * pi},
                        {3.1, -3.1 - 4 * pi, -3.1 + 2 * pi},
                        {0.5, 0.6, 0.6}};
  run_plots plots;
  for (const turn& c : turns) {
    SCOPED_TRACE(c.after);
    plots.reset(50, 35);
    plots.add(step(0.5, 1, c.before));
    plots.add(step(1.0, 1, c.after));
    plots.flush();
    QChart* heading = chart(plots, "plot_heading");
    EXPECT_NEAR(points(heading, "true heading, unwrapped").at(1).y(), c.shown, 1e-12);
    EXPECT_NEAR(paving(heading)[0]->lowerSeries()->at(1).y(), c.shown - 0.25, 1e-12);
    EXPECT_NEAR(paving(heading)[0]->upperSeries()->at(1).y(), c.shown + 0.25, 1e-12);
  }
}

TEST(WindowPlots, AbsentBoxesLeaveGapsInTheBand) {
  run_plots plots;
  plots.show();  // a legend marker is visible only on a shown chart
  plots.reset(50, 35);
  plots.add(step(1, 1));
  plots.add(step(2, 1));
  plots.flush();
  // A gap at the start of a flush, then one inside it.
  plots.add(step(3, 1, 0, no_box));
  plots.add(step(4, 1));
  plots.add(step(5, 1));
  plots.add(step(6, 1, 0, no_box));
  plots.add(step(7, 1));
  plots.flush();
  QCoreApplication::processEvents();  // the legend lays its markers out

  QChart* x = chart(plots, "plot_x");
  const std::vector<QAreaSeries*> stretches = paving(x);
  ASSERT_EQ(stretches.size(), 3u);
  const QList<QList<QPointF>> lower = {{{1, 0.75}, {2, 0.75}}, {{4, 0.75}, {5, 0.75}}, {{7, 0.75}}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(stretches[i]->lowerSeries()->points(), lower[i]);
    EXPECT_EQ(stretches[i]->upperSeries()->points().size(), lower[i].size());
    EXPECT_EQ(x->legend()->markers(stretches[i]).at(0)->isVisible(), i == 0);
  }
}

TEST(WindowPlots, AxesCoverEveryPointAndLittleMore) {
  run_plots plots;
  plots.reset(50, 35);
  plots.add(step(0.5, -3, 3.1, no_box));
  trace_row far = step(1.0, 8, -3.1);
  far.flag = 0;
  far.d = 11;
  far.outliers = 50;
  plots.add(far);
  plots.add(step(1.5, 2, -3.0));
  plots.flush();

  for (const char* name : chart_names) {
    SCOPED_TRACE(name);
    QChart* c = chart(plots, name);
    QValueAxis* t = axis(c, Qt::Horizontal);
    QValueAxis* value = axis(c, Qt::Vertical);
    EXPECT_EQ(t->min(), 0.5);
    EXPECT_EQ(t->max(), 1.5);
    double lowest = INFINITY, highest = -INFINITY;
    for (QXYSeries* s : curves(c)) {
      for (const QPointF& p : s->points()) {
        EXPECT_GE(p.x(), t->min());
        EXPECT_LE(p.x(), t->max());
        EXPECT_GE(p.y(), value->min());
        EXPECT_LE(p.y(), value->max());
        lowest = std::min(lowest, p.y());
        highest = std::max(highest, p.y());
      }
    }
    const double room = 0.1 * (highest - lowest);
    EXPECT_GE(value->min(), std::min(lowest - room, 0.0));
    EXPECT_LE(value->max(), std::max(highest + room, 1.0));
  }
  QChart* outliers = chart(plots, "plot_outliers");
  EXPECT_EQ(axis(outliers, Qt::Vertical)->min(), 0);
  EXPECT_EQ(axis(outliers, Qt::Vertical)->max(), 50);
  EXPECT_EQ(points(outliers, "q = 35 (tolerated)"), (QList<QPointF>{{0.5, 35}, {1.5, 35}}));
}

TEST(WindowPlots, ResetForgetsTheRun) {
  run_plots plots;
  plots.reset(50, 35);
  for (double t : {1, 2}) plots.add(step(t, 1, 3.1));
  plots.add(step(3, 1, 3.1, no_box));
  plots.add(step(4, 1, 3.1));
  plots.flush();
  plots.add(step(5, 1, 3.1));  // not flushed yet
  plots.set_cursor(2);

  plots.reset(20, 12);
  plots.flush();
  for (const char* name : chart_names) {
    SCOPED_TRACE(name);
    QChart* c = chart(plots, name);
    for (QXYSeries* s : curves(c)) EXPECT_TRUE(s->points().isEmpty()) << s->name().toStdString();
    EXPECT_TRUE(lines_named(c, "cursor").at(0)->points().isEmpty());
  }
  EXPECT_EQ(paving(chart(plots, "plot_x")).size(), 1u);
  EXPECT_EQ(lines_named(chart(plots, "plot_outliers"), "q = 12 (tolerated)").size(), 1u);

  // A new run's heading owes nothing to the last run's.
  plots.add(step(1, 1, -3.1));
  plots.flush();
  EXPECT_EQ(points(chart(plots, "plot_heading"), "true heading, unwrapped").at(0).y(), -3.1);
}

TEST(WindowPlots, CursorShowsOnEveryChartAndHides) {
  run_plots plots;
  plots.show();
  plots.reset(50, 35);
  for (double t : {1, 2, 3}) plots.add(step(t, t));
  plots.flush();
  plots.set_cursor(2.5);
  QCoreApplication::processEvents();
  for (const char* name : chart_names) {
    SCOPED_TRACE(name);
    QChart* c = chart(plots, name);
    QXYSeries* cursor = lines_named(c, "cursor").at(0);
    QValueAxis* value = axis(c, Qt::Vertical);
    EXPECT_EQ(cursor->points(), (QList<QPointF>{{2.5, value->min()}, {2.5, value->max()}}));
    EXPECT_FALSE(c->legend()->markers(cursor).at(0)->isVisible());
  }
  plots.set_cursor(std::nullopt);
  for (const char* name : chart_names) {
    EXPECT_TRUE(lines_named(chart(plots, name), "cursor").at(0)->points().isEmpty()) << name;
  }
}

TEST(WindowPlots, ZoomedChartStaysUntilRightOrDoubleClick) {
  const std::function<void(QWidget*)> undo[] = {
      [](QWidget* w) { QTest::mouseClick(w, Qt::RightButton); },
      [](QWidget* w) { QTest::mouseDClick(w, Qt::LeftButton); }};
  for (const auto& undo_zoom : undo) {
    run_plots plots;
    plots.resize(600, 800);
    plots.show();
    plots.reset(50, 35);
    plots.add(step(1, 1));
    plots.add(step(2, 2));
    plots.flush();
    auto* view = plots.findChild<QChartView*>("plot_x");
    view->chart()->zoom(2);
    QValueAxis* t = axis(view->chart(), Qt::Horizontal);
    const double zoomed_min = t->min(), zoomed_max = t->max();
    EXPECT_GT(zoomed_min, 1);

    plots.add(step(4, 3));
    plots.flush();
    EXPECT_EQ(t->min(), zoomed_min);
    EXPECT_EQ(t->max(), zoomed_max);
    EXPECT_EQ(axis(chart(plots, "plot_y"), Qt::Horizontal)->max(), 4);

    undo_zoom(view->viewport());
    EXPECT_EQ(t->min(), 1);
    EXPECT_EQ(t->max(), 4);
    plots.add(step(5, 3));
    plots.flush();
    EXPECT_EQ(t->max(), 5);
  }
}

}  // namespace
}  // namespace psse
