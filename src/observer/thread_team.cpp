#include "observer/thread_team.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace psse {

namespace {

using spin_clock = std::chrono::steady_clock;

// How long a member waits awake for the next job before it sleeps. A run's
// passes and steps follow one another within microseconds, so its members
// stay awake through the run; once the run pauses, or ends, they sleep.
constexpr auto spin_time = std::chrono::microseconds(200);

// Spins while `word` holds `old`, then sleeps until it does not; returns
// what it holds. `sleepers` counts the threads asleep on it, so that the
// thread that moves it wakes them only when there are some.
std::uint32_t await_change(std::atomic<std::uint32_t>& word, std::uint32_t old,
                           std::atomic<int>& sleepers) {
  const spin_clock::time_point until = spin_clock::now() + spin_time;
  for (unsigned k = 1;; ++k) {
    const std::uint32_t now = word.load(std::memory_order_acquire);
    if (now != old) return now;
    spin_pause();
    // Now and then the CPU is offered to whatever else may run on it: on a
    // machine busy with other work, that may be the member that holds the
    // tasks this one waits for.
    if (k % 64 == 0) {
      if (spin_clock::now() > until) break;
      std::this_thread::yield();
    }
  }
  // Counted first, read after: the mover either sees the sleeper or was
  // seen to have moved the word (both are sequentially consistent).
  sleepers.fetch_add(1);
  std::uint32_t now = word.load();
  while (now == old) {
    word.wait(old);
    now = word.load();
  }
  sleepers.fetch_sub(1, std::memory_order_relaxed);
  return now;
}

}  // namespace

thread_team::thread_team(int size) {
  const int helpers = std::max(size, 1) - 1;
  // Started with every signal held back: a thread inherits the mask.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  helpers_.reserve(static_cast<std::size_t>(helpers));
  for (int h = 0; h < helpers; ++h) {
    try {
      helpers_.emplace_back([this, member = h + 1] { serve(member); });
    } catch (const std::system_error&) {
      break;  // a smaller team does the same work
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

thread_team::~thread_team() {
  stopping_.store(true, std::memory_order_relaxed);
  generation_.fetch_add(1);
  generation_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

namespace {

// The job's word: its count of tasks above, its next task below. Each
// member claims by adding a block to it, and adds once more than it claims,
// so that `next` runs past the count by a block for each: the bits of
// `next` leave room for that, those of the count bound one job.
constexpr int next_width = 40;
constexpr std::uint64_t next_bits = (std::uint64_t{1} << next_width) - 1;
constexpr int most_tasks = (1 << 23) - 1;

std::uint64_t job_word(int count) { return static_cast<std::uint64_t>(count) << next_width; }

}  // namespace

void thread_team::run_blocks(int count, int block, block_call call, const void* task) {
  if (count <= 0) return;
  block = std::max(block, 1);
  // One block's worth is not worth waking anyone for.
  if (helpers_.empty() || count <= block) {
    call(task, 0, count, 0);
    return;
  }
  // More tasks than a job holds (never from the estimator, whose jobs are
  // a window's chains or a team's members) go as several jobs.
  for (int first = 0; first < count; first += most_tasks) {
    const int part = std::min(most_tasks, count - first);
    // No member reads the job before it has claimed a block of it, and
    // none can claim one of the last job, all of whose tasks are done.
    call_ = call;
    task_ = task;
    first_ = first;
    block_.store(block, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    tasks_.store(job_word(part), std::memory_order_release);
    generation_.fetch_add(1);
    if (sleeping_.load() > 0) generation_.notify_all();
    take_blocks(0);
    // Done once every task is: a member that comes late finds nothing left
    // to claim, and may claim a block of the next job as well as anyone.
    std::uint32_t done = done_.load(std::memory_order_acquire);
    while (done != static_cast<std::uint32_t>(part)) {
      done = await_change(done_, done, caller_sleeping_);
    }
  }
}

void thread_team::take_blocks(int member) {
  for (;;) {
    // Whatever block size is read (a member that comes late may read the
    // last job's), the tasks claimed are the ones from `begin`, of the job
    // the word holds now, and no other member claims them too.
    const int block = block_.load(std::memory_order_relaxed);
    const std::uint64_t word =
        tasks_.fetch_add(static_cast<std::uint64_t>(block), std::memory_order_acq_rel);
    const auto count = static_cast<std::int64_t>(word >> next_width);
    const auto begin = static_cast<std::int64_t>(word & next_bits);
    if (begin >= count) return;
    const auto end = std::min(begin + block, count);
    call_(task_, first_ + static_cast<int>(begin), first_ + static_cast<int>(end), member);
    const auto finished = static_cast<std::uint32_t>(end - begin);
    if (done_.fetch_add(finished) + finished == static_cast<std::uint32_t>(count) &&
        caller_sleeping_.load() > 0) {
      done_.notify_one();
    }
  }
}

void thread_team::serve(int member) {
  pthread_setname_np(pthread_self(), team_thread_name);
  std::uint32_t seen = 0;
  for (;;) {
    seen = await_change(generation_, seen, sleeping_);
    if (stopping_.load(std::memory_order_relaxed)) return;
    take_blocks(member);
  }
}

thread_team& team_slot::of_size(int size) {
  if (!team_ || asked_ != size) {
    team_.reset();
    team_ = std::make_unique<thread_team>(size);
    asked_ = size;
  }
  return *team_;
}

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The bundled run (m = 50) gains up to about 10 threads and no more beyond;
// at m = 200 every thread up to 14 still gains.
constexpr int chains_per_thread = 5;

int threads_for_window(int m) { return std::clamp(m / chains_per_thread, 1, usable_cpus()); }

}  // namespace psse
