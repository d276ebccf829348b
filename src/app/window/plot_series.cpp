#include "app/window/plot_series.h"

#include <QAreaSeries>
#include <QLineSeries>

#include "app/window/plot_view.h"

namespace psse {

void buffered_points::flush() {
  if (pending_.isEmpty()) return;
  series_->append(pending_);
  pending_.clear();  // keeps its capacity for the next steps
}

void buffered_points::clear() {
  pending_.clear();
  series_->clear();
}

band_series::band_series(plot_view& view, const QString& name, look shape, const QPen& pen,
                         const QBrush& fill)
    : view_(view), name_(name), look_(shape), pen_(pen), fill_(fill) {
  add_stretch();
}

void band_series::add_stretch() {
  const bool in_legend = stretches_.empty();
  auto* lower = new QLineSeries;
  auto* upper = new QLineSeries;
  if (look_ == look::area) {
    auto* area = new QAreaSeries(upper, lower);
    lower->setParent(area);
    upper->setParent(area);
    area->setName(name_);
    area->setPen(pen_);
    area->setBrush(fill_);
    view_.add_area(area, in_legend);
    stretches_.push_back({area, lower, upper});
    return;
  }
  for (QLineSeries* line : {upper, lower}) {
    line->setName(name_);
    line->setPen(pen_);
  }
  view_.add_line(upper, in_legend);
  view_.add_line(lower, false);
  stretches_.push_back({upper, lower, upper});
}

void band_series::append_to_last(qsizetype begin, qsizetype end) {
  if (begin == end) return;
  const stretch& last = stretches_.back();
  if (begin == 0 && end == lower_.size()) {
    last.lower->append(lower_);
    last.upper->append(upper_);
  } else {
    last.lower->append(lower_.mid(begin, end - begin));
    last.upper->append(upper_.mid(begin, end - begin));
  }
}

void band_series::flush() {
  qsizetype begin = 0;
  for (qsizetype start : stretch_starts_) {
    append_to_last(begin, start);
    add_stretch();
    begin = start;
  }
  append_to_last(begin, lower_.size());
  lower_.clear();
  upper_.clear();
  stretch_starts_.clear();
}

void band_series::clear() {
  while (stretches_.size() > 1) {
    const stretch& last = stretches_.back();
    if (look_ == look::area) {
      view_.remove(last.shown);
      delete last.shown;
    } else {
      view_.remove(last.upper);
      view_.remove(last.lower);
      delete last.upper;
      delete last.lower;
    }
    stretches_.pop_back();
  }
  stretches_.front().lower->clear();
  stretches_.front().upper->clear();
  lower_.clear();
  upper_.clear();
  stretch_starts_.clear();
  started_ = false;
  gap_ = false;
}

}  // namespace psse
