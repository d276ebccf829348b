#include "app/window/pane_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace psse {

pane_view::pane_view(const pane& shown, QWidget* parent) : QWidget(parent), shown_(shown) {
  setFixedSize(shown.width(), shown.height());
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void pane_view::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, shown_.image());
}

void pane_view::mousePressEvent(QMouseEvent* event) { event->accept(); }

}  // namespace psse
