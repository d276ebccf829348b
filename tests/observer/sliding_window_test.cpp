#include "observer/sliding_window.h"

#include <gtest/gtest.h>

#include <deque>
#include <numeric>

namespace psse {
namespace {

// Against a deque, through wrap-arounds and growth while the ring is
// wrapped: windows of 3, 8 (the first ring's size exactly) and 21 entries.
TEST(SlidingWindow, KeepsTheOrderOfADequeThroughWrapsAndGrowth) {
  for (const int length : {3, 8, 21}) {
    sliding_window<int> ring;
    std::deque<int> expected;
    for (int step = 0; step < 100; ++step) {
      ring.push_back(step);
      expected.push_back(step);
      if (static_cast<int>(expected.size()) > length) {
        ring.pop_front();
        expected.pop_front();
      }
      ASSERT_EQ(ring, expected) << "length " << length << ", step " << step;
      ASSERT_EQ(ring.front(), expected.front());
      ASSERT_EQ(ring.back(), expected.back());
    }
    EXPECT_EQ(std::accumulate(ring.begin(), ring.end(), 0),
              std::accumulate(expected.begin(), expected.end(), 0));
  }
}

TEST(SlidingWindow, ClearEmptiesAndEqualityNeedsTheSameEntries) {
  sliding_window<double> w{1, 2, 3};
  EXPECT_EQ(w, (std::deque<double>{1, 2, 3}));
  EXPECT_FALSE(w == (std::deque<double>{1, 2}));
  EXPECT_FALSE(w == (std::deque<double>{1, 2, 4}));
  sliding_window<double> copy = w;
  w[1] = 5;
  EXPECT_EQ(copy, (std::deque<double>{1, 2, 3}));  // a copy owns its entries
  w.clear();
  EXPECT_TRUE(w.empty());
  w.push_back(7);
  EXPECT_EQ(w, (std::deque<double>{7}));
}

}  // namespace
}  // namespace psse
