#include "app/window/plot_series.h"

#include "app/window/plot_view.h"

namespace psse {

void buffered_points::flush() {
  if (pending_.isEmpty()) return;
  graph_->data()->add(pending_, true);
  pending_.clear();  // keeps its capacity for the next steps
}

void buffered_points::clear() {
  pending_.clear();
  graph_->data()->clear();
}

// The upper graph stands for the band in the legend, filled down to the
// lower one when the band is an area.
band_series::band_series(plot_view& view, const QString& name, look shape, const QPen& pen,
                         const QBrush& fill)
    : lower_graph_(view.add_graph(name, pen, false)), upper_graph_(view.add_graph(name, pen)) {
  if (shape == look::area) {
    upper_graph_->setBrush(fill);
    upper_graph_->setChannelFillGraph(lower_graph_);
  }
}

void band_series::flush() {
  if (lower_.isEmpty()) return;
  lower_graph_->data()->add(lower_, true);
  upper_graph_->data()->add(upper_, true);
  lower_.clear();
  upper_.clear();
}

void band_series::clear() {
  lower_.clear();
  upper_.clear();
  lower_graph_->data()->clear();
  upper_graph_->data()->clear();
  gap_ = true;
}

}  // namespace psse
