// Instructions retired in user space by the calling thread, read through
// perf_event_open. Virtual machines rarely expose the hardware counters, and
// a kernel may forbid them (perf_event_paranoid): the counter then says it is
// unavailable and why, and a benchmark reports that instead of a number.
#pragma once

#include <string>

namespace psse::bench {

class instruction_counter {
 public:
  instruction_counter();  // opened and counting from here
  ~instruction_counter();
  instruction_counter(const instruction_counter&) = delete;
  instruction_counter& operator=(const instruction_counter&) = delete;

  bool available() const { return fd_ >= 0; }
  // Instructions since the counter was opened; -1 once unavailable. A
  // counter the kernel opened but never scheduled (no hardware behind it)
  // turns unavailable at its first read.
  long long read();
  // Empty while available.
  const std::string& why_unavailable() const { return why_; }

 private:
  void give_up(std::string why);

  int fd_ = -1;
  std::string why_;
};

}  // namespace psse::bench
