// The eleven panes under their captions, laid out to fill the area they are
// given: the scenes in a row, the time curves below in a column beside the
// outliers' curves. A double-click on a pane gives it the whole area; a
// second one brings the grid back.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "app/window/pane_view.h"
#include "display/pane.h"
#include "display/pane_layout.h"
#include "display/repere.h"

class QLabel;

namespace psse {

struct grid_cell {
  QRect caption;
  QRect view;
};

// Where each pane's caption and view go, in frame order, in an area of the
// given size with captions of the given height; aspect is the width / height
// of each scene pane's picture (the time panes' is not read).
std::array<grid_cell, pane_count> grid_cells(const QSize& area, int caption_height,
                                             const std::array<double, pane_count>& aspect);

class pane_grid : public QWidget {
 public:
  explicit pane_grid(QWidget* parent = nullptr);

  // In frame order, named "Image1" ... "Image10", "Image_courbes". Their
  // on_double_click and on_hover are the grid's.
  std::array<pane_view*, pane_count>& views() { return views_; }

  // The run context's pictures and frames, held by address.
  void show_panes(const std::array<pane, pane_count>& panes,
                  const std::array<repere, pane_count>& frames);
  // To the panes that show the replayed vehicle.
  void set_marker(const std::optional<replay_marker>& marker);
  void set_live(bool live);

  void enlarge(pane_id id);
  void restore();
  std::optional<pane_id> enlarged() const { return enlarged_; }

  // What lies under the cursor on any pane; see pane_view::on_hover.
  std::function<void(const QString&)> on_hover;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void place();
  int caption_height() const;

  std::array<pane_view*, pane_count> views_{};
  std::array<QLabel*, pane_count> captions_{};
  std::optional<pane_id> enlarged_;
};

}  // namespace psse
