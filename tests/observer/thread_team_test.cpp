#include "observer/thread_team.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

namespace psse {
namespace {

// Long enough for the team's threads to have gone to sleep.
void let_the_team_fall_asleep() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

TEST(ThreadTeam, RunsEveryTaskOnceOnAMemberOfTheTeam) {
  struct team_case {
    int size, count, block;
  };
  const team_case cases[] = {
      {1, 10, 1},    // no thread started: the caller does everything
      {3, 0, 1},     // nothing to do
      {3, 1, 1},     // one task, done by the caller alone
      {8, 3, 1},     // fewer tasks than members
      {8, 1000, 7},  // blocks that do not divide the tasks
      {4, 5, 100},   // one block holds them all
      {4, 50, 0},    // a block of nothing is a block of one
  };
  for (const team_case& c : cases) {
    thread_team team(c.size);
    ASSERT_GE(team.size(), 1);
    ASSERT_LE(team.size(), c.size);
    std::vector<std::atomic<int>> calls(static_cast<std::size_t>(c.count));
    std::atomic<int> strangers = 0;
    team.run(c.count, c.block, [&](int t, int member) {
      calls[static_cast<std::size_t>(t)].fetch_add(1);
      if (member < 0 || member >= team.size()) strangers.fetch_add(1);
    });
    for (int t = 0; t < c.count; ++t) {
      EXPECT_EQ(calls[static_cast<std::size_t>(t)].load(), 1)
          << "task " << t << " of " << c.count << ", team of " << c.size << ", block " << c.block;
    }
    EXPECT_EQ(strangers.load(), 0);
  }
}

// Each member's storage is its own only if no two tasks of one member ever
// run at once: busy work makes an overlap likely, were it possible.
TEST(ThreadTeam, OneMembersTasksNeverOverlap) {
  thread_team team(6);
  std::vector<std::atomic<bool>> busy(static_cast<std::size_t>(team.size()));
  std::atomic<int> overlaps = 0;
  for (int pass = 0; pass < 200; ++pass) {
    team.run(60, 2, [&](int t, int member) {
      std::atomic<bool>& mine = busy[static_cast<std::size_t>(member)];
      if (mine.exchange(true)) overlaps.fetch_add(1);
      volatile double sink = 0;
      for (int k = 0; k < 200 * (t % 5); ++k) sink = sink + k;
      mine.store(false);
    });
  }
  EXPECT_EQ(overlaps.load(), 0);
}

// As the estimator uses it: plain writes into each task's slot, combined by
// the caller in task order once run() returns, pass after pass, with and
// without the team asleep in between. Each pass's values are its own and
// the sums round with each term, so a slot left stale, skipped or read
// before its task wrote it shows.
TEST(ThreadTeam, SlotsCombinedInTaskOrderGiveTheOneThreadSums) {
  const auto value = [](int pass, int t) {
    return (t % 3 == 0 ? 1e16 : 1.0) * (t % 2 == 0 ? 1 : -1) + pass * 1e-3 + t;
  };
  std::vector<double> expected;
  for (int pass = 0; pass < 3000; ++pass) {
    const int count = 1 + (pass * 37) % 150;
    double sum = 0;
    for (int t = 0; t < count; ++t) sum += value(pass, t);
    expected.push_back(sum);
  }
  for (const int size : {2, 3, 8}) {
    thread_team team(size);
    std::vector<double> slots;
    for (int pass = 0; pass < static_cast<int>(expected.size()); ++pass) {
      const int count = 1 + (pass * 37) % 150;
      slots.assign(static_cast<std::size_t>(count), 0.0);
      team.run(count, 1 + pass % 4,
               [&](int t, int) { slots[static_cast<std::size_t>(t)] = value(pass, t); });
      double sum = 0;
      for (const double s : slots) sum += s;
      ASSERT_EQ(sum, expected[static_cast<std::size_t>(pass)]) << size << " members, pass " << pass;
      if (pass % 1000 == 999) let_the_team_fall_asleep();
    }
  }
}

// Every member takes one task and holds it until all have theirs, so each
// task runs on a member of its own: there each thread's signal mask and
// CPUs are seen. Ctrl-C must reach the thread that watches for it, and no
// thread is tied to a CPU that other work may hold.
TEST(ThreadTeam, EveryStartedThreadHoldsSignalsBackAndRunsAnywhere) {
  cpu_set_t process;
  ASSERT_EQ(sched_getaffinity(0, sizeof process, &process), 0);
  thread_team team(4);
  const int n = team.size();
  std::atomic<int> arrived = 0;
  std::vector<int> members(static_cast<std::size_t>(n), -1);
  std::vector<char> interrupt_held(static_cast<std::size_t>(n), 0);
  std::vector<cpu_set_t> masks(static_cast<std::size_t>(n));
  team.run(n, 1, [&](int t, int member) {
    const std::size_t slot = static_cast<std::size_t>(t);
    members[slot] = member;
    sigset_t held;
    pthread_sigmask(SIG_BLOCK, nullptr, &held);
    interrupt_held[slot] = sigismember(&held, SIGINT) == 1;
    sched_getaffinity(0, sizeof masks[slot], &masks[slot]);
    arrived.fetch_add(1);
    while (arrived.load() < n) std::this_thread::yield();
  });
  for (std::size_t t = 0; t < members.size(); ++t) {
    if (members[t] == 0) continue;  // the caller, left as it was
    EXPECT_TRUE(interrupt_held[t]) << "member " << members[t];
    EXPECT_TRUE(CPU_EQUAL(&masks[t], &process)) << "member " << members[t];
  }
  EXPECT_EQ(std::set<int>(members.begin(), members.end()).size(), members.size());
}

// The team ends whether its threads never saw a job, spin just after one,
// or sleep long after it.
TEST(ThreadTeam, EndsIdleWhateverItsThreadsAreDoing) {
  { thread_team never_used(5); }
  {
    thread_team just_used(5);
    just_used.run(100, 1, [](int, int) {});
  }
  {
    thread_team asleep(5);
    asleep.run(100, 1, [](int, int) {});
    let_the_team_fall_asleep();
  }
  SUCCEED();
}

// The paving asks its slot for the team at every paving: the same threads
// serve them all, and a copied workspace never shares them.
TEST(TeamSlot, KeepsOneTeamForOneSizeAndNeverCopiesIt) {
  team_slot slot;
  thread_team& first = slot.of_size(3);
  EXPECT_EQ(&slot.of_size(3), &first);
  team_slot copy = slot;
  EXPECT_NE(&copy.of_size(3), &first);
  team_slot assigned;
  thread_team& own = assigned.of_size(2);
  assigned = slot;
  EXPECT_EQ(&assigned.of_size(2), &own);
  EXPECT_EQ(slot.of_size(4).size(), 4);
  slot.release();
  EXPECT_EQ(slot.of_size(2).size(), 2);
}

}  // namespace
}  // namespace psse
