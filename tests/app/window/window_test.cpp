// The window, driven as a user would: open it on a folder, click Start,
// click the background, close it during a run. The display has 120 dots per
// inch, not the toolkit's default: the saved files must not depend on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/run/scenario_folder.h"
#include "app/window/Unit1.h"

namespace psse {
namespace {

using psse::test_support::read_file;
using psse::test_support::scenario_folder;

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
  }
  void click_start() { QTest::mouseClick(form.Button1, Qt::LeftButton); }
  void click_background() {
    QTest::mouseClick(form.centralWidget(), Qt::LeftButton, {}, QPoint(700, 25));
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
  return true;
}

TEST(Window, OpensWithTitleButtonAndMemo) {
  scenario_folder folder;
  folder.write_small(6, 2, "g 5 5 0.7\n", 1);
  window_under_test w(folder.path());
  EXPECT_EQ(w.form.windowTitle(), "Probabilistic Set-membership State Estimation");
  EXPECT_EQ(w.form.Button1->text(), "Start");
  EXPECT_TRUE(w.form.Button1->isVisible());
  EXPECT_EQ(w.form.memo_text(), "Memo1");
  EXPECT_EQ(w.form.Memo1->toPlainText(), "Memo1");
  for (const pane_entry& entry : pane_layout) {
    const auto* image = w.form.findChild<QWidget*>(entry.control);
    ASSERT_NE(image, nullptr) << entry.control;
    EXPECT_EQ(image->size(), QSize(entry.width, entry.height)) << entry.control;
  }
  EXPECT_EQ(w.form.findChild<QPushButton*>("Button1"), w.form.Button1);
  EXPECT_EQ(w.form.findChild<QPlainTextEdit*>("Memo1"), w.form.Memo1);
  EXPECT_TRUE(w.errors.isEmpty());
  EXPECT_EQ(w.form.status_line(), "");
}

// The folder shows as it was given; "." in full, which says more.
TEST(Window, ShowsTheConfigurationFolderAsGiven) {
  scenario_folder folder;
  folder.write_small(6, 2, "g 5 5 0.7\n", 1);
  const std::filesystem::path here = std::filesystem::current_path();
  const std::filesystem::path relative = std::filesystem::relative(folder.path(), here);
  for (const auto& [given, shown] :
       {std::pair{relative, relative.string()}, std::pair{folder.path(), folder.path().string()}}) {
    window_under_test w(given);
    bool found = false;
    for (const QLabel* label : w.form.findChildren<QLabel*>()) {
      found = found || label->text() == QString::fromStdString("Configuration: " + shown);
    }
    EXPECT_TRUE(found) << given;
  }
  std::filesystem::current_path(folder.path());
  {
    window_under_test w(".");
    bool found = false;
    for (const QLabel* label : w.form.findChildren<QLabel*>()) {
      found = found ||
              label->text() == QString::fromStdString("Configuration: " + folder.path().string());
    }
    EXPECT_TRUE(found);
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
  w.form.Button1Click();
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "info.txt"));
  EXPECT_TRUE(w.form.status_line().contains("q = 6 is not less than m = 6"));
}

// Only the bottom wall: the run's warning joins the configuration's.
TEST(Window, OpenBasinIsWarnedOnTheStatusLine) {
  scenario_folder folder;
  folder.write_small(4, 4, "u 0 0 0.2\n", 1);
  folder.write("auv.txt", "12\n1\n7.5\n10\n0\n0 0 10 0\n");
  window_under_test w(folder.path());
  w.form.Button1Click();
  EXPECT_TRUE(w.form.status_line().contains(
      "auv.txt: warning: a sonar beam met no wall: the basin is not closed"))
      << w.form.status_line().toStdString();
  EXPECT_TRUE(w.errors.isEmpty());
}

