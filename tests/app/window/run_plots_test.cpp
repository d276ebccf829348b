// The run's plots read back from their charts: what each step puts where,
// the heading across +-pi, the gaps of the paving's band (in the data and
// on screen), the axes and legends, the cursor and the user's zoom.
#include "app/window/run_plots.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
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
const QString paving_name = "paving box";
const QString estimate_name = "estimate, drawn at the next step";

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

QCustomPlot* chart(const run_plots& plots, const char* name) {
  return plots.findChild<QCustomPlot*>(name);
}

std::vector<QCPGraph*> graphs(QCustomPlot* c, const QString& name = {}) {
  std::vector<QCPGraph*> found;
  for (int i = 0; i < c->graphCount(); ++i) {
    if (name.isNull() || c->graph(i)->name() == name) found.push_back(c->graph(i));
  }
  return found;
}

QCPGraph* graph(QCustomPlot* c, const QString& name) {
  const std::vector<QCPGraph*> found = graphs(c, name);
  return found.size() == 1 ? found[0] : nullptr;
}

// A graph's points, a NaN point ending a stretch.
QList<QList<QPointF>> stretches(const QCPGraph* g) {
  QList<QList<QPointF>> found;
  bool gap = true;
  for (const QCPGraphData& d : *g->data()) {
    if (std::isnan(d.value)) {
      gap = true;
      continue;
    }
    if (gap) found.append(QList<QPointF>{});
    gap = false;
    found.back().append({d.key, d.value});
  }
  return found;
}

QList<QPointF> points(const QCPGraph* g) {
  QList<QPointF> all;
  for (const QList<QPointF>& s : stretches(g)) all += s;
  return all;
}

QList<QPointF> points(QCustomPlot* c, const QString& name) { return points(graph(c, name)); }

// A band's two curves: the upper one stands for it in the legend.
struct band {
  QCPGraph* lower;
  QCPGraph* upper;
};

band band_named(QCustomPlot* c, const QString& name) {
  const std::vector<QCPGraph*> pair = graphs(c, name);
  EXPECT_EQ(pair.size(), 2u) << name.toStdString();
  if (pair.size() != 2) return {nullptr, nullptr};
  const bool first_upper = c->legend->hasItemWithPlottable(pair[0]);
  EXPECT_NE(first_upper, c->legend->hasItemWithPlottable(pair[1])) << name.toStdString();
  return first_upper ? band{pair[1], pair[0]} : band{pair[0], pair[1]};
}

QStringList legend_names(QCustomPlot* c) {
  QStringList names;
  for (int i = 0; i < c->legend->itemCount(); ++i) {
    if (auto* item = qobject_cast<QCPPlottableLegendItem*>(c->legend->item(i))) {
      names << item->plottable()->name();
    }
  }
  return names;
}

QCPItemStraightLine* cursor(QCustomPlot* c) { return c->findChild<QCPItemStraightLine*>("cursor"); }

// What the window's event loop does after a flush: the shown charts are
// painted, and laid out with it.
void settle(run_plots& plots) {
  QCoreApplication::processEvents();
  plots.repaint();
}

// A chart as it is on screen.
QImage picture(QCustomPlot* c) { return c->grab().toImage(); }

