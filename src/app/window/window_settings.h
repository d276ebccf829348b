// What the window remembers from one session to the next: the scenario
// folders opened last and the chosen speed. Only the window's own choices:
// nothing of an experiment is kept here.
#pragma once

#include <QStringList>

namespace psse {

inline constexpr int remembered_folders = 8;

struct window_memory {
  QStringList recent_folders;  // newest first
  int speed = -1;              // -1: none chosen yet
};

window_memory load_window_memory();
void save_window_memory(const window_memory& memory);

// The folder first, once, then at most remembered_folders of the others.
QStringList with_recent_folder(const QStringList& folders, const QString& folder);

}  // namespace psse
