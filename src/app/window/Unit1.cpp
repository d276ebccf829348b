#include "app/window/Unit1.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QStringList>
#include <utility>

#include "config/config_reader.h"
#include "display/vector_state.h"

namespace psse {

namespace {

// Where each pane sits on the window, under the caption that says what it
// shows. Sized so that the whole experiment fits a maximised 1920 x 1080
// screen; smaller screens scroll.
//
// First row, left to right: what really happens, the tracks, the estimate
// and how it was found. Below: the time curves in a column, the outliers'
// curves, then the memo.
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

constexpr int margin = 12;
constexpr int caption_height = 18;
constexpr int below_button = 14;
constexpr int beside_button = 18;
constexpr int between_scenes = 16;
constexpr int between_rows = 22;
constexpr int between_time_panes = 6;
constexpr int between_columns = 24;

// The memo's text is the report as written; the box shows its lines.
QString shown_lines(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace("\r\n", "\n");
  return s;
}

QString joined(const std::vector<std::string>& lines, const char* separator) {
  QStringList list;
  for (const std::string& line : lines) list << QString::fromStdString(line);
  return list.join(separator);
}

// A caption over a widget, both kept at the top of their place; the
// caption is as wide as the widget and cut there.
QLayout* captioned(const char* caption, QWidget* shown) {
  auto* label = new QLabel(QString::fromUtf8(caption));
  label->setFixedSize(shown->width(), caption_height);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  column->addWidget(label);
  column->addWidget(shown);
  column->addStretch();
  return column;
}

QHBoxLayout* row(int spacing) {
  auto* r = new QHBoxLayout;
  r->setSpacing(spacing);
  return r;
}

}  // namespace

TForm1::TForm1(const run_request& request, error_display show_error)
    : session_(request), ctx_(session_.context()), error_display_(std::move(show_error)) {
  setObjectName("Form1");
  setWindowTitle(application_title);
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(build_layout());
  setCentralWidget(scroll);
  connect_refresh_hooks();
  since_repaint_.start();
  try {
    session_.open(hooks());
    show_warnings(session_.warnings());
  } catch (const config_error& e) {
    this->show_error(QString::fromUtf8(e.what()));
  }
}

// The run context is destroyed with the window: its vehicle, controller and
// observer go in this order, being declared the other way round.
TForm1::~TForm1() = default;

QWidget* TForm1::build_layout() {
  auto* content = new QWidget;
  for (std::size_t i = 0; i < pane_count; ++i) {
    images[i] = new pane_view(ctx_.panes[i], content);
    images[i]->setObjectName(pane_layout[i].control);
  }
  QHBoxLayout* scenes = row(between_scenes);
  for (pane_id id : scene_row) scenes->addLayout(captioned_pane(id));

  auto* page = new QVBoxLayout(content);
  page->setContentsMargins(margin, margin, margin, margin);
  page->setSpacing(0);
  page->setSizeConstraint(QLayout::SetFixedSize);
  page->addLayout(header_row(content));
  page->addSpacing(below_button);
  page->addLayout(scenes);
  page->addSpacing(between_rows);
  page->addLayout(curves_row(content));
  show_memo();
  return content;
}

// The folder as it was given (examples/basin), or in full where that says
// little (".").
std::string TForm1::shown_folder() const {
  const std::filesystem::path& given = session_.request().dir;
  std::filesystem::path shown = given.lexically_normal();
  if (given.is_absolute() || shown == ".")
    shown = std::filesystem::absolute(given).lexically_normal();
  // No trailing separator, as "./" and "/tmp/x/." normalise to.
  if (shown.filename().empty() && shown.has_relative_path()) shown = shown.parent_path();
  return shown.string();
}

QLayout* TForm1::header_row(QWidget* content) {
  Button1 = new QPushButton("Start", content);
  Button1->setObjectName("Button1");
  Button1->setFixedSize(90, 30);
  QObject::connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  auto* folder =
      new QLabel(QString("Configuration: %1").arg(QString::fromStdString(shown_folder())), content);
  folder->setFixedHeight(30);
  QHBoxLayout* header = row(beside_button);
  header->addWidget(Button1);
  header->addWidget(folder);
  header->addStretch();
  return header;
}

QLayout* TForm1::curves_row(QWidget* content) {
  auto* times = new QVBoxLayout;
  times->setSpacing(between_time_panes);
  for (pane_id id : time_column) times->addLayout(captioned_pane(id));
  Memo1 = new QPlainTextEdit(content);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setFixedSize(281, 120);
  QHBoxLayout* curves = row(between_columns);
  curves->addLayout(times);
  curves->addLayout(captioned_pane(beside_time_column));
  curves->addLayout(captioned("Status", Memo1));
  curves->addStretch();
  return curves;
}

QLayout* TForm1::captioned_pane(pane_id id) const {
  return captioned(pane_layout[id].caption, images[id]);
}

void TForm1::connect_refresh_hooks() {
  for (std::size_t i = 0; i < pane_count; ++i) {
    pane_view* view = images[i];
    ctx_.panes[i].set_refresh_hook([this, view] {
      view->update();
      show_progress();
    });
  }
  ctx_.state.status.refresh_hook = [this] {
    memo_changed_ = true;
    show_progress();
  };
}

void TForm1::show_progress() {
  if (!running_ || since_repaint_.elapsed() < 33) return;
  since_repaint_.restart();
  if (memo_changed_) show_memo();
  // Repaints only: clicks and keys wait until the run ends, as they would
  // on a window busy with its Start handler.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  leave_vector_registers_clean();
}

void TForm1::show_memo() {
  memo_changed_ = false;
  Memo1->setPlainText(shown_lines(ctx_.state.status.text));
}

QString TForm1::memo_text() const { return QString::fromStdString(ctx_.state.status.text); }

QString TForm1::status_line() const { return statusBar()->currentMessage(); }

void TForm1::show_warnings(const std::vector<std::string>& warnings) {
  statusBar()->showMessage(joined(warnings, "   "));
  if (warnings.empty()) return;
  ctx_.state.status.text = joined(warnings, "\n").toStdString();
  show_memo();
}

void TForm1::show_error(const QString& message) {
  ctx_.state.status.text = message.toStdString();
  if (Memo1 != nullptr) show_memo();
  if (error_display_) {
    error_display_(message);
  } else {
    QMessageBox::critical(this, application_title, message);
  }
}

void TForm1::Button1Click() {
  if (running_) return;
  Button1->hide();
  running_ = true;
  try {
    last_result_ = session_.start(hooks());
    running_ = false;
    // The memo holds the run's last report now; the warnings stay below.
    statusBar()->showMessage(joined(last_result_.warnings, "   "));
    show_memo();
    for (auto* view : images) view->update();
    if (!last_result_.problems.empty()) {
      show_error(joined(last_result_.problems, "\n"));
    }
  } catch (const config_error& e) {
    running_ = false;
    // Nothing ran: the button comes back for the next try.
    Button1->show();
    show_error(QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    // Anything else is not the user's to mend: say what and end.
    running_ = false;
    show_error(QString::fromUtf8(e.what()));
    QCoreApplication::exit(1);
  }
}

run_hooks TForm1::hooks() {
  run_hooks h;
  h.cancelled = [this] { return closing_; };
  return h;
}

void TForm1::FormClick() { Button1->show(); }

void TForm1::mousePressEvent(QMouseEvent* event) {
  FormClick();
  event->accept();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A run in progress stops at its next step and saves nothing.
  closing_ = true;
  event->accept();
}

}  // namespace psse
