#include "app/Unit1.h"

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

// Where each pane sits on the window, with the caption that says what it
// shows. Sized so that the whole experiment fits a maximised 1920 x 1080
// screen; smaller screens scroll.
struct pane_place {
  int x;
  int y;
  const char* caption;
};

constexpr int caption_height = 18;
constexpr int first_row = 56;
constexpr int second_row = first_row + caption_height + 313 + 22;
constexpr int time_column = 12;
constexpr int time_pane_step = caption_height + 49 + 6;

// First row, left to right: what really happens, the tracks, the estimate
// and how it was found; second row: the time curves.
constexpr int true_view_x = 12;
constexpr int plane_x = true_view_x + 337 + 16;
constexpr int tube_x = plane_x + 337 + 16;
constexpr int set_inversion_x = tube_x + 337 + 16;
constexpr int diagram_x = set_inversion_x + 329 + 16;
constexpr int curves_x = time_column + 481 + 24;

constexpr std::array<pane_place, pane_count> places = {{
    {set_inversion_x, first_row, "Set inversion: boxes tried, kept (red), hull (green)"},
    {true_view_x, first_row, "True view: basin, waypoints, vehicle, sonar beam"},
    {tube_x, first_row, "Tube: last estimates and their predicted beams"},
    {diagram_x, first_row, "Window of readings around the vehicle"},
    {time_column, second_row, "Measured range against time"},
    {time_column, second_row + time_pane_step, "x: true (black), estimate (gray), against time"},
    {time_column, second_row + 2 * time_pane_step, "y: true (black), estimate (gray)"},
    {time_column, second_row + 3 * time_pane_step, "Heading: true (black), estimate (gray)"},
    {time_column, second_row + 4 * time_pane_step, "Speed: true (black), estimate (gray)"},
    {plane_x, first_row, "Plane: true track (black), estimated centres (gray)"},
    {curves_x, second_row, "Outliers in the window: genuine readings (black), m - q needed (gray)"},
}};

constexpr int memo_x = curves_x + 801 + 24;
constexpr int content_width = diagram_x + 313 + 12;
constexpr int content_height = second_row + 4 * time_pane_step + caption_height + 57 + 12;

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

void add_caption(QWidget* parent, int x, int y, int width, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setGeometry(x, y, width, caption_height);
}

}  // namespace

TForm1::TForm1(experiment_folders folders, error_display show_error)
    : ctx_(true), experiment_(ctx_, std::move(folders)), error_display_(std::move(show_error)) {
  setObjectName("Form1");
  setWindowTitle(application_title);
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(build_layout());
  setCentralWidget(scroll);
  connect_refresh_hooks();
  since_repaint_.start();
  try {
    show_warnings(experiment_.open());
  } catch (const config_error& e) {
    this->show_error(QString::fromUtf8(e.what()));
  }
}

// The run context is destroyed with the window: its vehicle, controller and
// observer go in this order, being declared the other way round.
TForm1::~TForm1() = default;

QWidget* TForm1::build_layout() {
  auto* content = new QWidget;
  content->setFixedSize(content_width, content_height);
  Button1 = new QPushButton("Start", content);
  Button1->setObjectName("Button1");
  Button1->setGeometry(12, 12, 90, 30);
  QObject::connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  auto* folder = new QLabel(
      QString("Configuration: %1")
          .arg(QString::fromStdString(
              std::filesystem::absolute(experiment_.folders().config).lexically_normal().string())),
      content);
  folder->setGeometry(120, 12, 900, 30);
  for (std::size_t i = 0; i < pane_count; ++i) {
    const pane_place& p = places[i];
    add_caption(content, p.x, p.y, ctx_.panes[i].width(), p.caption);
    images[i] = new pane_view(ctx_.panes[i], content);
    images[i]->setObjectName(pane_layout[i].control);
    images[i]->move(p.x, p.y + caption_height);
  }
  const int memo_y = second_row;
  add_caption(content, memo_x, memo_y, 281, "Status");
  Memo1 = new QPlainTextEdit(content);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setGeometry(memo_x, memo_y + caption_height, 281, 120);
  show_memo();
  return content;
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
  start_options options;
  options.run.cancelled = [this] { return closing_; };
  try {
    last_result_ = experiment_.start(options);
    running_ = false;
    // The memo holds the run's last report now; the warnings stay below.
    statusBar()->showMessage(joined(last_result_.warnings, "   "));
    show_memo();
    for (auto* view : images) view->update();
    if (!last_result_.write_errors.empty()) {
      show_error(joined(last_result_.write_errors, "\n"));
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
