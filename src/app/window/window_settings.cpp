/*
 * Loads and saves the window's memory through QSettings, and keeps the list of recent folders in
 * order. Loading and saving must use the same format, scope and key names, or saved values would
 * not be found again.
 */
#include "app/window/window_settings.h"

#include <QSettings>

namespace psse {

namespace {

// An INI file under the user's configuration folder ($XDG_CONFIG_HOME).
constexpr QSettings::Format format = QSettings::IniFormat;

}  // namespace

window_memory load_window_memory() {
  QSettings s(format, QSettings::UserScope, "psse", "psse");
  window_memory memory;
  memory.recent_folders = s.value("window/recent_folders").toStringList();
  memory.speed = s.value("window/speed", -1).toInt();
  return memory;
}

void save_window_memory(const window_memory& memory) {
  QSettings s(format, QSettings::UserScope, "psse", "psse");
  s.setValue("window/recent_folders", memory.recent_folders);
  s.setValue("window/speed", memory.speed);
}

QStringList with_recent_folder(const QStringList& folders, const QString& folder) {
  QStringList result{folder};
  for (const QString& f : folders) {
    // The size counts the new folder too: with eight remembered, opening a ninth keeps it and the
    // first seven, while reopening the third just moves it to the front.
    if (f != folder && result.size() < remembered_folders) result << f;
  }
  return result;
}

}  // namespace psse
