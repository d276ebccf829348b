/*
 * Opens one kernel event that counts from construction on, and reads its running total, so a
 * caller takes the difference of two reads. The descriptor is the whole state: a failed open or
 * read leaves it at -1 with a reason kept, and later reads return -1 without trying again.
 */
#include "bench/instruction_counter.h"

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace psse::bench {

namespace {

// The value with the times the counter was enabled and actually counting:
// a multiplexed or never-scheduled counter shows in the second.
struct counter_value {
  // The order is the kernel's: read_format below makes a read return the value, then the enabled
  // time, then the running time.
  std::uint64_t value = 0, time_enabled = 0, time_running = 0;
};

}  // namespace

instruction_counter::instruction_counter() {
  perf_event_attr attr{};
  attr.size = sizeof attr;
  attr.type = PERF_TYPE_HARDWARE;
  attr.config = PERF_COUNT_HW_INSTRUCTIONS;
  attr.exclude_kernel = 1;
  attr.exclude_hv = 1;
  attr.read_format = PERF_FORMAT_TOTAL_TIME_ENABLED | PERF_FORMAT_TOTAL_TIME_RUNNING;
  // This thread, on any processor.
  const long fd = syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0);
  if (fd < 0) {
    why_ = std::string("perf_event_open: ") + std::strerror(errno);
    return;
  }
  fd_ = static_cast<int>(fd);
}

instruction_counter::~instruction_counter() {
  if (fd_ >= 0) close(fd_);
}

// Needs an open descriptor. The caller builds the reason first, so close cannot change the errno
// it quotes.
void instruction_counter::give_up(std::string why) {
  close(fd_);
  fd_ = -1;
  why_ = std::move(why);
}

long long instruction_counter::read() {
  if (fd_ < 0) return -1;
  counter_value v;
  if (::read(fd_, &v, sizeof v) != static_cast<ssize_t>(sizeof v)) {
    give_up(std::string("reading the counter: ") + std::strerror(errno));
    return -1;
  }
  if (v.time_enabled > 0 && v.time_running == 0) {
    give_up("the counter never ran (no hardware counter behind it)");
    return -1;
  }
  return static_cast<long long>(v.value);
}

}  // namespace psse::bench
