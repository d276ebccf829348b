/*
 * Opens the main window on a folder and runs the event loop, turning an exception while the form
 * is set up into a dialog and status 1. With a screenshot path, a timer presses Start, saves the
 * picture and ends the loop.
 */
#include "app/window_app.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <exception>

#include "app/Unit1.h"

namespace psse {

namespace {

// The events are processed before the grab so that pending repaints reach the picture. The status
// is 0 only when the file was saved.
void take_screenshot(TForm1& form, const std::filesystem::path& file) {
  form.Button1Click();
  form.FormClick();
  QApplication::processEvents();
  const bool saved = form.grab().save(QString::fromStdString(file.string()), "PNG");
  QApplication::exit(saved ? 0 : 1);
}

}  // namespace

int open_window(int& argc, char** argv, const window_options& options) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(application_title);
  try {
    TForm1 Form1({options.dir, options.dir});
    // Maximised where a window manager does it; the screen's size anyway.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      Form1.resize(screen->availableGeometry().size());
    }
    Form1.showMaximized();
    if (options.screenshot) {
      // The lambda holds references to Form1 and options, both of which outlive the exec() below.
      QTimer::singleShot(500, &Form1, [&] { take_screenshot(Form1, *options.screenshot); });
    }
    return QApplication::exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, application_title, QString::fromUtf8(e.what()));
    return 1;
  }
}

}  // namespace psse
