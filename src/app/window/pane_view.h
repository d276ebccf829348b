// Shows one pane's picture at its pixel size, as the window's image control.
#pragma once

#include <QWidget>

#include "display/pane.h"
#include "display/pane_layout.h"
#include "display/repere.h"

namespace psse {

class pane_view : public QWidget {
 public:
  pane_view(const pane* shown, const repere* frame, pane_id id, QWidget* parent);
  // The window replaces its run context on a fresh start.
  void show_pane(const pane* shown, const repere* frame);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A click on a picture is not a click on the window's background.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  const pane* shown_;
  const repere* frame_;
  pane_id id_;
};

}  // namespace psse
