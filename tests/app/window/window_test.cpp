// The window, driven as a user would, with the key and mouse events a
// person's input produces: open it on a folder, start, pause, step, stop,
// close, replay. Whatever the pace, the saved files are those of `psse run`.
// The display has 120 dots per inch, not the toolkit's default: the saved
// files must not depend on it. (tests/app/window/under_x drives the real
// program under an X server with a window manager.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/run/scenario_folder.h"
#include "app/window/Unit1.h"
#include "app/window/replay_panel.h"
#include "app/window/run_pacer.h"

namespace psse {
namespace {

using psse::test_support::read_file;
using psse::test_support::scenario_folder;

// Waits, taking the window's events, until the condition holds; false
// when it did not within a minute.
bool wait_until(const std::function<bool()>& condition) {
  QElapsedTimer waited;
  waited.start();
  while (!condition()) {
    if (waited.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

struct window_under_test {
  QStringList errors;
  TForm1 form;

  static run_request request_for(const std::filesystem::path& folder) {
    run_request r;
    r.dir = folder;
    return r;
  }
  explicit window_under_test(const std::filesystem::path& folder)
      : form(request_for(folder), [this](const QString& message) { errors << message; }) {
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
    QTest::keyClick(target, k, m);
  }
  void click_start() { QTest::mouseClick(form.Button1, Qt::LeftButton); }
  void click_background() {
    QTest::mouseClick(form.centralWidget(), Qt::LeftButton, {}, QPoint(5, 5));
  }
  bool run_ends() {
    return wait_until([this] { return !form.running(); });
  }
  void run_whole() {
    key(Qt::Key_Return);
    ASSERT_TRUE(form.running());
    ASSERT_TRUE(run_ends());
  }
};

bool all_bitmaps_in(const std::filesystem::path& folder) {
  for (const pane_entry& entry : pane_layout) {
    if (!std::filesystem::exists(folder / entry.bitmap)) return false;
  }
  return true;
}

bool none_of_the_bitmaps_in(const std::filesystem::path& folder) {
  for (const pane_entry& entry : pane_layout) {
    if (std::filesystem::exists(folder / entry.bitmap)) return false;
  }
  return std::filesystem::exists(folder) && !std::filesystem::exists(folder / "info.txt");
}

struct command_result {
  int exit_code = -1;  // -1 when it did not end by itself in time
  std::string err;
};

// The program itself, as a separate process: without a window, it has no
// display to take a resolution from.
command_result run_command(const QStringList& args) {
  QProcess process;
  process.start(PSSE_BINARY, args);
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return {-1, process.readAllStandardError().toStdString()};
  }
  const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return {code, process.readAllStandardError().toStdString()};
}

QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// What `psse run` saves for the bundled folder, made once.
const scenario_folder& headless_bundled() {
  static scenario_folder* folder = [] {
    auto* f = new scenario_folder;
    f->copy_bundled();
    const command_result r =
        run_command({"run", "--dir", qpath(f->path()), "--trace", qpath(f->path() / "trace.csv")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return f;
  }();
  return *folder;
}

void expect_files_of_psse_run(const scenario_folder& in_window) {
  const scenario_folder& headless = headless_bundled();
  EXPECT_EQ(in_window.read("info.txt"), headless.read("info.txt"));
  for (const pane_entry& entry : pane_layout) {
    EXPECT_EQ(in_window.read(entry.bitmap), headless.read(entry.bitmap)) << entry.bitmap;
  }
}

TEST(Window, OpensOnTheFolderWithStartFocusedAndTheMemo) {
  scenario_folder folder;
  folder.write_small(6, 2, "g 5 5 0.7\n", 1);
  window_under_test w(folder.path());
  EXPECT_EQ(w.form.windowTitle(), qpath(folder.path()) + " — " + application_title);
  EXPECT_EQ(w.form.Button1->text(), "Start");
  EXPECT_TRUE(w.form.Button1->hasFocus());
  EXPECT_EQ(w.form.memo_text(), "Memo1");
  EXPECT_EQ(w.form.Memo1->toPlainText(), "Memo1");
  for (const pane_entry& entry : pane_layout) {
    EXPECT_NE(w.form.findChild<QWidget*>(entry.control), nullptr) << entry.control;
  }
  EXPECT_EQ(w.form.findChild<QPushButton*>("Button1"), w.form.Button1);
  EXPECT_TRUE(w.errors.isEmpty());
  EXPECT_EQ(w.form.status_line(), "");
}

// The folder shows as it was given; "." in full, which says more.
TEST(Window, ShowsTheConfigurationFolderAsGiven) {
  scenario_folder folder;
  folder.write_small(6, 2, "g 5 5 0.7\n", 1);
  const std::filesystem::path here = std::filesystem::current_path();
  const std::filesystem::path relative = std::filesystem::relative(folder.path(), here);
  const auto shows = [](window_under_test& w, const std::string& shown) {
    for (const QLabel* label : w.form.findChildren<QLabel*>()) {
      if (label->text().trimmed() == QString::fromStdString("Configuration: " + shown)) return true;
    }
    return false;
  };
  for (const auto& [given, shown] :
       {std::pair{relative, relative.string()}, std::pair{folder.path(), folder.path().string()}}) {
    window_under_test w(given);
    EXPECT_TRUE(shows(w, shown)) << given;
  }
  std::filesystem::current_path(folder.path());
  {
    window_under_test w(".");
    EXPECT_TRUE(shows(w, folder.path().string()));
  }
  std::filesystem::current_path(here);
}

TEST(Window, ConfigurationWarningsShowInTheMemoAndTheStatusLineAndStopNothing) {
  scenario_folder folder;
  folder.write_small(6, 6, "", 0);  // q = m, and no entry at all
  window_under_test w(folder.path());
  for (const QString& shown : {w.form.memo_text(), w.form.status_line()}) {
    EXPECT_TRUE(shown.contains("observer.txt:2: warning: q = 6 is not less than m = 6"))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("controller.txt: warning: no entry")) << shown.toStdString();
  }
  EXPECT_TRUE(w.errors.isEmpty());
  w.run_whole();
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "info.txt"));
  EXPECT_TRUE(w.form.status_line().contains("q = 6 is not less than m = 6"));
}

// Only the bottom wall: the run's warning joins the configuration's.
TEST(Window, OpenBasinIsWarnedOnTheStatusLine) {
  scenario_folder folder;
  folder.write_small(4, 4, "u 0 0 0.2\n", 1);
  folder.write("auv.txt", "12\n1\n7.5\n10\n0\n0 0 10 0\n");
  window_under_test w(folder.path());
  w.run_whole();
  EXPECT_TRUE(w.form.status_line().contains(
      "auv.txt: warning: a sonar beam met no wall: the basin is not closed"))
      << w.form.status_line().toStdString();
  EXPECT_TRUE(w.errors.isEmpty());
}

TEST(Window, ReturnStartsARunThatEndsWithASummaryAndStartBack) {
  scenario_folder folder;
  folder.copy_bundled();
  window_under_test w(folder.path());
  w.key(Qt::Key_Return);
  EXPECT_TRUE(w.form.running());
  EXPECT_FALSE(w.form.Button1->isEnabled());
  ASSERT_TRUE(w.run_ends());
  EXPECT_TRUE(all_bitmaps_in(folder.path()));
  EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join("\n").toStdString();

  // The report's exact layout: a blank on both sides of every line break.
  static const QRegularExpression report(
      "^t = [0-9.]+ \r\n m = 50 \r\n q = 35 \r\n Number of outliers = [0-9]+ \r\n "
      "alpha_bk = [0-9.E-]+ \r\n bk = [0-9.E-]+ \r\n $");
  EXPECT_TRUE(report.match(w.form.memo_text()).hasMatch()) << w.form.memo_text().toStdString();
  // Steps, time, waypoints, truth in the box, why it ended, where the
  // files are: the bundled run's figures of the README.
  const QString summary = w.form.summary();
  for (const QString& said :
       {QString("1168 steps, t = 11.68 s; the controller finished its list"),
        QString("waypoints reached: 4 (of 4"), QString("1119 of 1119 estimating steps"),
        QString("Saved info.txt and the bitmaps in ") + qpath(folder.path()),
        QString("The controller's list is done")}) {
    EXPECT_TRUE(summary.contains(said)) << said.toStdString() << "\n" << summary.toStdString();
  }
  EXPECT_TRUE(w.form.Button1->isEnabled());
  EXPECT_TRUE(w.form.Button1->hasFocus());
  EXPECT_TRUE(w.form.status_line().contains("Run 1 ended at step 1168"));
}

TEST(Window, SecondStartContinuesTheControllerAndStartingAfreshRepeatsTheFirst) {
  scenario_folder folder;
  folder.copy_bundled();
  window_under_test w(folder.path());
  w.run_whole();
  EXPECT_TRUE(w.form.context().ctrl.finished());
  // The range pane is never cleared: what the first run drew stays.
  const QImage after_first = w.form.context().panes[range_pane].image().copy();

  w.key(Qt::Key_Space);
  ASSERT_TRUE(w.run_ends());
  // The controller ended its list in the first run: only the start-up of
  // m + 1 = 51 steps now, as `psse run --starts 2` does.
  EXPECT_EQ(w.form.last_result().run.k, 51);
  EXPECT_EQ(w.form.last_result().number, 2);
  const QImage& after_second = w.form.context().panes[range_pane].image();
  int kept = 0, drawn_first = 0;
  for (int y = 0; y < after_first.height(); ++y) {
    for (int x = 0; x < after_first.width(); ++x) {
      if (after_first.pixel(x, y) == qRgb(255, 255, 255)) continue;
      ++drawn_first;
      kept += after_second.pixel(x, y) != qRgb(255, 255, 255);
    }
  }
  EXPECT_GT(drawn_first, 0);
  EXPECT_EQ(kept, drawn_first);

  // From the first entry again, with a new context: the first run's files.
  w.key(Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(w.run_ends());
  EXPECT_EQ(w.form.last_result().number, 1);
  EXPECT_EQ(w.form.last_result().run.k, 1168);
  expect_files_of_psse_run(folder);
}

// However the run is paced, paused, stepped or resized, the same steps
// happen and the same files are saved.
TEST(Window, PaceDoesNotChangeTheSavedFiles) {
  const std::vector<std::pair<const char*, std::function<void(window_under_test&)>>> ways = {
      {"paused, stepped, resumed",
       [](window_under_test& w) {
         w.key(Qt::Key_Return);
         w.key(Qt::Key_P);
         EXPECT_TRUE(w.form.paused());
         const int k = w.form.context().state.t > 0 ? 1 : 0;
         for (int i = 0; i < 30; ++i) w.key(Qt::Key_S);
         for (int i = 0; i < 5; ++i) w.key(Qt::Key_Right);
         EXPECT_TRUE(w.form.paused());
         EXPECT_GE(w.form.trace().size(), static_cast<std::size_t>(35 + k));
         w.key(Qt::Key_P);
         EXPECT_FALSE(w.form.paused());
       }},
      {"started by a step, then in real time, then fastest",
       [](window_under_test& w) {
         w.key(Qt::Key_S);
         EXPECT_TRUE(w.form.running());
         EXPECT_EQ(w.form.trace().size(), 1u);
         w.form.set_speed(0);
         w.key(Qt::Key_P);
         QTest::qWait(200);
         // Real time: 0.2 s is about 20 steps, far fewer than a whole run.
         EXPECT_LT(w.form.trace().size(), 200u);
         for (int i = 0; i < fastest_speed; ++i) w.key(Qt::Key_Plus);
       }},
      {"resized while running",
       [](window_under_test& w) {
         w.key(Qt::Key_Return);
         for (const QSize size : {QSize(1024, 700), QSize(1366, 768), QSize(2560, 1440)}) {
           w.form.resize(size);
           QTest::qWait(30);
         }
       }},
  };
  for (const auto& [how, drive] : ways) {
    SCOPED_TRACE(how);
    scenario_folder folder;
    folder.copy_bundled();
    window_under_test w(folder.path());
    drive(w);
    ASSERT_TRUE(w.run_ends());
    EXPECT_EQ(w.form.last_result().run.reason, run_end::controller_finished);
    expect_files_of_psse_run(folder);
  }
}

// A seed typed into the panel: the next Start begins afresh with it, and
// saves what `psse run --seed 7` saves.
TEST(Window, ParametersFromThePanelGiveTheFilesOfPsseRunWithThem) {
  scenario_folder folder, headless;
  folder.copy_bundled();
  headless.copy_bundled();
  const command_result r = run_command({"run", "--dir", qpath(headless.path()), "--seed", "7"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  window_under_test w(folder.path());
  w.run_whole();
  auto* seed = w.form.findChild<QLineEdit*>("seed");
  ASSERT_NE(seed, nullptr);
  seed->setFocus();
  QTest::keyClicks(seed, "7");
  w.key(Qt::Key_Return);  // commits the edit; starts nothing
  EXPECT_FALSE(w.form.running());
  EXPECT_EQ(w.form.request().seed, 1);
  w.form.Button1->setFocus();
  w.run_whole();
  EXPECT_EQ(w.form.request().seed, 7);
  EXPECT_EQ(w.form.last_result().number, 1);
  EXPECT_EQ(folder.read("info.txt"), headless.read("info.txt"));
  EXPECT_NE(folder.read("info.txt"), headless_bundled().read("info.txt"));
  for (const pane_entry& entry : pane_layout) {
    EXPECT_EQ(folder.read(entry.bitmap), headless.read(entry.bitmap)) << entry.bitmap;
  }
}

// A recovery rule picked in the panel: the run, its files and the exported
// trace (with the rule's two columns) are those of `psse run --recovery`.
TEST(Window, ARecoveryRuleFromThePanelGivesTheFilesAndTraceOfPsseRun) {
  scenario_folder folder, headless;
  folder.copy_bundled();
  headless.copy_bundled();
  const command_result r =
      run_command({"run", "--dir", qpath(headless.path()), "--seed", "16", "--recovery",
                   "hold-relocalise", "--trace", qpath(headless.path() / "trace.csv")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  window_under_test w(folder.path());
  auto* seed = w.form.findChild<QLineEdit*>("seed");
  auto* recovery = w.form.findChild<QComboBox*>("recovery");
  ASSERT_NE(seed, nullptr);
  ASSERT_NE(recovery, nullptr);
  seed->setFocus();
  QTest::keyClicks(seed, "16");
  w.key(Qt::Key_Return);
  recovery->setCurrentIndex(recovery->findText("hold-relocalise"));
  emit recovery->activated(recovery->currentIndex());
  w.form.Button1->setFocus();
  w.run_whole();
  EXPECT_EQ(w.form.request().recovery, recovery_rule::hold_relocalise);
  QString problem;
  ASSERT_TRUE(w.form.export_trace(folder.path() / "exported.csv", problem));
  EXPECT_EQ(folder.read("exported.csv"), headless.read("trace.csv"));
  EXPECT_EQ(folder.read("info.txt"), headless.read("info.txt"));
  for (const pane_entry& entry : pane_layout) {
    EXPECT_EQ(folder.read(entry.bitmap), headless.read(entry.bitmap)) << entry.bitmap;
  }
}

TEST(Window, EscStopsTheRunSavingNothingAndTheNextStartBeginsAfresh) {
  scenario_folder folder;
  folder.copy_bundled();
  window_under_test w(folder.path());
  w.key(Qt::Key_Return);
  ASSERT_TRUE(wait_until([&] { return w.form.trace().size() > 100; }));
  w.key(Qt::Key_Escape);
  EXPECT_FALSE(w.form.running());
  EXPECT_EQ(w.form.last_result().run.reason, run_end::cancelled);
  EXPECT_TRUE(none_of_the_bitmaps_in(folder.path()));
  EXPECT_TRUE(w.form.summary().contains("Nothing saved."));
  EXPECT_TRUE(w.form.summary().contains("The next Start begins afresh"));
  EXPECT_TRUE(w.form.isVisible());

  w.run_whole();
  EXPECT_EQ(w.form.last_result().number, 1);
  expect_files_of_psse_run(folder);
}

TEST(Window, ClosingDuringARunStopsItAndSavesNothing) {
  scenario_folder folder;
  folder.copy_bundled();
  window_under_test w(folder.path());
  w.key(Qt::Key_Return);
  ASSERT_TRUE(wait_until([&] { return w.form.trace().size() > 100; }));
  QCloseEvent close;
  QApplication::sendEvent(&w.form, &close);
  EXPECT_TRUE(close.isAccepted());
  EXPECT_FALSE(w.form.running());
  EXPECT_EQ(w.form.last_result().run.reason, run_end::cancelled);
  EXPECT_FALSE(w.form.context().ctrl.finished());
  EXPECT_TRUE(none_of_the_bitmaps_in(folder.path()));
}

// Clicks and keys during a run are taken then, and start nothing later.
TEST(Window, InputDuringARunIsNeverReplayedAfterIt) {
  scenario_folder folder;
  folder.copy_bundled();
  window_under_test w(folder.path());
  w.key(Qt::Key_Return);
  ASSERT_TRUE(wait_until([&] { return w.form.trace().size() > 50; }));
  w.click_start();
  w.click_background();
  w.key(Qt::Key_Return);
  w.key(Qt::Key_Space);
  EXPECT_TRUE(w.form.running());
  ASSERT_TRUE(w.run_ends());
  QTest::qWait(300);
  EXPECT_FALSE(w.form.running());
  EXPECT_EQ(w.form.last_result().number, 1);
  EXPECT_EQ(w.form.last_result().run.k, 1168);
}

TEST(Window, AFolderMendedAfterAnErrorGivesTheFilesOfPsseRun) {
  scenario_folder folder;
  folder.copy_bundled();
  const std::string good_observer = folder.read("observer.txt");
  folder.write("observer.txt", "50\n35\nsixty\n");
  window_under_test w(folder.path());
  ASSERT_EQ(w.errors.size(), 1);
  EXPECT_TRUE(w.errors[0].contains("observer.txt:3:")) << w.errors[0].toStdString();
  EXPECT_EQ(w.form.memo_text(), w.errors[0]);

  // Start reads the files again, and fails the same way, writing nothing.
  w.key(Qt::Key_Return);
  EXPECT_EQ(w.errors.size(), 2);
  EXPECT_FALSE(w.form.running());
  EXPECT_TRUE(w.form.Button1->isEnabled());
  EXPECT_TRUE(none_of_the_bitmaps_in(folder.path()));

  folder.write("observer.txt", good_observer);
  w.run_whole();
  EXPECT_EQ(w.errors.size(), 2);
  // The Start that failed ran nothing and is not counted.
  EXPECT_EQ(w.form.last_result().number, 1);
  expect_files_of_psse_run(folder);
}

TEST(Window, ReplayShowsEachStepsTraceRowAndTheExportIsTheTrace) {
  scenario_folder folder;
  folder.copy_bundled();
  window_under_test w(folder.path());
  EXPECT_FALSE(w.form.replay()->isEnabled());
  w.run_whole();
  ASSERT_TRUE(w.form.replay()->isEnabled());
  QSlider* slider = w.form.replay()->slider();
  EXPECT_EQ(slider->maximum(), 1167);
  slider->setValue(99);
  const std::string trace = headless_bundled().read("trace.csv");
  // Line 101 of the trace: its header, then k = 1 to 100.
  std::size_t at = 0;
  for (int line = 0; line < 100; ++line) at = trace.find('\n', at) + 1;
  const std::string row_100 = trace.substr(at, trace.find('\n', at) - at);
  EXPECT_EQ(w.form.replay()->shown_fields().join(",").toStdString(), row_100);

  QString problem;
  ASSERT_TRUE(w.form.export_trace(folder.path() / "exported.csv", problem))
      << problem.toStdString();
  EXPECT_EQ(folder.read("exported.csv"), trace);
  // A folder cannot be written over: said, nothing made.
  EXPECT_FALSE(w.form.export_trace(folder.path(), problem));
  EXPECT_TRUE(problem.contains(qpath(folder.path()))) << problem.toStdString();
}

TEST(Window, TheSpeedAndTheFoldersAreRemembered) {
  scenario_folder first, second;
  first.copy_bundled();
  second.copy_bundled();
  {
    window_under_test w(first.path());
    w.key(Qt::Key_Minus);
    w.key(Qt::Key_Minus);
    EXPECT_EQ(w.form.findChild<QComboBox*>("Speed")->currentIndex(), fastest_speed - 2);
    w.form.open_folder(second.path());
    EXPECT_TRUE(w.form.windowTitle().startsWith(qpath(second.path())));
  }
  window_under_test w(first.path());
  EXPECT_EQ(w.form.findChild<QComboBox*>("Speed")->currentIndex(), fastest_speed - 2);
  const window_memory memory = load_window_memory();
  ASSERT_GE(memory.recent_folders.size(), 2);
  EXPECT_EQ(memory.recent_folders[0], qpath(first.path()));
  EXPECT_EQ(memory.recent_folders[1], qpath(second.path()));
  w.form.set_speed(fastest_speed);
}

TEST(Window, F1ListsTheKeysWithoutStoppingAnything) {
  scenario_folder folder;
  folder.copy_bundled();
  window_under_test w(folder.path());
  w.key(Qt::Key_F1);
  const auto* keys = w.form.findChild<QMessageBox*>("Keys");
  ASSERT_NE(keys, nullptr);
  EXPECT_FALSE(keys->isModal());
  for (const char* listed : {"Esc", "Space, Return", "Ctrl+O", "Ctrl+Q", "F1"}) {
    EXPECT_TRUE(keys->text().contains(listed)) << listed;
  }
  // The list stays open beside a run.
  w.form.activateWindow();
  w.form.Button1->setFocus();
  w.run_whole();
  EXPECT_EQ(w.form.last_result().run.reason, run_end::controller_finished);
}

TEST(WindowScreenshot, SavesThePictureAndTheRunsFilesInTheOutputFolder) {
  scenario_folder config, out;
  config.copy_bundled();
  const std::filesystem::path shot = out.path() / "window.png";
  const command_result r = run_command(
      {"--dir", qpath(config.path()), "--out", qpath(out.path()), "--screenshot", qpath(shot)});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(QImage(qpath(shot), "PNG").isNull());
  EXPECT_TRUE(all_bitmaps_in(out.path()));
  EXPECT_TRUE(std::filesystem::exists(out.path() / "info.txt"));
  EXPECT_TRUE(none_of_the_bitmaps_in(config.path()));
}

// Nobody is there to close a dialog: the error goes to standard error.
TEST(WindowScreenshot, BrokenConfigurationEndsWith2NamingFileAndLine) {
  scenario_folder folder;
  folder.copy_bundled();
  folder.write("observer.txt", "50\n35\nsixty\n");
  const std::filesystem::path shot = folder.path() / "window.png";
  const command_result r =
      run_command({"--dir", qpath(folder.path()), "--screenshot", qpath(shot)});
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_NE(r.err.find("observer.txt:3:"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(shot));
}

}  // namespace
}  // namespace psse

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // 120 dots per inch, unscaled: a display unlike the toolkit's default.
  qputenv("QT_FONT_DPI", "120");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  // Outside a desktop session nobody provides the toolkit's runtime
  // folder; and what the window remembers goes to a folder of the tests.
  QTemporaryDir runtime, config;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  }
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
