// How the panes show on the screen: fitted in their world's aspect, zoomed
// around the cursor, the world point under it, the replayed vehicle, and
// the grid of all eleven with one of them enlarged.
#include "app/window/pane_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/window/pane_geometry.h"
#include "app/window/pane_grid.h"

namespace psse {
namespace {

// A picture of one colour on a world window; the frame points at the
// picture, so neither moves.
struct framed_pane {
  pane picture;
  repere frame;

  // The pen gets the fill colour too, so the rectangle's outline does not differ from its inside
  // and bounds_of() finds the picture's full extent.
  framed_pane(int w, int h, double x_min, double x_max, double y_min, double y_max,
              color fill = clWhite)
      : picture(w, h) {
    frame.setup(picture, x_min, x_max, y_min, y_max);
    picture.canvas().brush_color = fill;
    picture.canvas().pen_color = fill;
    picture.rectangle(0, 0, w, h);
  }
  // A copied frame would go on pointing at the picture of the original, so copying is ruled out.
  framed_pane(const framed_pane&) = delete;
  framed_pane& operator=(const framed_pane&) = delete;
};

// The fixed 32-bit format lets pixels be compared with qRgb values and whole images with each
// other.
QImage grabbed(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The smallest rectangle holding every pixel of colour c.
QRect bounds_of(const QImage& image, QRgb c) {
  // A null rectangle united with a pixel gives that pixel, so the result stays null when the
  // colour does not occur.
  QRect r;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == c) r |= QRect(x, y, 1, 1);
    }
  }
  return r;
}

bool all_of_one_colour(const QImage& image) {
  return bounds_of(image, image.pixel(0, 0)) == image.rect();
}

