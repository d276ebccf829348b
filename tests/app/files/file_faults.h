// File operations that fail, or kill the process, at a chosen call: for the
// tests of what a staged file leaves behind.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include "app/files/staged_file.h"

namespace psse::test_support {

// The real calls, each first shown to the hook by name: when the hook
// returns true the call fails instead, with the errno the hook set. A
// failing close still releases its descriptor, as the system's does.
inline file_ops hooked(const std::function<bool(const std::string& call)>& hook) {
  const file_ops real = posix_file_ops();
  return {
      [=](const char* p, int flags, mode_t mode) {
        return hook("open") ? -1 : real.open(p, flags, mode);
      },
      [=](int fd, void* d, std::size_t n) {
        return hook("read") ? ssize_t{-1} : real.read(fd, d, n);
      },
      [=](int fd, const void* d, std::size_t n) {
        return hook("write") ? ssize_t{-1} : real.write(fd, d, n);
      },
      [=](int fd) { return hook("fsync") ? -1 : real.fsync(fd); },
      [=](int fd) {
        if (!hook("close")) return real.close(fd);
        const int error = errno;
        real.close(fd);
        errno = error;
        return -1;
      },
      [=](const char* from, const char* to) { return hook("rename") ? -1 : real.rename(from, to); },
      [=](const char* p) { return hook("unlink") ? -1 : real.unlink(p); },
  };
}

// Writes at most a few bytes a call, as a device may: every file takes
// several writes, so that faults and kills also land inside a file.
inline constexpr std::size_t bytes_a_write = 5;

inline file_ops with_short_writes(file_ops ops) {
  ops.write = [write = ops.write](int fd, const void* d, std::size_t n) {
    return write(fd, d, std::min(n, bytes_a_write));
  };
  return ops;
}

// The operations, with short writes, failing with `error` at the call of
// kind `call` numbered `at`, counting from 1; `seen` counts those calls.
inline file_ops failing_at(const std::string& call, int at, int error, int& seen) {
  return with_short_writes(hooked([&seen, call, at, error](const std::string& c) {
    if (c != call || ++seen != at) return false;
    errno = error;
    return true;
  }));
}

// Runs the work in a child process: its exit status, or minus the signal
// that ended it.
inline int in_child(const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(work());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

// The operations, with short writes, killing the process with no clean-up
// at the call numbered `at`, counting from 1.
inline file_ops killing_at(int at) {
  auto calls = std::make_shared<int>(0);
  return with_short_writes(hooked([calls, at](const std::string&) {
    if (++*calls == at) ::kill(::getpid(), SIGKILL);
    return false;
  }));
}

}  // namespace psse::test_support