TEST(Window, StartRunsTheExperimentAndTheBackgroundShowsTheButtonAgain) {
  scenario_folder folder;
  folder.copy_bundled();
  window_under_test w(folder.path());
  w.click_start();
  EXPECT_FALSE(w.form.Button1->isVisible());
  EXPECT_TRUE(all_bitmaps_in(folder.path()));
  EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join("\n").toStdString();

  // The report's exact layout: a blank on both sides of every line break.
  static const QRegularExpression report(
      "^t = [0-9.]+ \r\n m = 50 \r\n q = 35 \r\n Number of outliers = [0-9]+ \r\n "
      "alpha_bk = [0-9.E-]+ \r\n bk = [0-9.E-]+ \r\n $");
  EXPECT_TRUE(report.match(w.form.memo_text()).hasMatch()) << w.form.memo_text().toStdString();

  w.click_background();
  EXPECT_TRUE(w.form.Button1->isVisible());
}

TEST(Window, SecondStartDrawsOverTheFirstAndContinuesTheController) {
  scenario_folder folder;
  folder.copy_bundled();
  window_under_test w(folder.path());
  w.click_start();
  EXPECT_TRUE(w.form.context().ctrl.finished());
  // The range pane is never cleared: what the first run drew stays.
  const QImage after_first = w.form.context().panes[range_pane].image().copy();

  w.click_background();
  w.click_start();
  // The controller ended its list in the first run: only the start-up of
  // m + 1 = 51 steps now.
  EXPECT_EQ(w.form.last_result().run.k, 51);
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

TEST(Window, WritesTheSameFilesAsTheCommandLineRunner) {
  // Else the comparison would not show what the display changes.
  ASSERT_NE(QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX(), 3937);
  scenario_folder in_window, headless;
  in_window.copy_bundled();
  headless.copy_bundled();
  {
    window_under_test w(in_window.path());
    w.click_start();
    ASSERT_TRUE(w.errors.isEmpty()) << w.errors.join("\n").toStdString();
  }
  const command_result r = run_command({"run", "--dir", qpath(headless.path())});
  ASSERT_EQ(r.exit_code, 0) << r.err;

  EXPECT_EQ(in_window.read("info.txt"), headless.read("info.txt"));
  for (const pane_entry& entry : pane_layout) {
    EXPECT_EQ(in_window.read(entry.bitmap), headless.read(entry.bitmap)) << entry.bitmap;
  }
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
  EXPECT_FALSE(std::filesystem::exists(config.path() / "info.txt"));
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

TEST(Window, ConfigurationErrorIsShownAndTheWindowStaysUsable) {
  scenario_folder folder;
  folder.copy_bundled();
  const std::string good_observer = folder.read("observer.txt");
  folder.write("observer.txt", "50\n35\nsixty\n");
  window_under_test w(folder.path());
  ASSERT_EQ(w.errors.size(), 1);
  EXPECT_TRUE(w.errors[0].contains("observer.txt:3:")) << w.errors[0].toStdString();
  EXPECT_EQ(w.form.memo_text(), w.errors[0]);

  // Start reads the files again, and fails the same way, writing nothing.
  w.click_start();
  EXPECT_EQ(w.errors.size(), 2);
  EXPECT_TRUE(w.form.Button1->isVisible());
  EXPECT_TRUE(none_of_the_bitmaps_in(folder.path()));

  // Mended, the next Start runs, building the controller it never had.
  folder.write("observer.txt", good_observer);
  w.click_start();
  EXPECT_EQ(w.errors.size(), 2);
  EXPECT_TRUE(all_bitmaps_in(folder.path()));
  EXPECT_TRUE(w.form.context().ctrl.finished());
}

TEST(Window, ClosingDuringARunStopsItAndSavesNothing) {
  scenario_folder folder;
  folder.copy_bundled();
  window_under_test w(folder.path());
  QTimer::singleShot(200, &w.form, [&] { w.form.close(); });
  w.click_start();
  EXPECT_EQ(w.form.last_result().run.reason, run_end::cancelled);
  // A whole run ends when the controller has reached its last waypoint.
  EXPECT_FALSE(w.form.context().ctrl.finished());
  EXPECT_TRUE(none_of_the_bitmaps_in(folder.path()));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "info.txt"));
}

}  // namespace
}  // namespace psse

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // 120 dots per inch, unscaled: a display unlike the toolkit's default.
  qputenv("QT_FONT_DPI", "120");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  // Outside a desktop session nobody provides the toolkit's runtime folder.
  QTemporaryDir runtime;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