// Pixels of the picture within a pixel of time t, inside the axis rect,
// that pass the test.
int pixels_at(QCustomPlot* c, const QImage& image, double t,
              const std::function<bool(QColor)>& is) {
  const int x = static_cast<int>(std::lround(c->xAxis->coordToPixel(t)));
  const QRect inside = c->axisRect()->rect();
  int found = 0;
  for (int y = inside.top() + 1; y < inside.bottom(); ++y) {
    for (int dx : {-1, 0, 1}) found += is(image.pixelColor(x + dx, y));
  }
  return found;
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
  QCustomPlot* x = chart(plots, "plot_x");
  EXPECT_TRUE(points(x, "true x").isEmpty());

  plots.flush();
  EXPECT_EQ(points(x, "true x"), (QList<QPointF>{{0.5, 1}, {1.0, 1.5}, {1.5, 2}}));
  EXPECT_EQ(points(chart(plots, "plot_y"), "true y"),
            (QList<QPointF>{{0.5, 2}, {1.0, 3}, {1.5, 4}}));
  const band paving = band_named(x, paving_name);
  EXPECT_EQ(points(paving.lower), (QList<QPointF>{{1.0, 1.25}, {1.5, 1.75}}));
  EXPECT_EQ(points(paving.upper), (QList<QPointF>{{1.0, 1.75}, {1.5, 2.25}}));
  // The second step's estimate, drawn at the third; the filling step's
  // bounds are no estimate.
  const band estimate = band_named(x, estimate_name);
  EXPECT_EQ(points(estimate.lower), (QList<QPointF>{{1.5, 1}}));
  EXPECT_EQ(points(estimate.upper), (QList<QPointF>{{1.5, 2}}));

  // Each kind of reading is one graph of markers, told apart by shape and
  // colour.
  QCustomPlot* range = chart(plots, "plot_range");
  QCPGraph* genuine_marks = graph(range, "genuine");
  QCPGraph* wrong_marks = graph(range, "wrong (simulator's truth)");
  EXPECT_EQ(points(genuine_marks), (QList<QPointF>{{0.5, 4}, {1.5, 4.5}}));
  EXPECT_EQ(points(wrong_marks), (QList<QPointF>{{1.0, 7.5}}));
  for (QCPGraph* marks : {genuine_marks, wrong_marks}) {
    EXPECT_EQ(marks->lineStyle(), QCPGraph::lsNone);
  }
  EXPECT_NE(genuine_marks->scatterStyle().shape(), wrong_marks->scatterStyle().shape());
  EXPECT_NE(genuine_marks->scatterStyle().pen().color(), wrong_marks->scatterStyle().pen().color());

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
    QCustomPlot* heading = chart(plots, "plot_heading");
    EXPECT_NEAR(points(heading, "true heading, unwrapped").at(1).y(), c.shown, 1e-12);
    const band paving = band_named(heading, paving_name);
    EXPECT_NEAR(points(paving.lower).at(1).y(), c.shown - 0.25, 1e-12);
    EXPECT_NEAR(points(paving.upper).at(1).y(), c.shown + 0.25, 1e-12);
  }
}

TEST(WindowPlots, AbsentBoxesLeaveGapsInTheBands) {
  run_plots plots;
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

  QCustomPlot* x = chart(plots, "plot_x");
  const band paving = band_named(x, paving_name);
  EXPECT_EQ(stretches(paving.lower),
            (QList<QList<QPointF>>{{{1, 0.75}, {2, 0.75}}, {{4, 0.75}, {5, 0.75}}, {{7, 0.75}}}));
  EXPECT_EQ(stretches(paving.upper),
            (QList<QList<QPointF>>{{{1, 1.25}, {2, 1.25}}, {{4, 1.25}, {5, 1.25}}, {{7, 1.25}}}));
  EXPECT_EQ(paving.upper->channelFillGraph(), paving.lower);
  // An estimate is drawn at the step after an ok one, a box or not there.
  const band estimate = band_named(x, estimate_name);
  EXPECT_EQ(stretches(estimate.lower),
            (QList<QList<QPointF>>{{{2, 0.5}, {3, 0.5}}, {{5, 0.5}, {6, 0.5}}}));
  EXPECT_EQ(stretches(estimate.upper),
            (QList<QList<QPointF>>{{{2, 1.5}, {3, 1.5}}, {{5, 1.5}, {6, 1.5}}}));
}

