// One pane's picture as the window shows it: scaled to the widget, a basin
// pane in its world window's aspect, magnified by the wheel and moved by
// dragging; it says which world point lies under the cursor and draws a
// replayed vehicle over the picture. The picture itself is the run's record
// and is only ever read here.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/window/pane_geometry.h"
#include "display/pane.h"
#include "display/pane_layout.h"
#include "display/repere.h"

namespace psse {

// A moment of a run shown again: the true vehicle and, when there is one,
// the estimate's box. World coordinates, metres and radians.
struct replay_marker {
  double x;
  double y;
  double theta;
  bool has_box;
  double x_lo;
  double x_hi;
  double y_lo;
  double y_hi;
};

// The panes drawn in metres, and so to scale: the basin's, and the diagram's
// window around the vehicle. The others have time along x.
bool is_basin_pane(pane_id id);
// The basin panes that show the replayed vehicle: all but the diagram,
// whose window moves with the vehicle.
bool shows_marker(pane_id id);

class pane_view : public QWidget {
 public:
  // Either may be null, and then nothing is shown, or the picture without
  // world coordinates. Neither is owned.
  pane_view(const pane* shown, const repere* frame, pane_id id, QWidget* parent);

  // A fresh run context: the zoom starts again.
  void show_pane(const pane* shown, const repere* frame);
  void set_marker(const std::optional<replay_marker>& marker);
  // During a run the picture changes at every frame: scaled the fast way,
  // it costs the run nothing noticeable; smooth again once it has ended.
  void set_live(bool live);
  void reset_zoom();

  pane_id id() const { return id_; }
  // The shape a basin pane is shown in, width / height: its world window's,
  // or before a run sets the frame up its picture's. A time pane stretches
  // to any shape and has none.
  std::optional<double> aspect() const;
  // Where the whole picture is drawn, zoom included; empty without one.
  QRectF picture_rect() const;
  // The world point under a widget point on the picture.
  std::optional<QPointF> world_at(const QPointF& widget_point) const;

  // Called with what lies under the cursor, and an empty text when nothing
  // does or the cursor leaves.
  std::function<void(const QString&)> on_hover;
  std::function<void()> on_double_click;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A click on a picture is not a click on the window's background.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool has_picture() const;
  QSize picture_size() const;
  // The picture's rectangle without zoom, on whole device pixels.
  QRectF fitted() const;
  view_zoom current_zoom() const;
  void set_zoom(const view_zoom& zoom, const QRectF& fitted);
  void draw_marker(QPainter& painter, const QRectF& shown) const;
  void hover(const QPointF& widget_point);

  const pane* shown_;
  const repere* frame_;
  pane_id id_;
  view_zoom zoom_;
  QRectF zoomed_fit_;  // the fitted rectangle zoom_ was made for
  std::optional<replay_marker> marker_;
  bool live_ = false;
  std::optional<QPointF> dragged_from_;
  QString hovered_;
  std::optional<double> painted_aspect_;
};

}  // namespace psse
