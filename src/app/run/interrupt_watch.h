// Ctrl-C during `psse run` stops the run at its next step, as closing the
// window does. The interrupt is held back and read from a file descriptor
// (signalfd) instead of caught by a handler, so no flag lives outside the
// runner and nothing is interrupted half-way: a set of results being saved
// is saved whole.
#pragma once

#include <signal.h>

namespace psse {

class interrupt_watch {
 public:
  interrupt_watch();
  // Drops an interrupt that was not asked about, then lets interrupts
  // through again as before.
  ~interrupt_watch();
  interrupt_watch(const interrupt_watch&) = delete;
  interrupt_watch& operator=(const interrupt_watch&) = delete;

  // Whether Ctrl-C was pressed since the watch began; stays true once seen.
  bool interrupted();

 private:
  int fd_ = -1;
  sigset_t previous_mask_{};
  bool seen_ = false;
};

}  // namespace psse
