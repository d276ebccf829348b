/*
 * Blocks SIGINT for the object's lifetime and polls for it through a signalfd.
 */
#include "app/run/interrupt_watch.h"

#include <sys/signalfd.h>
#include <unistd.h>

namespace psse {

namespace {

sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

interrupt_watch::interrupt_watch() {
  const sigset_t set = interrupt_set();
  // Without a descriptor, Ctrl-C keeps its usual effect.
  if (pthread_sigmask(SIG_BLOCK, &set, &previous_mask_) != 0) return;
  // Non-blocking, so that a poll with no interrupt pending returns at once.
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

interrupt_watch::~interrupt_watch() {
  if (fd_ < 0) return;
  // Reading takes the pending signal away; otherwise restoring the mask would deliver it.
  interrupted();
  ::close(fd_);
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

bool interrupt_watch::interrupted() {
  if (fd_ < 0 || seen_) return seen_;
  signalfd_siginfo info;
  while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) seen_ = true;
  return seen_;
}

}  // namespace psse
