// Shows one pane's picture at its pixel size, as the window's image control.
#pragma once

#include <QWidget>

#include "display/pane.h"

namespace psse {

class pane_view : public QWidget {
 public:
  pane_view(const pane& shown, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A click on a picture is not a click on the window's background.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  const pane& shown_;
};

}  // namespace psse
