/*
 * Runs the Qt application around the main window, either for a person or to take one picture.
 * open_window builds the QApplication first, since widgets need one, then hands over to
 * show_window or take_screenshot, and the status of the event loop becomes the return value. For a
 * picture, a timer presses Start and on_run_end saves the image and ends the loop.
 */
#include "app/window/window_app.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSlider>
#include <QStringList>
#include <QTimer>
#include <exception>
#include <iostream>

#include "app/window/Unit1.h"
#include "app/window/replay_panel.h"

namespace psse {

namespace {

// Maximised where a window manager does it; the screen's size anyway.
void show_maximised(TForm1& form) {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    form.resize(screen->availableGeometry().size());
  }
  form.showMaximized();
}

// The form is built inside the try, so an exception from its constructor becomes a dialog and
// status 1.
int show_window(const window_options& options) {
  try {
    TForm1 form(options.request);
    show_maximised(form);
    return QApplication::exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, application_title, QString::fromUtf8(e.what()));
    return 1;
  }
}

void print_errors(const QStringList& errors) {
  std::cerr << errors.join("\n").toStdString() << "\n";
}

// Returns 2 when opening already reported errors, 1 when the run does not start, reports an error
// or the picture cannot be saved, and 0 once it is saved. errors is declared before the form
// because the form's handler keeps a reference to it.
int take_screenshot(const window_options& options, const std::filesystem::path& file) {
  QStringList errors;
  TForm1 form(options.request, [&errors](const QString& message) { errors << message; });
  // Opening read every configuration file: what failed there is the
  // configuration's.
  if (!errors.isEmpty()) {
    print_errors(errors);
    return 2;
  }
  show_maximised(form);
  form.on_run_end = [&] {
    if (options.screenshot_view == "plots") form.show_view(window_view::plots);
    if (options.screenshot_view == "replay") {
      QSlider* slider = form.replay()->slider();
      // Whole-number division: a maximum of 100 puts the slider at 33.
      slider->setValue(slider->maximum() / 3);
    }
    // Lets the change of view and pending repaints happen before the window is grabbed.
    QApplication::processEvents();
    if (!errors.isEmpty()) {
      print_errors(errors);
      QApplication::exit(1);
      return;
    }
    const bool saved = form.grab().save(QString::fromStdString(file.string()), "PNG");
    if (!saved) std::cerr << file.string() << ": cannot save the picture\n";
    QApplication::exit(saved ? 0 : 1);
  };
  // Fires only once exec() is running, which matters because exit() has no effect before the loop
  // starts.
  QTimer::singleShot(500, &form, [&] {
    form.Button1Click();
    if (!form.running()) {
      print_errors(errors);
      QApplication::exit(1);
    }
  });
  return QApplication::exec();
}

}  // namespace

int open_window(int& argc, char** argv, const window_options& options) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(application_title);
  // The desktop's entry (packaging/psse.desktop) and its icon, for the window.
  QApplication::setDesktopFileName("psse");
  if (options.screenshot) return take_screenshot(options, *options.screenshot);
  return show_window(options);
}

}  // namespace psse