TEST(WindowPlots, TheBandIsNotDrawnAcrossAGap) {
  run_plots plots;
  plots.resize(600, 800);
  plots.show();
  settle(plots);  // laid out before the points come
  plots.reset(50, 35);
  for (double t : {1, 2}) plots.add(step(t, 1));
  plots.add(step(3, 1, 0, no_box));
  for (double t : {4, 5}) plots.add(step(t, 1));
  plots.flush();
  settle(plots);

  QCustomPlot* x = chart(plots, "plot_x");
  const QImage image = picture(x);
  // The band's fill and its edges are blue; the truth is black and the
  // estimate orange.
  const auto blue = [](QColor c) { return c.blue() > c.red() + 30; };
  EXPECT_GT(pixels_at(x, image, 1.5, blue), 20);
  EXPECT_GT(pixels_at(x, image, 4.5, blue), 20);
  EXPECT_EQ(pixels_at(x, image, 3, blue), 0);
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
    QCustomPlot* c = chart(plots, name);
    const QCPRange t = c->xAxis->range();
    const QCPRange value = c->yAxis->range();
    EXPECT_EQ(t.lower, 0.5);
    EXPECT_EQ(t.upper, 1.5);
    double lowest = INFINITY, highest = -INFINITY;
    for (QCPGraph* g : graphs(c)) {
      for (const QPointF& p : points(g)) {
        EXPECT_GE(p.x(), t.lower);
        EXPECT_LE(p.x(), t.upper);
        EXPECT_GE(p.y(), value.lower);
        EXPECT_LE(p.y(), value.upper);
        lowest = std::min(lowest, p.y());
        highest = std::max(highest, p.y());
      }
    }
    const double room = 0.1 * (highest - lowest);
    EXPECT_GE(value.lower, std::min(lowest - room, 0.0));
    EXPECT_LE(value.upper, std::max(highest + room, 1.0));
  }
  QCustomPlot* outliers = chart(plots, "plot_outliers");
  EXPECT_EQ(outliers->yAxis->range().lower, 0);
  EXPECT_EQ(outliers->yAxis->range().upper, 50);
  EXPECT_EQ(points(outliers, "q = 35 (tolerated)"), (QList<QPointF>{{0.5, 35}, {1.5, 35}}));
}

TEST(WindowPlots, EachChartHasItsAxisTitlesAndOneLegendEntryPerCurve) {
  struct expected {
    const char* chart;
    QString value_axis;
    QStringList legend;
  };
  const QStringList box = {paving_name, estimate_name};
  const expected charts[] = {
      {"plot_x", "x (m)", box + QStringList{"true x"}},
      {"plot_y", "y (m)", box + QStringList{"true y"}},
      {"plot_heading", "heading (rad)", box + QStringList{"true heading, unwrapped"}},
      {"plot_speed", "v (m/s)", box + QStringList{"true v"}},
      {"plot_range", "d (m)", {"genuine", "wrong (simulator's truth)"}},
      {"plot_outliers", "readings", {"wrong readings in the window", "q = 12 (tolerated)"}},
      {"plot_confidence", "bk", {"bk"}},
  };
  // A run with gaps in its bands, then a new one: the legends do not grow.
  run_plots plots;
  plots.reset(50, 35);
  for (double t : {1, 2}) plots.add(step(t, 1));
  plots.add(step(3, 1, 0, no_box));
  plots.add(step(4, 1));
  plots.flush();
  plots.set_cursor(2);
  plots.reset(20, 12);
  plots.add(step(1, 1));
  plots.flush();
  for (const expected& e : charts) {
    SCOPED_TRACE(e.chart);
    QCustomPlot* c = chart(plots, e.chart);
    EXPECT_EQ(c->xAxis->label(), "t (s)");
    EXPECT_EQ(c->yAxis->label(), e.value_axis);
    EXPECT_EQ(legend_names(c), e.legend);
  }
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
    QCustomPlot* c = chart(plots, name);
    for (QCPGraph* g : graphs(c)) EXPECT_TRUE(g->data()->isEmpty()) << g->name().toStdString();
    EXPECT_FALSE(cursor(c)->visible());
  }

  // A new run's heading owes nothing to the last run's.
  plots.add(step(1, 1, -3.1));
  plots.flush();
  EXPECT_EQ(points(chart(plots, "plot_heading"), "true heading, unwrapped").at(0).y(), -3.1);
}

TEST(WindowPlots, CursorShowsOnEveryChartAndHides) {
  run_plots plots;
  plots.resize(600, 800);
  plots.show();
  plots.reset(50, 35);
  for (double t : {1, 2, 3}) plots.add(step(t, t));
  plots.flush();
  settle(plots);
  const auto purple = [](QColor c) { return c.red() > 80 && c.blue() > 80 && c.green() < 60; };

  // Moved on charts already drawn, as the replay does; the first and the
  // last step are on the edges of the axis rect.
  for (double t : {2.5, 1.0, 3.0}) {
    plots.set_cursor(t);
    for (const char* name : chart_names) {
      SCOPED_TRACE(testing::Message() << name << " at " << t);
      QCustomPlot* c = chart(plots, name);
      QCPItemStraightLine* line = cursor(c);
      EXPECT_TRUE(line->visible());
      EXPECT_EQ(line->point1->coords().x(), t);
      EXPECT_EQ(line->point2->coords().x(), t);
      EXPECT_GT(pixels_at(c, picture(c), t, purple), 20);
    }
  }
  plots.set_cursor(std::nullopt);
  for (const char* name : chart_names) {
    SCOPED_TRACE(name);
    QCustomPlot* c = chart(plots, name);
    EXPECT_FALSE(cursor(c)->visible());
    EXPECT_EQ(pixels_at(c, picture(c), 2.5, purple), 0);
  }
}

