// The threads of one run's estimator, started once and kept for all its
// pavings. A pass of the window contraction is tens of microseconds of work:
// starting or waking threads for each would cost as much as the pass. Between
// passes the team's threads spin for a moment, then sleep until the next.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace psse {

// The name each started thread of a team goes by (in top -H, a debugger).
inline constexpr const char* team_thread_name = "psse-team";

class thread_team {
 public:
  // The calling thread of run() and size - 1 threads started here (fewer
  // if the system refuses one: size() says how many there are). Each
  // started thread holds every signal back, so that Ctrl-C reaches the
  // thread that watches for it. None is bound to a CPU: on a machine that
  // runs other work, a bound thread waits for its CPU while others are
  // idle, and the passes wait for it (three times as slow, measured).
  explicit thread_team(int size);
  // Wakes the threads, which end, and joins them.
  ~thread_team();
  thread_team(const thread_team&) = delete;
  thread_team& operator=(const thread_team&) = delete;

  int size() const { return static_cast<int>(helpers_.size()) + 1; }

  // Calls task(t, member) once for every t in [0, count): blocks of `block`
  // consecutive t, taken in increasing order by whichever member is free.
  // The caller is member 0, the others 1 to size() - 1; one member's calls
  // never overlap, so a task may use storage of its member's own. Returns
  // once every call has returned. A task must not throw (the program ends
  // if one does); one run() at a time.
  template <class Task>
  void run(int count, int block, const Task& task) {
    run_blocks(count, block, &call_block<Task>, &task);
  }

 private:
  using block_call = void (*)(const void* task, int begin, int end, int member) noexcept;

  template <class Task>
  static void call_block(const void* task, int begin, int end, int member) noexcept {
    const Task& t = *static_cast<const Task*>(task);
    for (int i = begin; i < end; ++i) t(i, member);
  }

  void run_blocks(int count, int block, block_call call, const void* task);
  void serve(int member);
  void take_blocks(int member);

  // The job: what to call, read only by a member that has claimed some of
  // its tasks, and how many tasks to claim at a time.
  block_call call_ = nullptr;
  const void* task_ = nullptr;
  int first_ = 0;  // of the tasks the job holds
  std::atomic<int> block_{1};
  std::atomic<bool> stopping_{false};

  // Each on a cache line of its own: the members spin on the first, claim
  // tasks from the second and count the tasks done in the third.
  alignas(64) std::atomic<std::uint32_t> generation_{0};  // one more for each job
  alignas(64) std::atomic<std::uint64_t> tasks_{0};       // the job's count, then its next task
  alignas(64) std::atomic<std::uint32_t> done_{0};        // tasks of the job done
  alignas(64) std::atomic<int> sleeping_{0};              // members asleep on generation_
  std::atomic<int> caller_sleeping_{0};                   // run() asleep on done_

  std::vector<std::thread> helpers_;
};

// Where a workspace keeps its team: made when a paving first asks for one,
// made again for another size. A copied workspace starts without one and
// an assigned one keeps its own: threads are storage, not a value.
class team_slot {
 public:
  team_slot() = default;
  team_slot(const team_slot&) {}
  team_slot& operator=(const team_slot&) { return *this; }
  team_slot(team_slot&&) noexcept = default;
  team_slot& operator=(team_slot&&) noexcept = default;

  // A team of `size` members asked for (it may have fewer, see thread_team).
  thread_team& of_size(int size);
  // Ends the team's threads, if there are any.
  void release() { team_.reset(); }

 private:
  std::unique_ptr<thread_team> team_;
  int asked_ = 0;
};

// A moment's wait in a loop that spins on memory another thread writes.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// The k-th moment of a wait on another member: a pause, and now and then
// the CPU offered to whatever else may run on it, which on a busy machine
// may be the member waited for.
inline void wait_a_moment(unsigned k) {
  if (k % 64 == 0) {
    std::this_thread::yield();
  } else {
    spin_pause();
  }
}

// The CPUs this process may run on (its affinity mask), at least 1.
int usable_cpus();

// The team for a window of m measurements: every usable CPU, up to one
// thread for each few of the window's chains. A pass has about m chains
// of work when a level has few boxes, as it has while tracking; beyond
// that many threads a pass is shorter than the waits it adds.
int threads_for_window(int m);

}  // namespace psse
