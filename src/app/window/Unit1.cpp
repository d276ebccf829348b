/*
 * Builds the main window and drives a run one step at a time. begin_run prepares session_ and
 * starts pacer_, whose callbacks advance the session, draw a frame and call end_run; stop_run
 * instead drives the session to its end itself. The steps pass through hooks() into trace_, from
 * which the plots and the replay take their rows. running() asks pacer_ alone, so update_controls
 * has to follow a change of its state. A new folder or new parameters mean a new session, and
 * open_session then points the views at its context.
 */
#include "app/window/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QStringList>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>
#include <utility>

#include "app/files/trace_output.h"
#include "app/run/run_summary.h"
#include "app/window/end_of_run_text.h"
#include "app/window/pane_grid.h"
#include "app/window/replay_panel.h"
#include "app/window/run_plots.h"
#include "app/window/run_settings_panel.h"
#include "app/window/window_keys.h"
#include "config/config_reader.h"
#include "config/failure.h"

namespace psse {

namespace {

// The memo's text is the report as written; the box shows its lines.
QString shown_lines(const std::string& text) {
  QString s = QString::fromStdString(text);
  // Only the copy for display loses its \r; memo_text() still returns the report with the line
  // ends it was written with.
  s.replace("\r\n", "\n");
  return s;
}

QString joined(const std::vector<std::string>& lines, const char* separator) {
  QStringList list;
  for (const std::string& line : lines) list << QString::fromStdString(line);
  return list.join(separator);
}

QPushButton* tool_button(const char* text, const char* name, const char* tip, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setToolTip(tip);
  // The keys belong to the window's shortcuts, never to a button that
  // happens to have the focus.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

QString folder_text(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

// The callbacks given to pacer_ look session_ up at each call, so they can be set before it exists
// and follow it when renew_session replaces it. The order in the body matters: show_error writes
// into the session's status, open_session uses the widgets of build_controls, and remember_folder
// fills the menu made by build_actions.
TForm1::TForm1(const run_request& request, error_display show_error)
    : request_(request),
      error_display_(std::move(show_error)),
      pacer_({[this] { return session_->advance(); }, [this] { show_frame(); },
              [this] { end_run(); }}),
      memory_(load_window_memory()) {
  setObjectName("Form1");
  session_ = std::make_unique<run_session>(request_);
  build_controls();
  build_actions();
  // A negative speed in the memory leaves the pacer at its own default.
  if (memory_.speed >= 0) set_speed(memory_.speed);
  open_session();
  remember_folder();
  update_controls();
  Button1->setFocus();
}

// The run context is destroyed with the session: its vehicle, controller
// and observer go in this order, being declared the other way round.
TForm1::~TForm1() { pacer_.halt(); }

void TForm1::build_controls() {
  auto* bar = addToolBar("Run");
  bar->setObjectName("RunBar");
  bar->setMovable(false);
  // Made without tool_button, so it keeps a push button's usual focus policy; the constructor and
  // end_run hand it the focus.
  Button1 = new QPushButton("Start", bar);
  Button1->setObjectName("Button1");
  Button1->setToolTip("Start a run (Space or Return)");
  QObject::connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  stop_ = tool_button("Stop", "Stop", "Stop the run; nothing is saved (Esc)", bar);
  pause_ = tool_button("Pause", "Pause", "Pause or resume (P)", bar);
  step_ = tool_button("Step", "Step", "One step (S or Right)", bar);
  afresh_ = tool_button("Start afresh", "Afresh",
                        "A new run from the folder's files and the seed (Ctrl+R)", bar);
  QObject::connect(stop_, &QPushButton::clicked, this, [this] { stop_run(); });
  QObject::connect(pause_, &QPushButton::clicked, this, [this] { toggle_pause(); });
  QObject::connect(step_, &QPushButton::clicked, this, [this] { step_run(); });
  QObject::connect(afresh_, &QPushButton::clicked, this, [this] { start_afresh(); });
  speed_ = new QComboBox(bar);
  speed_->setObjectName("Speed");
  speed_->setFocusPolicy(Qt::NoFocus);
  speed_->setToolTip("How fast the run plays (+ and -); the numbers are the same at every speed");
  for (const speed_choice& s : speed_choices) speed_->addItem(s.label);
  // The index in this box is the index in speed_choices and the one pacer_ takes; the three must
  // stay in step.
  speed_->setCurrentIndex(pacer_.speed());
  // activated comes from the user's choice only, not from setCurrentIndex, so set_speed can
  // correct the box without being called again.
  QObject::connect(speed_, &QComboBox::activated, this, [this](int i) { set_speed(i); });
  folder_label_ = new QLabel(bar);
  for (QWidget* w :
       {static_cast<QWidget*>(Button1), static_cast<QWidget*>(stop_), static_cast<QWidget*>(pause_),
        static_cast<QWidget*>(step_), static_cast<QWidget*>(afresh_)}) {
    bar->addWidget(w);
  }
  bar->addSeparator();
  bar->addWidget(new QLabel(" Speed: ", bar));
  bar->addWidget(speed_);
  bar->addSeparator();
  bar->addWidget(folder_label_);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("Views");
  // The order of the tabs is relied on elsewhere: Ctrl+1 and Ctrl+2 use the indices 0 and 1, and
  // show_view casts window_view to an index.
  tabs_->addTab(build_panes(), "Panes");
  plots_ = new run_plots(tabs_);
  plots_->setObjectName("Plots");
  tabs_->addTab(plots_, "Plots");
  // Connected once plots_ is set, since adding the first tab already changes the current one. The
  // flush draws what came in while the charts were hidden, when show_frame skips them.
  QObject::connect(tabs_, &QTabWidget::currentChanged, this, [this] {
    if (plots_->isVisible()) plots_->flush();
  });
  setCentralWidget(tabs_);

  auto* side = new QDockWidget("Run", this);
  side->setObjectName("RunDock");
  // DockWidgetClosable is left out, so the user can move or float the panel but gets no button to
  // close it.
  side->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  // On a small screen the panel scrolls rather than cutting its text.
  auto* side_scroll = new QScrollArea(side);
  side_scroll->setWidgetResizable(true);
  side_scroll->setFrameShape(QFrame::NoFrame);
  side_scroll->setWidget(build_side_panel());
  side->setWidget(side_scroll);
  addDockWidget(Qt::RightDockWidgetArea, side);

  auto* replay_dock = new QDockWidget("Replay", this);
  replay_dock->setObjectName("ReplayDock");
  replay_dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  replay_ = new replay_panel(replay_dock);
  replay_->on_row = [this](std::size_t i) { show_replay_row(i); };
  replay_dock->setWidget(replay_);
  addDockWidget(Qt::BottomDockWidgetArea, replay_dock);
}

// The grid is made without a parent; the tab widget takes ownership when build_controls adds it as
// a page.
QWidget* TForm1::build_panes() {
  grid_ = new pane_grid;
  grid_->setObjectName("Panes");
  images = grid_->views();
  hover_ = new QLabel(this);
  hover_->setObjectName("Coordinates");
  // A permanent widget keeps its place at the right of the status bar, so the coordinates are not
  // covered by showMessage.
  statusBar()->addPermanentWidget(hover_);
  grid_->on_hover = [this](const QString& where) { hover_->setText(where); };
  return grid_;
}

QWidget* TForm1::build_side_panel() {
  auto* panel = new QWidget;
  auto* column = new QVBoxLayout(panel);
  summary_ = new QLabel(panel);
  summary_->setObjectName("Summary");
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  summary_->setText("Press Start (Space or Return) to run the experiment. F1 lists the keys.");
  open_results_ = new QPushButton("Open the results folder", panel);
  open_results_->setObjectName("OpenResults");
  open_results_->setFocusPolicy(Qt::NoFocus);
  QObject::connect(open_results_, &QPushButton::clicked, this, [this] {
    // The folder is worked out from request_ at the click, so it follows a change of scenario
    // folder.
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QString::fromStdString(results_folder_text(request_))));
  });
  Memo1 = new QPlainTextEdit(panel);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setFocusPolicy(Qt::NoFocus);
  Memo1->setMinimumHeight(120);
  settings_ = new run_settings_panel(panel);
  settings_->setObjectName("Parameters");
  // An edit changes neither request_ nor a run in progress. It only sets the flag; begin_run reads
  // the values from the panel when the next run starts.
  settings_->on_changed = [this] {
    afresh_next_ = true;
    show_message("Parameters changed: the next Start begins afresh with them");
  };
  column->addWidget(new QLabel("<b>Parameters</b> (empty: the files' value)", panel));
  column->addWidget(settings_);
  column->addWidget(new QLabel("<b>Last run</b>", panel));
  column->addWidget(summary_);
  column->addWidget(open_results_);
  column->addWidget(new QLabel("<b>Status</b>", panel));
  // The stretch of 1 gives the memo the height left over by the other widgets, whose stretch is 0.
  column->addWidget(Memo1, 1);
  summary_->setMinimumHeight(summary_->fontMetrics().lineSpacing() * 6);
  panel->setMinimumWidth(260);
  return panel;
}

void TForm1::build_actions() {
  // Makes an action that appears in no menu: adding it to the window is what makes its shortcuts
  // work. The slots have to check the state themselves, because the keys stay active while the
  // matching buttons are disabled.
  const auto action = [this](const char* name, QList<QKeySequence> keys, auto slot) {
    auto* a = new QAction(name, this);
    a->setObjectName(name);
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(a, &QAction::triggered, this, slot);
    addAction(a);
    return a;
  };
  action("start", {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}, [this] {
    // Return in an editor finishes that edit; it does not start a run.
    if (qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr) {
      Button1->setFocus();
      return;
    }
    Button1Click();
  });
  action("stop", {Qt::Key_Escape}, [this] { stop_run(); });
  action("pause", {Qt::Key_P}, [this] { toggle_pause(); });
  action("step", {Qt::Key_S, Qt::Key_Right}, [this] { step_run(); });
  // Equal is there because plus shares its key on many keyboards and would otherwise need Shift.
  action("faster", {Qt::Key_Plus, Qt::Key_Equal}, [this] { set_speed(pacer_.speed() + 1); });
  action("slower", {Qt::Key_Minus}, [this] { set_speed(pacer_.speed() - 1); });
  action("afresh", {QKeySequence(Qt::CTRL | Qt::Key_R)}, [this] { start_afresh(); });
  action("panes", {QKeySequence(Qt::CTRL | Qt::Key_1)}, [this] { tabs_->setCurrentIndex(0); });
  action("plots", {QKeySequence(Qt::CTRL | Qt::Key_2)}, [this] { tabs_->setCurrentIndex(1); });

  QMenu* file = menuBar()->addMenu("&File");
  QAction* open = file->addAction("&Open scenario folder…", this, [this] { choose_folder(); });
  open->setShortcut(QKeySequence::Open);
  recent_menu_ = file->addMenu("Open &recent");
  QAction* exported = file->addAction("&Export trace…", this, [this] { choose_export_file(); });
  exported->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  file->addSeparator();
  QAction* quit = file->addAction("&Quit", this, [this] { close(); });
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QMenu* help = menuBar()->addMenu("&Help");
  QAction* keys = help->addAction("&Keys", this, [this] { show_keys(); });
  keys->setShortcut(QKeySequence(Qt::Key_F1));
  // Has to come after recent_menu_ is made, which it fills from the remembered folders.
  rebuild_recent_menu();
}

// Expects session_ to be new and not yet opened. A config_error ends up in the memo and in the
// error display, and the rest still runs, so the window is left with empty plots and a valid
// context rather than half set up.
void TForm1::open_session() {
  settings_->load(request_.dir);
  settings_->set_request(request_);
  // Done before open(), so that the status hook is in place when the configuration's reports
  // arrive.
  point_views_at_context();
  update_title();
  // A run with a recovery rule traces what it did, as `psse run --trace` does.
  trace_ = recorded_trace(trace_layout_of(request_));
  // trace_ has just been replaced by an empty one, so the old row index would point past its end.
  last_start_row_ = 0;
  replay_->clear();
  statusBar()->clearMessage();
  try {
    session_->open(hooks());
    show_warnings(session_->warnings());
  } catch (const config_error& e) {
    show_error(QString::fromUtf8(e.what()));
  }
  // The sizes are read after open(), which may have set them from the configuration.
  plots_->reset(session_->context().obs.m, session_->context().obs.q);
  show_memo();
}

// Must not be called while a run is going on: it destroys the session the run lives in.
// start_afresh and open_folder stop the run first, and begin_run is entered only when none is
// active. The caller updates request_ beforehand, as the new session is made from it.
void TForm1::renew_session() {
  session_ = std::make_unique<run_session>(request_);
  afresh_next_ = false;
  open_session();
}

// Needed again for every new session, since the panes, the frames and the status all belong to its
// context.
void TForm1::point_views_at_context() {
  run_context& ctx = session_->context();
  grid_->show_panes(ctx.panes, ctx.state.frames);
  // The panes are shown at the next frame whatever they say; the memo's
  // text is set again only when a report changed it.
  ctx.state.status.refresh_hook = [this] { memo_changed_ = true; };
}

// A relative folder is shown as it was given, tidied: "runs/../a" becomes "a". An absolute one
// stays absolute, and "." is turned into the full path because a lone dot would tell the user
// nothing.
std::string TForm1::shown_folder() const {
  const std::filesystem::path& given = request_.dir;
  std::filesystem::path shown = given.lexically_normal();
  if (given.is_absolute() || shown == ".")
    shown = std::filesystem::absolute(given).lexically_normal();
  // A trailing separator leaves an empty filename, so "a/b/" is cut to "a/b". The root has no
  // relative part and is kept whole.
  if (shown.filename().empty() && shown.has_relative_path()) shown = shown.parent_path();
  return shown.string();
}

void TForm1::update_title() {
  const QString folder = QString::fromStdString(shown_folder());
  folder_label_->setText(QString(" Configuration: %1").arg(folder));
  // Both places are filled by one arg call, so a "%2" inside a folder name is not taken for a
  // place to fill.
  setWindowTitle(QString("%1 — %2").arg(folder, application_title));
}

// Serves both open() and begin_start(). The stop is only a flag that the run polls through
// cancelled, so setting stop_requested_ does not interrupt a step half way.
run_hooks TForm1::hooks() {
  run_hooks h;
  h.cancelled = [this] { return stop_requested_; };
  h.step = [this](int start, const step_record& r) {
    // The row has to be in trace_ first: the plots are given the stored row, taken from its end.
    trace_.add(start, r);
    plots_->add(trace_.rows().back());
  };
  return h;
}

void TForm1::Button1Click() {
  // Space and Return reach this even when the button is disabled, so the check cannot be left to
  // the button.
  if (running()) return;
  begin_run(false);
}

// Call only when no run is going on. Returns false if nothing was started, after the error has
// been shown; the pacer is then still idle and the controls unchanged. With paused set, the run is
// ready but waits for step_once or resume.
bool TForm1::begin_run(bool paused) {
  if (afresh_next_) {
    try {
      // If the panel's values are refused, request_ keeps its old value and afresh_next_ stays
      // set, so the next Start reads the panel again.
      request_ = settings_->request(request_);
    } catch (const failure& e) {
      show_error(QString::fromUtf8(e.what()));
      return false;
    }
    renew_session();
  }
  // Left over from a stopped run, the flag would cancel this one through hooks().
  stop_requested_ = false;
  // Taken after renew_session, which may have emptied the trace, and before any step adds a row.
  // With 200 rows from earlier starts, this run's rows begin at index 200.
  last_start_row_ = trace_.size();
  replay_->clear();
  grid_->set_marker(std::nullopt);
  plots_->set_cursor(std::nullopt);
  try {
    session_->begin_start(hooks());
  } catch (const config_error& e) {
    // Nothing ran: Start stays for the next try.
    show_error(QString::fromUtf8(e.what()));
    return false;
  }
  const observer& obs = session_->context().obs;
  // The plots show one run and start empty each time, while trace_ goes on collecting every start
  // of the session.
  plots_->reset(obs.m, obs.q);
  summary_->setText(QString("Run %1 going on…").arg(session_->starts_done()));
  grid_->set_live(true);
  // Comes last of the preparations, because from here on the callbacks may step the run;
  // update_controls follows since it asks the pacer whether a run is active.
  pacer_.begin(paused);
  update_controls();
  show_message(paused ? "Paused: S or Right makes one step, P resumes" : "Running: Esc stops");
  return true;
}

// Ends the run before it returns: with the pacer halted and the flag set, it calls advance()
// itself until the session says it is over. Callers such as open_folder count on this to replace
// the session straight after.
void TForm1::stop_run() {
  if (!running()) return;
  stop_requested_ = true;
  pacer_.halt();
  // The run sees the stop before its next step.
  while (session_->advance()) {
  }
  end_run();
}

// The one place where a run ends, reached from the pacer when the steps run out and from stop_run.
// Halting the pacer first keeps it from advancing a session that is being finished; after stop_run
// this is a second halt.
void TForm1::end_run() {
  pacer_.halt();
  grid_->set_live(false);
  try {
    last_result_ = session_->finish_start();
  } catch (const std::exception& e) {
    // Anything else is not the user's to mend: say what and end.
    update_controls();
    show_error(QString::fromUtf8(e.what()));
    QCoreApplication::exit(1);
    return;
  }
  const bool stopped = last_result_.run.reason == run_end::cancelled;
  // A stopped run leaves its vehicle, observer and controller in the
  // middle of things: the next Start begins afresh, as `psse run` would.
  if (stopped) afresh_next_ = true;
  show_memo();
  for (pane_view* view : images) view->update();
  plots_->flush();
  show_summary(last_result_);
  // Before update_controls, which enables the replay panel only if it is active.
  show_replay();
  update_controls();
  // After update_controls, because a disabled button cannot take the focus.
  Button1->setFocus();
  // After show_memo and show_summary, since show_error puts the problems in the memo in place of
  // the run's report.
  if (!last_result_.problems.empty()) show_error(joined(last_result_.problems, "\n"));
  // Called last, so the callback finds the result, the summary and the controls already up to
  // date.
  if (on_run_end) on_run_end();
}

void TForm1::toggle_pause() {
  if (!running()) return;
  if (pacer_.paused()) {
    pacer_.resume();
    show_message("Running: Esc stops");
  } else {
    pacer_.pause();
    // Brings the panes, the memo and the visible charts to the step at which the run was held.
    show_frame();
    show_message("Paused: S or Right makes one step, P resumes");
  }
  update_controls();
}

// With no run going on, one key press both starts a paused run and makes its first step. The
// controls are refreshed afterwards because that step may change the pacer's state.
void TForm1::step_run() {
  if (!running()) {
    if (!begin_run(true)) return;
  }
  pacer_.step_once();
  update_controls();
}

// The stop has to come first: begin_run will replace the session, which a run in progress is still
// using.
void TForm1::start_afresh() {
  if (running()) stop_run();
  afresh_next_ = true;
  begin_run(false);
}

void TForm1::set_speed(int index) {
  // The speed is read back from the pacer below, so the box and the saved memory hold the value it
  // settled on, whatever index was asked for.
  pacer_.set_speed(index);
  if (speed_ != nullptr) speed_->setCurrentIndex(pacer_.speed());
  memory_.speed = pacer_.speed();
  save_window_memory(memory_);
}

// Only the folder in request_ changes; its other fields are kept. open_session handles a
// configuration error itself, so a folder that fails to load is still remembered.
void TForm1::open_folder(const std::filesystem::path& folder) {
  if (running()) stop_run();
  request_.dir = folder;
  renew_session();
  remember_folder();
  summary_->setText("Press Start (Space or Return) to run the experiment. F1 lists the keys.");
}

void TForm1::show_frame() {
  // The flag is set by the refresh hook, which spares the text box a new text at every frame.
  if (memo_changed_) show_memo();
  for (pane_view* view : images) view->update();
  // The charts cost far more to keep than the panes: only when seen.
  if (plots_->isVisible()) plots_->flush();
}

void TForm1::show_memo() {
  memo_changed_ = false;
  Memo1->setPlainText(shown_lines(session_->context().state.status.text));
}

// Read from the session's status and not from Memo1, whose text has had its line ends changed.
QString TForm1::memo_text() const {
  return QString::fromStdString(session_->context().state.status.text);
}

QString TForm1::status_line() const { return statusBar()->currentMessage(); }

QString TForm1::summary() const { return summary_->text(); }

// showMessage replaces the whole line, so the configuration's warnings are put in front again each
// time; an empty message leaves the warnings alone.
void TForm1::show_message(const QString& message) {
  QStringList parts;
  if (!session_->warnings().empty()) parts << joined(session_->warnings(), "   ");
  if (!message.isEmpty()) parts << message;
  statusBar()->showMessage(parts.join("   "));
}

// With no warnings this clears the status line and leaves the memo as it is.
void TForm1::show_warnings(const std::vector<std::string>& warnings) {
  statusBar()->showMessage(joined(warnings, "   "));
  if (warnings.empty()) return;
  session_->context().state.status.text = joined(warnings, "\n").toStdString();
  show_memo();
}

void TForm1::show_error(const QString& message) {
  // The error is stored as the status text itself, so memo_text() returns it too and a later
  // show_memo keeps it on view.
  session_->context().state.status.text = message.toStdString();
  if (Memo1 != nullptr) show_memo();
  if (error_display_) {
    error_display_(message);
  } else {
    QMessageBox::critical(this, application_title, message);
  }
}

void TForm1::show_summary(const start_report& r) {
  const run_context& ctx = session_->context();
  const end_of_run_text text = describe_end_of_run(r, request_, ctx.ctrl.finished(), ctx.obs.m + 1);
  summary_->setText(text.panel);
  show_message(text.status_line);
}

void TForm1::show_replay() {
  // Passes the last start only: with 300 rows in the trace and last_start_row_ at 200, the panel
  // gets 100 rows from index 200.
  replay_->show_rows(trace_, last_start_row_, trace_.size() - last_start_row_);
}

void TForm1::show_replay_row(std::size_t i) {
  // The index counts from the start of the whole trace, not from last_start_row_, and must be
  // below its size.
  const trace_row& r = trace_.rows()[i];
  replay_marker marker{r.x, r.y, r.theta, r.has_paving(), r.pav[0], r.pav[1], r.pav[2], r.pav[3]};
  grid_->set_marker(marker);
  plots_->set_cursor(r.t);
}

// Sets every control from the pacer's state alone, so it can be called at any time and repeated
// without harm.
void TForm1::update_controls() {
  const bool on = running();
  Button1->setEnabled(!on);
  stop_->setEnabled(on);
  pause_->setEnabled(on);
  pause_->setText(on && pacer_.paused() ? "Resume" : "Pause");
  replay_->setEnabled(!on && replay_->active());
  // Disabled, Start would hand the focus to a neighbour that the keys
  // then reach; the window keeps it.
  if (on) tabs_->setFocus();
}

// The absolute path is stored, unlike the title's text, so that an entry still leads to the same
// folder when the program is next started from elsewhere.
void TForm1::remember_folder() {
  const QString folder =
      QString::fromStdString(std::filesystem::absolute(request_.dir).lexically_normal().string());
  memory_.recent_folders = with_recent_folder(memory_.recent_folders, folder);
  save_window_memory(memory_);
  rebuild_recent_menu();
}

void TForm1::rebuild_recent_menu() {
  recent_menu_->clear();
  for (const QString& folder : memory_.recent_folders) {
    // The action keeps its own copy of the folder, as the loop's reference is gone by the time it
    // is chosen.
    recent_menu_->addAction(folder, this, [this, folder] { open_folder(folder.toStdString()); });
  }
  recent_menu_->setEnabled(!memory_.recent_folders.isEmpty());
}

void TForm1::choose_folder() {
  const QString start = memory_.recent_folders.isEmpty() ? QString::fromStdString(shown_folder())
                                                         : memory_.recent_folders.front();
  const QString folder = QFileDialog::getExistingDirectory(this, "Open a scenario folder", start);
  // Cancelling the dialog gives an empty string, and the present session goes on untouched.
  if (!folder.isEmpty()) open_folder(folder.toStdString());
}

// Writes every start since the session began, not only the last. problem is set only when the
// result is false. Success is known only from commit(), so the rows having been written is not
// enough to return true.
bool TForm1::export_trace(const std::filesystem::path& file, QString& problem) const {
  std::ostringstream unused;
  trace_output out(file.string(), unused);
  if (!out.is_open()) {
    problem = QString::fromStdString(out.error());
    return false;
  }
  trace_.write_csv(out.stream());
  out.check();
  if (!out.commit()) {
    problem = QString::fromStdString(out.error());
    return false;
  }
  return true;
}

void TForm1::choose_export_file() {
  // Checked before the dialog opens, so the user is not asked for a file that would hold no rows.
  if (trace_.empty()) {
    show_message("No trace yet: run the experiment first.");
    return;
  }
  const QString file = QFileDialog::getSaveFileName(
      this, "Export the trace", folder_text(request_.results_folder() / "trace.csv"),
      "CSV files (*.csv)");
  if (file.isEmpty()) return;
  QString problem;
  if (export_trace(file.toStdString(), problem)) {
    show_message("Trace written to " + file);
  } else {
    show_error(problem);
  }
}

void TForm1::show_keys() {
  QString text = "<table>";
  for (const window_key& k : window_keys) {
    // The texts go into the table as HTML without escaping, so entries of window_keys must not
    // hold a bare "<" or "&".
    text += QString("<tr><td><b>%1</b>&nbsp;&nbsp;</td><td>%2</td></tr>").arg(k.keys, k.does);
  }
  text += "<tr><td><b>F1</b></td><td>This list</td></tr></table>";
  auto* box = new QMessageBox(QMessageBox::NoIcon, "Keys", text, QMessageBox::Close, this);
  box->setObjectName("Keys");
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Not modal, so a run goes on and the keys still work in the window while the list is open; the
  // box deletes itself when closed.
  box->setModal(false);
  box->show();
}

void TForm1::show_view(window_view view) { tabs_->setCurrentIndex(static_cast<int>(view)); }

void TForm1::FormClick() {
  if (!running()) Button1->show();
}

// Arrives here only for clicks that no child widget has accepted.
void TForm1::mousePressEvent(QMouseEvent* event) {
  FormClick();
  event->accept();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A run in progress stops at its next step and saves nothing; the
  // window then closes at once.
  stop_run();
  event->accept();
}

}  // namespace psse