// The user's gestures on a chart, at fractions of its axis rect.
QPoint at(QCustomPlot* c, double fx, double fy) {
  const QRect r = c->axisRect()->rect();
  return {r.left() + static_cast<int>(fx * r.width()), r.top() + static_cast<int>(fy * r.height())};
}

void drag(QCustomPlot* c, QPoint from, QPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QTest::mousePress(c, Qt::LeftButton, keys, from);
  QTest::mouseMove(c, (from + to) / 2);
  QTest::mouseMove(c, to);
  QTest::mouseRelease(c, Qt::LeftButton, keys, to);
}

// Sent to the chart alone: whether it took the event.
bool wheel(QCustomPlot* c, QPoint pos, Qt::KeyboardModifiers keys) {
  QWheelEvent event(pos, c->mapToGlobal(pos), {}, {0, 120}, Qt::NoButton, keys, Qt::NoScrollPhase,
                    false);
  QCoreApplication::sendEvent(c, &event);
  return event.isAccepted();
}

TEST(WindowPlots, ZoomedChartStaysUntilRightOrDoubleClick) {
  struct gesture {
    const char* name;
    std::function<void(QCustomPlot*)> apply;
    bool value_axis_zooms;
  };
  const gesture gestures[] = {
      {"rectangle", [](QCustomPlot* c) { drag(c, at(c, 0.25, 0.25), at(c, 0.75, 0.75)); }, true},
      {"Ctrl+wheel", [](QCustomPlot* c) { wheel(c, at(c, 0.5, 0.5), Qt::ControlModifier); }, false},
      {"Shift+drag",
       [](QCustomPlot* c) { drag(c, at(c, 0.6, 0.5), at(c, 0.4, 0.5), Qt::ShiftModifier); }, false},
  };
  const std::function<void(QWidget*)> undo[] = {
      [](QWidget* w) { QTest::mouseClick(w, Qt::RightButton); },
      [](QWidget* w) { QTest::mouseDClick(w, Qt::LeftButton); }};
  for (const gesture& g : gestures) {
    for (const auto& undo_zoom : undo) {
      SCOPED_TRACE(g.name);
      run_plots plots;
      plots.resize(600, 800);
      plots.show();
      plots.reset(50, 35);
      plots.add(step(1, 1));
      plots.add(step(2, 2));
      plots.flush();
      settle(plots);
      QCustomPlot* x = chart(plots, "plot_x");
      const QCPRange whole_value = x->yAxis->range();

      g.apply(x);
      const QCPRange zoomed = x->xAxis->range();
      EXPECT_GT(zoomed.lower, 1);
      EXPECT_LT(zoomed.size(), 1 + 1e-9);
      if (g.value_axis_zooms) {
        EXPECT_LT(x->yAxis->range().size(), 0.9 * whole_value.size());
      } else {
        EXPECT_EQ(x->yAxis->range(), whole_value);
      }

      plots.add(step(4, 3));
      plots.flush();
      EXPECT_EQ(x->xAxis->range(), zoomed);
      EXPECT_EQ(chart(plots, "plot_y")->xAxis->range().upper, 4);

      undo_zoom(x);
      EXPECT_EQ(x->xAxis->range().lower, 1);
      EXPECT_EQ(x->xAxis->range().upper, 4);
      plots.add(step(5, 3));
      plots.flush();
      EXPECT_EQ(x->xAxis->range().upper, 5);
    }
  }
}

TEST(WindowPlots, PlainWheelIsLeftToTheScrollingColumn) {
  run_plots plots;
  plots.resize(600, 800);
  plots.show();
  plots.reset(50, 35);
  plots.add(step(1, 1));
  plots.add(step(2, 2));
  plots.flush();
  settle(plots);
  QCustomPlot* x = chart(plots, "plot_x");
  EXPECT_FALSE(wheel(x, at(x, 0.5, 0.5), Qt::NoModifier));
  EXPECT_EQ(x->xAxis->range(), QCPRange(1, 2));
}

}  // namespace
}  // namespace psse
