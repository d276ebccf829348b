/*
 * Checks the generator against a short list of known draws, then against the same recurrence
 * computed in 64 bits, and checks that a new run starts from state 1.
 */
#include "vehicle/random_generator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vehicle/test_run.h"

namespace psse {
namespace {

// For the first draw the state becomes 22695478, and 22695478 >> 16 is 346.
TEST(RandomGeneratorTest, FirstDrawsFromStateOneAreTheReferenceStream) {
  // Worked out by hand from state = state * 22695477 + 1 modulo 2^32 and
  // (state >> 16) & 0x7FFF, starting at 1.
  const std::vector<int> expected = {346, 130, 10982, 1090, 11656, 7117, 17595, 6415, 22948, 31126};
  random_generator rng;
  ASSERT_EQ(rng.state, 1u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(rng.draw(), expected[i]) << "draw " << i + 1;
  }
}

TEST(RandomGeneratorTest, LongStreamMatchesWideArithmeticAndStaysInRange) {
  random_generator rng;
  std::uint64_t state = 1;
  for (int i = 1; i <= 100000; ++i) {
    // The state stays below 2^32 and the factor below 2^25, so the product fits in 64 bits before
    // the reduction.
    state = (state * 22695477ull + 1ull) % (1ull << 32);
    const int expected = static_cast<int>((state >> 16) & 0x7FFFull);
    const int r = rng.draw();
    ASSERT_EQ(r, expected) << "draw " << i;
    ASSERT_GE(r, 0);
    ASSERT_LE(r, random_generator::max);
    // A draw shows 15 of the 32 state bits, so the whole state is compared too.
    ASSERT_EQ(rng.state, state) << "draw " << i;
  }
}

TEST(RandomGeneratorTest, FreshRunContextStartsAtStateOne) {
  EXPECT_EQ(test_support::test_run(false).rng.state, 1u);
  EXPECT_EQ(test_support::test_run(true).rng.state, 1u);
}

}  // namespace
}  // namespace psse
