/*
 * Maps a slider position to a row of the recorded trace and shows that row. show_rows() sets the
 * trace, the first row and the slider's range, then chooses the last row; from there each move of
 * the slider runs choose(), which fills the label and the table and calls on_row. The trace is
 * held by pointer, not copied, and a null pointer is what makes the panel inactive, so clear() has
 * to run before the trace goes away.
 */
#include "app/window/replay_panel.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSlider>
#include <QTableWidget>

#include "app/run/trace_csv.h"

namespace psse {

namespace {

QStringList header_fields() { return QString(trace_columns).split(','); }

}  // namespace

replay_panel::replay_panel(QWidget* parent)
    : QWidget(parent),
      slider_(new QSlider(Qt::Horizontal, this)),
      where_(new QLabel(this)),
      row_(new QTableWidget(1, static_cast<int>(header_fields().size()), this)) {
  setObjectName("Replay");
  slider_->setObjectName("ReplaySlider");
  slider_->setToolTip("Move through the steps of the last run");
  row_->setHorizontalHeaderLabels(header_fields());
  row_->verticalHeader()->hide();
  row_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  row_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  row_->setFixedHeight(row_->horizontalHeader()->sizeHint().height() +
                       row_->verticalHeader()->defaultSectionSize() + 20);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Replay:", this));
  top->addWidget(slider_, 1);
  top->addWidget(where_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 2, 4, 2);
  column->addLayout(top);
  column->addWidget(row_);
  QObject::connect(slider_, &QSlider::valueChanged, this, [this](int v) { choose(v); });
  clear();
}

void replay_panel::show_rows(const recorded_trace& trace, std::size_t first, std::size_t count) {
  trace_ = count > 0 ? &trace : nullptr;
  first_ = first;
  if (trace_ == nullptr) {
    clear();
    return;
  }
  setEnabled(true);
  QStringList header;
  for (const std::string& name : trace_column_names(trace.layout())) {
    header << QString::fromStdString(name);
  }
  // The columns come from this trace's layout, so their number can differ from the one the
  // constructor took from trace_columns.
  row_->setColumnCount(static_cast<int>(header.size()));
  row_->setHorizontalHeaderLabels(header);
  // setRange() and setValue() could each emit valueChanged, or neither if nothing changed. With
  // the signals blocked, choose() runs exactly once, by the call below.
  const QSignalBlocker quiet(slider_);
  // Positions count from 0 within the run: first = 200 and count = 50 give positions 0 to 49,
  // which choose() maps to rows 200 to 249.
  slider_->setRange(0, static_cast<int>(count) - 1);
  slider_->setValue(static_cast<int>(count) - 1);
  choose(slider_->value());
}

void replay_panel::clear() {
  trace_ = nullptr;
  const QSignalBlocker quiet(slider_);
  slider_->setRange(0, 0);
  where_->setText("after a run");
  // The table owns its items and deletes the one a new item replaces, so nothing leaks here or in
  // choose().
  for (int c = 0; c < row_->columnCount(); ++c) row_->setItem(0, c, new QTableWidgetItem);
  setEnabled(false);
}

void replay_panel::choose(int position) {
  if (trace_ == nullptr) return;
  const std::size_t i = first_ + static_cast<std::size_t>(position);
  const trace_row& r = trace_->rows()[i];
  // Both numbers are the rows' own k, not slider positions; the slider's maximum leads to the
  // run's last row.
  where_->setText(QString("step %1 of %2, t = %3 s")
                      .arg(r.k)
                      .arg(trace_->rows()[first_ + slider_->maximum()].k)
                      .arg(r.t, 0, 'f', 2));
  const QStringList fields = QString::fromStdString(trace_->csv_line(i)).split(',');
  for (int c = 0; c < row_->columnCount() && c < fields.size(); ++c) {
    row_->setItem(0, c, new QTableWidgetItem(fields[c]));
  }
  if (on_row) on_row(i);
}

QStringList replay_panel::shown_fields() const {
  QStringList fields;
  for (int c = 0; c < row_->columnCount(); ++c) {
    // item() is null for a cell that was never set; it counts as an empty field, so the list keeps
    // one entry per column.
    const QTableWidgetItem* item = row_->item(0, c);
    fields << (item ? item->text() : QString());
  }
  return fields;
}

}  // namespace psse
