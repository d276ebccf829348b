#include "app/window/pane_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace psse {

pane_view::pane_view(const pane* shown, const repere* frame, pane_id id, QWidget* parent)
    : QWidget(parent), shown_(shown), frame_(frame), id_(id) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void pane_view::show_pane(const pane* shown, const repere* frame) {
  shown_ = shown;
  frame_ = frame;
  update();
}

void pane_view::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (shown_ == nullptr || shown_->is_null()) {
    painter.fillRect(rect(), palette().window());
    return;
  }
  painter.drawImage(0, 0, shown_->image());
}

void pane_view::mousePressEvent(QMouseEvent* event) { event->accept(); }

}  // namespace psse
