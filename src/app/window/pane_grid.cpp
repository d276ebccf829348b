#include "app/window/pane_grid.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <utility>

namespace psse {

namespace {

// First row, left to right: what really happens, the tracks, the estimate
// and how it was found. Below: the time curves in a column, and beside them
// the outliers' curves.
constexpr std::array scene_row = {true_view_pane, plane_pane, tube_pane, set_inversion_pane,
                                  diagram_pane};
constexpr std::array time_column = {range_pane, x_pane, y_pane, heading_pane, speed_pane};
constexpr pane_id beside_time_column = curves_pane;

constexpr bool every_pane_placed_once() {
  std::array<int, pane_count> placed{};
  for (pane_id id : scene_row) ++placed[id];
  for (pane_id id : time_column) ++placed[id];
  ++placed[beside_time_column];
  for (int n : placed) {
    if (n != 1) return false;
  }
  return true;
}
static_assert(every_pane_placed_once());

constexpr int between_panes = 8;
constexpr int between_rows = 10;
constexpr int between_time_panes = 4;
// The scenes take at most this share of the height left to pictures: the
// time curves need some height to be read at all.
constexpr double scene_share = 0.5;

// Splits [from, from + length) into parts in proportion to weights, with
// gap between them; each part's start and length.
template <std::size_t n>
std::array<std::pair<int, int>, n> split(int from, int length, int gap,
                                         const std::array<double, n>& weights) {
  double total = 0;
  for (double w : weights) total += w;
  const int shared = std::max(length - static_cast<int>(n - 1) * gap, 0);
  std::array<std::pair<int, int>, n> parts{};
  double sum = 0;
  int at = from;
  for (std::size_t i = 0; i < n; ++i) {
    const auto start = static_cast<int>(std::lround(shared * sum / total));
    sum += weights[i];
    const auto end = static_cast<int>(std::lround(shared * sum / total));
    parts[i] = {at, end - start};
    at += end - start + gap;
  }
  return parts;
}

grid_cell captioned_at(int x, int y, int width, int caption_height, int view_height) {
  return {QRect(x, y, width, caption_height),
          QRect(x, y + caption_height, width, std::max(view_height, 0))};
}

// Far beyond any basin's; keeps a degenerate one from taking the row.
double sane_aspect(double a) { return std::isfinite(a) ? std::clamp(a, 0.1, 10.0) : 1.0; }

}  // namespace

std::array<grid_cell, pane_count> grid_cells(const QSize& area, int caption_height,
                                             const std::array<double, pane_count>& aspect) {
  const int w = std::max(area.width(), 0);
  const int h = std::max(area.height(), 0);
  std::array<grid_cell, pane_count> cells{};

  // The scenes side by side at one height, each as wide as its aspect asks,
  // so that no picture has bands beside or under it.
  constexpr int n = static_cast<int>(time_column.size());
  std::array<double, scene_row.size()> widths{};
  double row_aspect = 0;
  for (std::size_t i = 0; i < scene_row.size(); ++i) {
    widths[i] = sane_aspect(aspect[scene_row[i]]);
    row_aspect += widths[i];
  }
  const int scene_gaps = static_cast<int>(scene_row.size() - 1) * between_panes;
  const int for_pictures =
      h - (1 + n) * caption_height - between_rows - (n - 1) * between_time_panes;
  const auto by_width = static_cast<int>((w - scene_gaps) / row_aspect);
  const auto by_height = static_cast<int>(scene_share * std::max(for_pictures, 0));
  const int scene_height = std::max(std::min(by_width, by_height), 0);
  const int row_width =
      std::min(w, static_cast<int>(std::lround(scene_height * row_aspect)) + scene_gaps);
  const auto scenes = split((w - row_width) / 2, row_width, between_panes, widths);
  for (std::size_t i = 0; i < scene_row.size(); ++i) {
    cells[scene_row[i]] =
        captioned_at(scenes[i].first, 0, scenes[i].second, caption_height, scene_height);
  }

  // Below, widths and heights in proportion to the panes' own.
  const int top = caption_height + scene_height + between_rows;
  const int below = std::max(h - top, 0);
  const auto columns = split(0, w, between_panes,
                             std::array<double, 2>{1.0 * pane_layout[time_column[0]].width,
                                                   1.0 * pane_layout[beside_time_column].width});
  std::array<double, n> heights{};
  for (int i = 0; i < n; ++i) heights[i] = pane_layout[time_column[i]].height;
  const auto rows = split(0, below - n * caption_height, between_time_panes, heights);
  for (int i = 0; i < n; ++i) {
    cells[time_column[i]] = captioned_at(columns[0].first, top + rows[i].first + i * caption_height,
                                         columns[0].second, caption_height, rows[i].second);
  }
  cells[beside_time_column] = captioned_at(columns[1].first, top, columns[1].second, caption_height,
                                           below - caption_height);
  return cells;
}

pane_grid::pane_grid(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  for (std::size_t i = 0; i < pane_count; ++i) {
    const auto id = static_cast<pane_id>(i);
    captions_[i] = new QLabel(this);
    captions_[i]->setToolTip(QString::fromUtf8(pane_layout[i].caption));
    views_[i] = new pane_view(nullptr, nullptr, id, this);
    views_[i]->setObjectName(pane_layout[i].control);
    views_[i]->on_double_click = [this, id] {
      if (enlarged_ == id) {
        restore();
      } else {
        enlarge(id);
      }
    };
    views_[i]->on_hover = [this](const QString& text) {
      if (on_hover) on_hover(text);
    };
  }
  place();
}

void pane_grid::show_panes(const std::array<pane, pane_count>& panes,
                           const std::array<repere, pane_count>& frames) {
  for (std::size_t i = 0; i < pane_count; ++i) views_[i]->show_pane(&panes[i], &frames[i]);
  place();
}

void pane_grid::set_marker(const std::optional<replay_marker>& marker) {
  for (pane_view* view : views_) {
    if (shows_marker(view->id())) view->set_marker(marker);
  }
}

void pane_grid::set_live(bool live) {
  for (pane_view* view : views_) view->set_live(live);
}

void pane_grid::enlarge(pane_id id) {
  enlarged_ = id;
  place();
}

void pane_grid::restore() {
  enlarged_.reset();
  place();
}

// Beside a side panel on a 1366 x 768 screen, under a toolbar.
QSize pane_grid::sizeHint() const { return {1050, 600}; }

QSize pane_grid::minimumSizeHint() const { return {480, 320}; }

void pane_grid::resizeEvent(QResizeEvent*) { place(); }

// A view whose shape changed asks for this (pane_view::aspect).
bool pane_grid::event(QEvent* event) {
  if (event->type() != QEvent::LayoutRequest) return QWidget::event(event);
  place();
  return true;
}

int pane_grid::caption_height() const { return QFontMetrics(font()).height() + 2; }

void pane_grid::place() {
  const int caption = caption_height();
  std::array<grid_cell, pane_count> cells{};
  if (enlarged_) {
    cells[*enlarged_] = captioned_at(0, 0, width(), caption, height() - caption);
  } else {
    std::array<double, pane_count> aspect{};
    for (std::size_t i = 0; i < pane_count; ++i) aspect[i] = views_[i]->aspect().value_or(1);
    cells = grid_cells(size(), caption, aspect);
  }
  for (std::size_t i = 0; i < pane_count; ++i) {
    const bool shown = !enlarged_ || *enlarged_ == i;
    QLabel* label = captions_[i];
    label->setVisible(shown);
    views_[i]->setVisible(shown);
    if (!shown) continue;
    label->setGeometry(cells[i].caption);
    label->setText(label->fontMetrics().elidedText(QString::fromUtf8(pane_layout[i].caption),
                                                   Qt::ElideRight, cells[i].caption.width()));
    views_[i]->setGeometry(cells[i].view);
  }
}

}  // namespace psse