// `button` is the one that caused the event and `held` the ones down at that moment: a move has no
// button of its own, and a release no longer lists the one let go. sendEvent delivers at once, so
// the effect can be checked on the next line.
void send_mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button,
                Qt::MouseButtons held) {
  QMouseEvent e(type, at, w.mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

void move_to(QWidget& w, QPointF at) {
  send_mouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}

// Qt counts wheel rotation in eighths of a degree, and 120 of them make one 15 degree notch.
// Positive notches zoom in.
void wheel_notches(QWidget& w, QPointF at, int notches) {
  QWheelEvent e(at, w.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&w, &e);
}

// Only the double-click event itself is sent, without the presses and releases that surround it on
// a real mouse.
void double_click(QWidget& w) {
  send_mouse(w, QEvent::MouseButtonDblClick, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton);
}

TEST(PaneGeometry, FitRectTakesTheWorldAspectCentredOrTheWholeArea) {
  struct fit_case {
    QSizeF area;
    std::optional<double> aspect;
    QRectF expected;
  };
  // In the first case a 400 x 200 area with aspect 1 is limited by its height: the picture is 200
  // wide and the spare 200 is split into 100 on each side. In the fourth, 300 x 300 with aspect
  // 1.5 gives 300 x 200 with 50 above and below. Without an aspect, or with an empty area, the
  // area comes back as it is.
  for (const fit_case& c : {
           fit_case{{400, 200}, 1.0, {100, 0, 200, 200}},
           fit_case{{200, 400}, 1.0, {0, 100, 200, 200}},
           fit_case{{300, 100}, 2.0, {50, 0, 200, 100}},
           fit_case{{300, 300}, 1.5, {0, 50, 300, 200}},
           fit_case{{400, 200}, 2.0, {0, 0, 400, 200}},
           fit_case{{400, 200}, std::nullopt, {0, 0, 400, 200}},
           fit_case{{0, 200}, 1.0, {0, 0, 0, 200}},
       }) {
    EXPECT_EQ(fit_rect(c.area, c.aspect), c.expected) << c.area.width() << " x " << c.area.height();
  }
  const framed_pane wide(337, 233, -1.5, 21.5, -1.5, 11.5);
  // The aspect comes from the world window, 21.5 + 1.5 by 11.5 + 1.5, not from the 337 x 233
  // picture. A frame that was not set up has none.
  EXPECT_DOUBLE_EQ(*world_aspect(wide.frame), 23.0 / 13.0);
  EXPECT_FALSE(world_aspect(repere{}));
}

// The basin is 10 m by 10 m on a picture twice as wide as high: it shows
// square, not in the picture's shape. A time pane fills its widget.
TEST(PaneView, ABasinPaneShowsInItsWorldAspectAndATimePaneStretches) {
  const framed_pane black(100, 50, 0, 10, 0, 10, clBlack);
  // Each view is 400 x 200. The basin panes take a 200 px square in the middle although the
  // picture itself is 2:1, and the time pane takes the whole widget.
  for (const auto& [id, expected] : {std::pair{true_view_pane, QRect(100, 0, 200, 200)},
                                     std::pair{diagram_pane, QRect(100, 0, 200, 200)},
                                     std::pair{x_pane, QRect(0, 0, 400, 200)}}) {
    pane_view view(&black.picture, &black.frame, id, nullptr);
    view.resize(400, 200);
    EXPECT_EQ(bounds_of(grabbed(view), qRgb(0, 0, 0)), expected) << pane_layout[id].control;
  }
}

TEST(PaneGeometry, NearestNeighbourOnlyForWholeDevicePixelsPerPicturePixel) {
  // At 1.5, nearest neighbour would make some picture pixels one device pixel wide and others two,
  // so only whole factors from 1 up count as crisp.
  for (const auto& [scale, crisp] :
       {std::pair{1.0, true}, std::pair{2.0, true}, std::pair{674.0 / 337.0, true},
        std::pair{1.5, false}, std::pair{0.5, false}, std::pair{2.01, false}}) {
    EXPECT_EQ(crisp_scale(scale), crisp) << scale;
  }
}

// The world point shown for a pixel is drawn by the run on that very pixel,
// at the pixel's middle and near its corners, on awkward world windows.
TEST(PaneGeometry, PictureToWorldLandsBackOnThePixelTheRunDrewOn) {
  struct window_case {
    int w, h;
    double x_min, x_max, y_min, y_max;
  };
  for (const window_case& c :
       {window_case{337, 233, -1.5, 21.5, -1.5, 11.5}, window_case{313, 313, -10, 10, -10, 10},
        window_case{481, 49, 0, 60, -3, 3}, window_case{801, 193, 0, 60, 0, 100}}) {
    const framed_pane f(c.w, c.h, c.x_min, c.x_max, c.y_min, c.y_max);
    // The indices run from 1 to 39 out of 40, so the points stay inside the window and to_pixel
    // has an answer for each.
    for (int i = 1; i < 40; ++i) {
      for (int j = 1; j < 40; ++j) {
        const double x = c.x_min + (c.x_max - c.x_min) * i / 40.0;
        const double y = c.y_min + (c.y_max - c.y_min) * j / 40.0;
        const std::optional<pixel> drawn = f.frame.to_pixel(x, y);
        ASSERT_TRUE(drawn);
        const std::optional<QPointF> forward = world_to_picture(f.frame, x, y);
        ASSERT_TRUE(forward);
        // world_to_picture keeps the fraction within a pixel, so its floor must be the pixel that
        // the frame itself draws on.
        EXPECT_EQ(std::floor(forward->x()), drawn->x);
        EXPECT_EQ(std::floor(forward->y()), drawn->y);
        // The offsets stay 0.01 inside the pixel's edges, because a point exactly on an edge could
        // round to the neighbour.
        for (const QPointF within : {QPointF(0.5, 0.5), QPointF(0.01, 0.01), QPointF(0.99, 0.99)}) {
          const std::optional<QPointF> back =
              picture_to_world(f.frame, QPointF(drawn->x, drawn->y) + within);
          ASSERT_TRUE(back);
          const std::optional<pixel> again = f.frame.to_pixel(back->x(), back->y());
          ASSERT_TRUE(again);
          EXPECT_EQ(again->x, drawn->x) << c.w << " " << x << " " << within.x();
          EXPECT_EQ(again->y, drawn->y) << c.h << " " << y << " " << within.y();
        }
      }
    }
  }
  // A frame that was not set up has no world window, so both directions answer with nothing
  // instead of dividing by an empty range.
  EXPECT_FALSE(picture_to_world(repere{}, QPointF(1, 1)));
  EXPECT_FALSE(world_to_picture(repere{}, 1, 1));
}

TEST(PaneGeometry, ZoomKeepsThePointUnderTheCursorAndTheFittedRectCovered) {
  const QRectF fitted(100, 0, 200, 200);
  // Three times around the middle of the fitted rectangle, so the picture spans -100 to 500 across
  // and -200 to 400 down. The later cases start from this view.
  const view_zoom three = zoomed_at(view_zoom{}, fitted, QPointF(200, 100), 3);
  struct zoom_case {
    view_zoom from;
    QPointF cursor;
    double factor;
    double scale;
  };
  // Factors multiply the scale already reached: 3 x 0.5 = 1.5 and 3 x 2 = 6. In these cases the
  // zoomed picture still covers the fitted rectangle, so no correction moves the point away from
  // the cursor.
  for (const zoom_case& c :
       {zoom_case{view_zoom{}, {150, 50}, 2, 2}, zoom_case{view_zoom{}, {299, 199}, 1.25, 1.25},
        zoom_case{view_zoom{}, {100, 0}, 4, 4}, zoom_case{three, {120, 180}, 0.5, 1.5},
        zoom_case{three, {250, 20}, 2, 6}}) {
    const QPointF under = c.from.from_widget(c.cursor);
    const view_zoom z = zoomed_at(c.from, fitted, c.cursor, c.factor);
    EXPECT_DOUBLE_EQ(z.scale, c.scale);
    EXPECT_NEAR(z.to_widget(under).x(), c.cursor.x(), 1e-9);
    EXPECT_NEAR(z.to_widget(under).y(), c.cursor.y(), 1e-9);
  }

  // Out below the fitted picture: back to it, centred.
  const view_zoom out = zoomed_at(three, fitted, QPointF(120, 180), 0.2);
  // 3 x 0.2 = 0.6 would be smaller than the fitted picture, so the scale stops at 1 and the offset
  // is dropped. At the other end the scale stops at max_zoom.
  EXPECT_EQ(out.scale, 1);
  EXPECT_EQ(out.offset, QPointF(0, 0));
  EXPECT_EQ(zoomed_at(three, fitted, QPointF(200, 100), 1000).scale, max_zoom);

  // Zoomed from the margin beside the picture, or dragged far: the
  // picture still covers its fitted rectangle.
  for (const view_zoom& z :
       {zoomed_at(view_zoom{}, fitted, QPointF(20, 100), 2), panned(three, fitted, {1000, -1000}),
        panned(three, fitted, {-1000, 1000})}) {
    // Doubling around x = 20 alone would put the left edge at 20 + 80 x 2 = 180, right of the
    // fitted edge at 100, so the offset has to be corrected. The two long drags test the same
    // limit in opposite directions.
    EXPECT_TRUE(z.to_widget(fitted).contains(fitted));
  }
  // At scale 1 the picture exactly fills its rectangle, which leaves a drag no room.
  EXPECT_EQ(panned(view_zoom{}, fitted, {30, 30}).offset, QPointF(0, 0));
}

// Resized, the view keeps showing the same part of the picture: the point
// at the middle of the fitted rectangle stays at its middle.
TEST(PaneGeometry, RefittedKeepsThePartOfThePictureShown) {
  const QRectF before(100, 0, 200, 200);
  const QRectF after(0, 50, 400, 400);
  const view_zoom z = zoomed_at(view_zoom{}, before, QPointF(150, 50), 4);
  // Positions are compared as fractions of the fitted rectangle, since the same part of the
  // picture has other pixel coordinates after a resize.
  const auto fraction = [](const QRectF& r, const QPointF& p) {
    return QPointF((p.x() - r.left()) / r.width(), (p.y() - r.top()) / r.height());
  };
  // The middle (200, 100) comes from 150 + 50 / 4 = 162.5 across and 50 + 50 / 4 = 62.5 down, a
  // fraction of 0.3125 both ways. After the resize that fraction lies at (125, 175).
  const QPointF shown = fraction(before, z.from_widget(before.center()));
  const view_zoom moved = refitted(z, before, after);
  EXPECT_EQ(moved.scale, 4);
  const QPointF still = fraction(after, moved.from_widget(after.center()));
  EXPECT_NEAR(still.x(), shown.x(), 1e-12);
  EXPECT_NEAR(still.y(), shown.y(), 1e-12);
}

TEST(PaneView, WheelZoomsAroundTheCursorDragMovesAndZeroResets) {
  const framed_pane f(100, 100, 0, 10, 0, 10);
  pane_view view(&f.picture, &f.frame, true_view_pane, nullptr);
  view.resize(400, 200);
  const QPointF cursor(150, 60);
  const QPointF before = *view.world_at(cursor);
  wheel_notches(view, cursor, 1);
  const QPointF after = *view.world_at(cursor);
  EXPECT_NEAR(after.x(), before.x(), 1e-9);
  EXPECT_NEAR(after.y(), before.y(), 1e-9);
  // One notch scales by 1.25, so the 200 px square becomes 250. Its left edge goes to 150 - 50 x
  // 1.25 = 87.5 and its top to 60 - 60 x 1.25 = -15.
  EXPECT_EQ(view.picture_rect(), QRectF(87.5, -15, 250, 250));

  send_mouse(view, QEvent::MouseButtonPress, cursor, Qt::LeftButton, Qt::LeftButton);
  send_mouse(view, QEvent::MouseMove, cursor + QPointF(10, 0), Qt::NoButton, Qt::LeftButton);
  // The drag moves the picture by the cursor's own 10 px, without multiplying by the zoom.
  EXPECT_EQ(view.picture_rect(), QRectF(97.5, -15, 250, 250));
  // No further than the edge of the fitted picture.
  send_mouse(view, QEvent::MouseMove, cursor + QPointF(30, 0), Qt::NoButton, Qt::LeftButton);
  send_mouse(view, QEvent::MouseButtonRelease, cursor + QPointF(30, 0), Qt::LeftButton,
             Qt::NoButton);
  // 30 px from the press would put the left edge at 117.5 and uncover the fitted rectangle, so it
  // stops at 100.
  EXPECT_EQ(view.picture_rect(), QRectF(100, -15, 250, 250));

  QKeyEvent zero(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, "0");
  QApplication::sendEvent(&view, &zero);
  EXPECT_EQ(view.picture_rect(), QRectF(100, 0, 200, 200));

  pane_view curve(&f.picture, &f.frame, x_pane, nullptr);
  curve.resize(400, 200);
  wheel_notches(curve, cursor, 3);
  // A time pane ignores the wheel and goes on filling its widget.
  EXPECT_EQ(curve.picture_rect(), QRectF(0, 0, 400, 200));
}

TEST(PaneView, HoverSaysTheWorldPointAndNothingOffThePicture) {
  const framed_pane basin(100, 100, 0, 10, 0, 10);
  const framed_pane minute(100, 100, 0, 60, 0, 10);
  struct hover_case {
    const framed_pane* shown;
    pane_id id;
    QString at_quarter;  // at a quarter across from the left, from the bottom
  };
  // Pixel 25 of 100 is a quarter of the way across: 2.5 m of 10, or 15 s of 60. Pixel 75 counts
  // from the top, hence a quarter from the bottom.
  for (const hover_case& c :
       {hover_case{&basin, true_view_pane, "True view: x = 2.500 m, y = 2.500 m"},
        hover_case{&basin, set_inversion_pane, "Set inversion: x = 2.500 m, y = 2.500 m"},
        hover_case{&minute, x_pane, "x: t = 15.00 s, value = 2.50"}}) {
    pane_view view(&c.shown->picture, &c.shown->frame, c.id, nullptr);
    // The basin panes show in the middle 100 x 100.
    view.resize(is_basin_pane(c.id) ? 200 : 100, 100);
    const double left = is_basin_pane(c.id) ? 50 : 0;
    std::vector<QString> said;
    // Each call is recorded, so the test sees repeated reports as well as wrong ones.
    view.on_hover = [&](const QString& s) { said.push_back(s); };
    move_to(view, QPointF(left + 25, 75));
    move_to(view, QPointF(left + 25, 75));  // the same again says nothing new
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    QApplication::sendEvent(&view, &leave);
    // Two moves to one point and two leave events give just two reports: the point, then an empty
    // text that clears it.
    EXPECT_EQ(said, (std::vector<QString>{c.at_quarter, ""}));
  }

  pane_view view(&basin.picture, &basin.frame, true_view_pane, nullptr);
  view.resize(200, 100);
  std::vector<QString> said;
  view.on_hover = [&](const QString& s) { said.push_back(s); };
  move_to(view, QPointF(75, 25));
  // The basin covers x from 50 to 150 in this view, so 20 is off the picture even though it is
  // inside the widget.
  move_to(view, QPointF(20, 25));  // in the margin beside the basin
  EXPECT_EQ(said, (std::vector<QString>{"True view: x = 2.500 m, y = 7.500 m", ""}));
}

// The vehicle at the middle of a 10 m basin shown 200 px wide, its box
// [2, 4] x [6, 8] m; the arrow points along theta, the y axis up.
TEST(PaneView, ReplayMarkerShowsTheVehicleAndItsBoxOnTheBasinPanes) {
  const framed_pane basin(100, 100, 0, 10, 0, 10);
  const QRgb orange = qRgb(255, 128, 0);
  const QRgb white = qRgb(255, 255, 255);
  const QPointF middle(100, 100);
  constexpr double pi = std::numbers::pi;
  // `ahead` is in widget pixels, whose y grows downwards, so a heading of pi / 2 points to (0,
  // -1).
  for (const auto& [theta, ahead] :
       {std::pair{0.0, QPointF(1, 0)}, std::pair{pi / 2, QPointF(0, -1)},
        std::pair{pi, QPointF(-1, 0)}, std::pair{-pi / 2, QPointF(0, 1)}}) {
    pane_view view(&basin.picture, &basin.frame, true_view_pane, nullptr);
    view.resize(200, 200);
    view.set_marker(replay_marker{5, 5, theta, true, 2, 4, 6, 8});
    const QImage shown = grabbed(view);
    // Samples the pixel at a signed distance from the vehicle along its heading; a negative
    // distance lies behind it.
    const auto at = [&](double along) {
      const QPointF p = middle + along * ahead;
      return shown.pixel(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
    };
    EXPECT_EQ(at(3), orange) << theta;
    // Paint 3 px ahead and none 9 px behind is what tells the heading from its opposite.
    EXPECT_EQ(at(-9), white) << theta;
    // The scale is 20 px per metre, so x = 2 m is column 40, and row 60 is y = 7 m, half way up
    // the box's side.
    EXPECT_EQ(shown.pixel(40, 60), orange);  // the box's left side, x = 2 m
    EXPECT_EQ(shown.pixel(60, 60), white);   // inside the box: outlined only
  }

  for (pane_id id : {diagram_pane, x_pane, true_view_pane}) {
    pane_view view(&basin.picture, &basin.frame, id, nullptr);
    view.resize(200, 200);
    const QImage plain = grabbed(view);
    view.set_marker(replay_marker{5, 5, 0, true, 2, 4, 6, 8});
    // Only the true view may change here. Removing its marker must bring back the plain picture
    // exactly, so one final comparison serves all three panes.
    if (id == true_view_pane) {
      EXPECT_NE(grabbed(view), plain);
      view.set_marker(std::nullopt);
    }
    EXPECT_EQ(grabbed(view), plain) << pane_layout[id].control;
  }
}

TEST(PaneView, WithoutAPaneShowsNothingAndWithoutAFrameNoCoordinates) {
  const framed_pane black(100, 50, 0, 10, 0, 10, clBlack);
  pane_view view(nullptr, nullptr, true_view_pane, nullptr);
  view.resize(120, 80);
  // Marker, wheel and mouse move are all sent before any picture is set, so each handler has to
  // cope with null pointers.
  view.set_marker(replay_marker{5, 5, 0, true, 2, 4, 6, 8});
  wheel_notches(view, QPointF(60, 40), 2);
  move_to(view, QPointF(60, 40));
  EXPECT_TRUE(all_of_one_colour(grabbed(view)));
  EXPECT_FALSE(view.world_at(QPointF(60, 40)));
  EXPECT_TRUE(view.picture_rect().isEmpty());

  // The picture in its own shape, until a run sets its frame up.
  view.show_pane(&black.picture, nullptr);
  // Without a frame the picture's own 100 x 50 decides the shape: 120 x 60 in a 120 x 80 view,
  // with 10 px above and below.
  EXPECT_EQ(bounds_of(grabbed(view), qRgb(0, 0, 0)), QRect(0, 10, 120, 60));
  EXPECT_FALSE(view.world_at(QPointF(60, 40)));

  view.show_pane(nullptr, nullptr);
  EXPECT_TRUE(all_of_one_colour(grabbed(view)));
}

// Every pane's picture and frame as a run sets them up.
struct run_panes {
  std::array<pane, pane_count> panes;
  std::array<repere, pane_count> frames;

  run_panes() {
    for (const pane_entry& e : pane_layout) {
      // The picture is put in its final place in the array before its frame is set up on it,
      // because the frame keeps pointing there.
      panes[e.id] = pane(e.width, e.height);
      frames[e.id].setup(panes[e.id], 0, 10, 0, 10);
    }
  }
};

TEST(PaneGrid, EveryPaneShowsInTheSpaceGivenAndGrowsWithIt) {
  const run_panes run;  // square basins
  // Holds the geometries of the first, smaller area for comparison with the second, so the sizes
  // below must stay in increasing order.
  std::array<QRect, pane_count> small{};
  for (const QSize area : {QSize(1050, 600), QSize(2200, 1300)}) {
    pane_grid grid;
    grid.resize(area);
    grid.show_panes(run.panes, run.frames);
    grid.show();
    std::vector<QRect> taken;
    for (const pane_view* view : grid.views()) {
      const QRect r = view->geometry();
      const char* name = pane_layout[view->id()].control;
      EXPECT_TRUE(view->isVisible()) << name;
      EXPECT_EQ(view->objectName(), name);
      EXPECT_TRUE(grid.rect().contains(r)) << name;
      // Each view is compared with those already placed, which covers every pair once.
      for (const QRect& other : taken) EXPECT_FALSE(r.intersects(other)) << name;
      taken.push_back(r);
      // Readable on the smaller screen: the scenes, the curves' lines.
      if (is_basin_pane(view->id())) {
        EXPECT_GE(r.width(), 180) << name;
        EXPECT_GE(r.height(), 180) << name;
      } else {
        EXPECT_GE(r.width(), 350) << name;
        EXPECT_GE(r.height(), 40) << name;
      }
      if (area.width() > 1050) {
        EXPECT_GT(r.width(), small[view->id()].width()) << name;
        EXPECT_GT(r.height(), small[view->id()].height()) << name;
      }
      // Stored only after the comparison above; any earlier and the larger grid would be compared
      // with itself.
      small[view->id()] = r;
    }
    for (const QLabel* caption : grid.findChildren<QLabel*>()) {
      EXPECT_TRUE(caption->isVisible());
      // The text's measured width must fit the label, or the caption would be cut off.
      EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->width())
          << caption->text().toStdString();
      for (const QRect& view : taken) EXPECT_FALSE(caption->geometry().intersects(view));
    }
  }
}

// Each scene is given its basin's shape, also when a run sets its frame
// up anew in place.
TEST(PaneGrid, EachSceneTakesItsBasinsShape) {
  run_panes run;
  // This one basin is twice as wide as high while the others stay square, so a shape shared
  // between scenes would show.
  run.frames[plane_pane].setup(run.panes[plane_pane], 0, 20, 0, 10);
  pane_grid grid;
  grid.resize(1050, 600);
  grid.show_panes(run.panes, run.frames);
  grid.show();
  const auto shape = [&](pane_id id) {
    const QSize s = grid.views()[id]->size();
    return static_cast<double>(s.width()) / s.height();
  };
  // Widget sizes are whole pixels, so the ratio can only come near the basin's.
  EXPECT_NEAR(shape(plane_pane), 2, 0.02);
  EXPECT_NEAR(shape(true_view_pane), 1, 0.01);
  EXPECT_NEAR(shape(diagram_pane), 1, 0.01);

  run.frames[true_view_pane].setup(run.panes[true_view_pane], 0, 30, 0, 10);
  // The frame changed without another show_panes(), so the view has to notice it when it paints.
  // grab() forces that paint, and the posted events are then delivered so that a queued new layout
  // is done before measuring.
  grid.views()[true_view_pane]->grab();
  QCoreApplication::sendPostedEvents();
  EXPECT_NEAR(shape(true_view_pane), 3, 0.03);
  EXPECT_NEAR(shape(plane_pane), 2, 0.02);
}

TEST(PaneGrid, DoubleClickEnlargesAPaneAndASecondOneRestoresTheGrid) {
  pane_grid grid;
  grid.resize(1050, 600);
  grid.show();
  // The normal layout is recorded before any click, as the reference for both ways back to the
  // grid.
  std::array<QRect, pane_count> laid_out{};
  for (const pane_view* view : grid.views()) laid_out[view->id()] = view->geometry();

  pane_view* tube = grid.views()[tube_pane];
  double_click(*tube);
  ASSERT_EQ(grid.enlarged(), tube_pane);
  EXPECT_EQ(tube->geometry().width(), 1050);
  // QRect::bottom() is top + height - 1, so 599 is the last row of a 600 px grid.
  EXPECT_EQ(tube->geometry().bottom(), 599);
  // The height is only bounded from below, which leaves the grid some space above the enlarged
  // pane.
  EXPECT_GT(tube->geometry().height(), 550);
  for (const pane_view* view : grid.views()) EXPECT_EQ(view->isVisible(), view == tube);

  double_click(*tube);
  EXPECT_EQ(grid.enlarged(), std::nullopt);
  for (const pane_view* view : grid.views()) {
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->geometry(), laid_out[view->id()]);
  }

  double_click(*grid.views()[speed_pane]);
  EXPECT_EQ(grid.enlarged(), speed_pane);
  // restore() has to bring back the same geometry as the second double click does.
  grid.restore();
  EXPECT_EQ(grid.enlarged(), std::nullopt);
  EXPECT_EQ(grid.views()[speed_pane]->geometry(), laid_out[speed_pane]);
}

TEST(PaneGrid, ShowsTheRunsPanesAndPassesOnWhatLiesUnderTheCursor) {
  run_panes run;
  pane_grid grid;
  grid.resize(1050, 600);
  grid.show_panes(run.panes, run.frames);
  std::vector<QString> said;
  // Set on the grid, not on a view, so what arrives here was passed on from the pane under the
  // cursor.
  grid.on_hover = [&](const QString& s) { said.push_back(s); };
  for (pane_id id : {plane_pane, heading_pane}) {
    pane_view& view = *grid.views()[id];
    move_to(view, view.picture_rect().center());
  }
  ASSERT_EQ(said.size(), 2u);
  // Only the start of the text is compared, since the middle of the shown picture can miss 5 by a
  // fraction of a pixel.
  EXPECT_TRUE(said[0].startsWith("Plane: x = 5.0")) << said[0].toStdString();
  EXPECT_TRUE(said[1].startsWith("Heading: t = 5.0")) << said[1].toStdString();
}

}  // namespace
}  // namespace psse
