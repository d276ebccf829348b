/*
 * Checks relaxed_intersect, which narrows a window in place to the hull of its points lying in at
 * least a required number of members. A table of worked cases comes first, then seeded random
 * inputs compared with covered_hull, a slow count over candidate points that shares no code with
 * the function under test. When nothing is required, the reference is instead a hull of the
 * narrowed members. The box tests then check that each component gives what the interval version
 * would give on that component alone.
 */
#include "interval/relaxed_intersection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace psse {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const interval empty_interval;

// The constructor orders its bounds, which a NaN defeats: set them directly.
interval with_bounds(double a, double b) {
  interval I;
  I.inf = a;
  I.sup = b;
  // The flag must be cleared, or the member would be dropped as empty and its NaN bound would
  // never be put to the test.
  I.empty = false;
  return I;
}

// Takes the window by value because relaxed_intersect overwrites its argument; callers still hold
// the original for the reference and the failure message.
interval relaxed(interval window, int required, const std::vector<interval>& members) {
  relaxed_intersect(window, required, members);
  return window;
}

bool usable(const interval& m) { return !m.empty && !std::isnan(m.inf) && !std::isnan(m.sup); }

// Hull of the points of the window covered by at least `required` (>= 1)
// members. The covered set is a union of closed pieces whose ends are member
// bounds or window bounds, so those are the only candidates to try.
interval covered_hull(const interval& window, int required, std::span<const interval> members) {
  // The bounds of an empty window mean nothing, so they must not become candidates.
  if (window.empty) return interval();
  std::vector<double> candidates = {window.inf, window.sup};
  for (const interval& m : members) {
    if (!usable(m)) continue;
    // Bounds go in without narrowing. For window [2, 3] and member [0, 4] the candidates are 2, 3,
    // 0 and 4; the range check drops 0 and 4, and the window's own ends stand in for them.
    candidates.push_back(m.inf);
    candidates.push_back(m.sup);
  }
  // The flag is needed because the constructor orders its bounds: interval(inf, -inf) would come
  // out as the whole line, not as empty.
  bool found = false;
  double lo = inf, hi = -inf;
  for (double p : candidates) {
    if (p < window.inf || p > window.sup) continue;
    // Both comparisons include the ends, so [0, 1] and [1, 2] both count at p = 1 and touching
    // members overlap there.
    const auto count = std::count_if(members.begin(), members.end(), [p](const interval& m) {
      return usable(m) && m.inf <= p && p <= m.sup;
    });
    // Only valid for required >= 1. At zero the window ends would pass with no member over them,
    // giving the whole window where relaxed_intersect gives the hull of the members.
    if (count >= required) {
      found = true;
      lo = std::min(lo, p);
      hi = std::max(hi, p);
    }
  }
  return found ? interval(lo, hi) : interval();
}

// ------------------------------------------------------------ worked cases

struct relaxed_case {
  // Serves as trace, printed value and source of the test name, so labels must stay distinct once
  // punctuation and spaces become underscores.
  const char* what;
  interval window;
  // May be zero, negative or more than the number of members.
  int required;
  std::vector<interval> members;
  interval expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the raw
// bytes of the struct.
void PrintTo(const relaxed_case& c, std::ostream* os) { *os << c.what; }

class RelaxedIntersect : public ::testing::TestWithParam<relaxed_case> {};

TEST_P(RelaxedIntersect, Result) {
  const relaxed_case& c = GetParam();
  SCOPED_TRACE(c.what);
  EXPECT_EQ(relaxed(c.window, c.required, c.members), c.expected);
}

// Coverage is 1 on [0, 1), 2 on [1, 2), 3 on [2, 4], 2 on (4, 5] and 1 on (5, 6], which gives [2,
// 4], [1, 5] and [0, 6] for three, two and one required.
const std::vector<interval> three_staggered = {{0, 4}, {1, 5}, {2, 6}};

// The prefix puts these in the suite Cases/RelaxedIntersect, apart from the plain tests of the
// same name below. Where members stick out of the window, count after narrowing: in [2, 3], the
// members [0, 4], [0, 4] and [2.5, 2.8] already cover the lower end twice, so two required gives
// [2, 3] and three gives [2.5, 2.8].
INSTANTIATE_TEST_SUITE_P(
    Cases, RelaxedIntersect,
    ::testing::Values(
        relaxed_case{"all three", {-10, 10}, 3, three_staggered, {2, 4}},
        relaxed_case{"two of three", {-10, 10}, 2, three_staggered, {1, 5}},
        relaxed_case{"one of three", {-10, 10}, 1, three_staggered, {0, 6}},
        relaxed_case{"more than the members", {-10, 10}, 4, three_staggered, empty_interval},
        relaxed_case{"hull, not two pieces", {-10, 10}, 1, {{0, 1}, {5, 6}}, {0, 6}},
        relaxed_case{
            "empty member ignored", {-10, 10}, 2, {{0, 4}, {1, 5}, empty_interval}, {1, 4}},
        relaxed_case{"empty member does not count",
                     {-10, 10},
                     3,
                     {{0, 4}, {1, 5}, empty_interval},
                     empty_interval},
        relaxed_case{"no common point", {-10, 10}, 2, {{0, 1}, {2, 3}}, empty_interval},
        relaxed_case{"touching members overlap", {-10, 10}, 2, {{0, 1}, {1, 2}}, {1, 1}},
        relaxed_case{"touching chain", {-10, 10}, 2, {{0, 1}, {1, 2}, {2, 3}}, {1, 2}},
        relaxed_case{
            "identical members", {-10, 10}, 5, {{1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}}, {1, 2}},
        relaxed_case{"point members", {-10, 10}, 2, {{3, 3}, {3, 3}, {4, 4}}, {3, 3}},
        // Members are first narrowed to the window.
        relaxed_case{"members wider than the window", {2, 3}, 1, {{0, 4}, {1, 5}}, {2, 3}},
        relaxed_case{"both wider than the window", {2, 3}, 2, {{0, 4}, {1, 5}}, {2, 3}},
        relaxed_case{"wider than the window, too few", {2, 3}, 3, {{0, 4}, {1, 5}}, empty_interval},
        relaxed_case{"window end covered before any inner bound",
                     {2, 3},
                     2,
                     {{0, 4}, {0, 4}, {2.5, 2.8}},
                     {2, 3}},
        relaxed_case{"inner member needed", {2, 3}, 3, {{0, 4}, {0, 4}, {2.5, 2.8}}, {2.5, 2.8}},
        relaxed_case{"members partly outside", {0.5, 6}, 2, {{-5, 1}, {0, 8}}, {0.5, 1}},
        relaxed_case{"member outside the window", {-10, 3}, 1, {{0, 1}, {5, 6}}, {0, 1}},
        relaxed_case{"member touching the window", {2, 5}, 1, {{0, 2}}, {2, 2}},
        relaxed_case{"unbounded member", {-10, 10}, 1, {{-inf, inf}, {0, 1}}, {-10, 10}},
        relaxed_case{"unbounded member and another", {-10, 10}, 2, {{-inf, inf}, {0, 1}}, {0, 1}},
        relaxed_case{"point window", {3, 3}, 2, {{0, 4}, {3, 5}, {3.5, 6}}, {3, 3}},
        relaxed_case{"empty window stays empty", empty_interval, 1, three_staggered,
                     empty_interval},
        relaxed_case{"no members", {-10, 10}, 1, {}, empty_interval},
        relaxed_case{"no members, none required", {-10, 10}, 0, {}, empty_interval},
        relaxed_case{"no members, negative required", {-10, 10}, -1, {}, empty_interval},
        // With nothing required every bound counts: the hull of the members
        // as narrowed to the window.
        relaxed_case{"none required", {-10, 10}, 0, {{0, 1}, {5, 6}}, {0, 6}},
        relaxed_case{"negative required", {-10, 10}, -3, {{0, 1}, {5, 6}}, {0, 6}},
        relaxed_case{
            "none required, members beyond the window", {0, 10}, 0, {{-5, 1}, {5, 20}}, {0, 10}},
        // A bound that is not a number drops its member.
        relaxed_case{
            "NaN lower bound", {-10, 10}, 2, {{0, 4}, {1, 5}, with_bounds(nan, 3)}, {1, 4}},
        relaxed_case{"NaN upper bound does not count",
                     {-10, 10},
                     3,
                     {{0, 4}, {1, 5}, with_bounds(2, nan)},
                     empty_interval},
        relaxed_case{"NaN members only",
                     {-10, 10},
                     0,
                     {with_bounds(nan, nan), with_bounds(nan, 1)},
                     empty_interval}),
    [](const auto& test_case) {
      // GoogleTest accepts only letters, digits and underscores here. Each run of other characters
      // becomes one underscore, so "hull, not two pieces" turns into hull_not_two_pieces.
      std::string name;
      for (const char* p = test_case.param.what; *p != 0; ++p) {
        // The cast matters because isalnum is undefined for negative char values.
        if (std::isalnum(static_cast<unsigned char>(*p))) {
          name += *p;
        } else if (!name.empty() && name.back() != '_') {
          name += '_';
        }
      }
      return name;
    });

// ---------------------------------------------- against a brute-force count

// Bounds on a coarse grid half the time, so that members often share or
// touch bounds; sometimes an empty member or one with a NaN bound.
interval random_member(std::mt19937_64& rng, double lo, double hi) {
  // Three draws in forty give an unusable member: one empty, one with a NaN lower bound, one with
  // a NaN upper bound.
  const auto kind = rng() % 40;
  if (kind == 0) return interval();
  if (kind == 1) return with_bounds(nan, std::uniform_real_distribution<double>(lo, hi)(rng));
  if (kind == 2) return with_bounds(std::uniform_real_distribution<double>(lo, hi)(rng), nan);
  auto draw = [&] {
    if (rng() % 2 == 0) {
      // Grid spacing is one half: from -10 to 10 there are 40 steps, hence 41 grid points, and the
      // inclusive distribution can reach both ends.
      const auto steps = static_cast<long>(std::floor((hi - lo) * 2));
      std::uniform_int_distribution<long> step(0, steps);
      return lo + 0.5 * static_cast<double>(step(rng));
    }
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  // The two draws may be evaluated in either order; the constructor sorts the bounds, so the
  // interval is the same.
  return interval(draw(), draw());
}

std::vector<interval> random_members(std::mt19937_64& rng, double lo, double hi) {
  // Mostly small windows of measurements, sometimes hundreds of members.
  const std::size_t n = rng() % 10 == 0 ? rng() % 300 : rng() % 12;
  std::vector<interval> members;
  for (std::size_t j = 0; j < n; ++j) members.push_back(random_member(rng, lo, hi));
  return members;
}

int random_required(std::mt19937_64& rng, std::size_t members) {
  // Ranges from 1 to members + 1. The top value can never be met and must give an empty result;
  // zero is left out because covered_hull cannot handle it.
  return 1 + static_cast<int>(rng() % (members + 1));
}

TEST(RelaxedIntersect, MembersInsideTheWindowMatchTheCoverageCount) {
  // The fixed seed repeats the same sequence on each run, so the case number in a failure message
  // is enough to find it again.
  std::mt19937_64 rng(1234);
  for (int i = 0; i < 20000; ++i) {
    // Members are drawn from the same range as the window, so narrowing changes none of them and
    // only the counting is tested.
    const interval window(-10, 10);
    const std::vector<interval> members = random_members(rng, -10, 10);
    const int required = random_required(rng, members.size());
    const interval expected = covered_hull(window, required, members);
    ASSERT_EQ(relaxed(window, required, members), expected)
        << "case " << i << ", required " << required << ", " << members.size() << " members";
  }
}

TEST(RelaxedIntersect, MembersPartlyOutsideTheWindowMatchTheCountWithinIt) {
  std::mt19937_64 rng(5678);
  for (int i = 0; i < 20000; ++i) {
    std::uniform_real_distribution<double> end(-10, 10);
    const interval window(end(rng), end(rng));
    // Members reach up to 5 beyond the widest possible window, so many are cut by it and some miss
    // it altogether.
    const std::vector<interval> members = random_members(rng, -15, 15);
    const int required = random_required(rng, members.size());
    const interval expected = covered_hull(window, required, members);
    ASSERT_EQ(relaxed(window, required, members), expected)
        << "case " << i << ", window " << window << ", required " << required << ", "
        << members.size() << " members";
  }
}

TEST(RelaxedIntersect, NothingRequiredGivesTheHullOfTheNarrowedMembers) {
  std::mt19937_64 rng(91);
  for (int i = 0; i < 5000; ++i) {
    std::uniform_real_distribution<double> end(-10, 10);
    const interval window(end(rng), end(rng));
    const std::vector<interval> members = random_members(rng, -15, 15);
    // Starts empty and stays so when no usable member meets the window.
    interval expected;
    for (const interval& m : members) {
      if (usable(m)) expected = hull(expected, intersect(m, window));
    }
    // Gives 0, -1 or -2. The cast comes before the minus sign because negating the unsigned
    // remainder would wrap around.
    const int required = -static_cast<int>(rng() % 3);
    ASSERT_EQ(relaxed(window, required, members), expected) << "case " << i;
  }
}

// ------------------------------------------------------------- box version

box make_box(std::initializer_list<interval> components) {
  box B(static_cast<int>(components.size()));
  // Box components are numbered from 1.
  int i = 1;
  for (const interval& c : components) B[i++] = c;
  return B;
}

TEST(RelaxedIntersectBoxes, ComponentsAreIndependent) {
  // Agreement in x but not in y: an empty component, so an empty box.
  box X = make_box({{0, 10}, {0, 10}});
  // In x, [0, 2] and [1, 3] share [1, 2]; in y, [0, 2] and [5, 6] share nothing. The first
  // component must still be narrowed although the second empties the box.
  const std::vector<box> members = {make_box({{0, 2}, {0, 2}}), make_box({{1, 3}, {5, 6}})};
  relaxed_intersect(X, 2, members);
  EXPECT_EQ(X[1], interval(1, 2));
  EXPECT_TRUE(X[2].empty);
  EXPECT_TRUE(is_empty(X));
}

TEST(RelaxedIntersectBoxes, MemberWithAnEmptyComponentStillCountsInTheOthers) {
  const std::vector<box> members = {make_box({{0, 2}, empty_interval}), make_box({{1, 3}, {1, 2}})};
  box two = make_box({{0, 10}, {0, 10}});
  relaxed_intersect(two, 2, members);
  EXPECT_EQ(two[1], interval(1, 2));
  EXPECT_TRUE(two[2].empty);
  box one = make_box({{0, 10}, {0, 10}});
  relaxed_intersect(one, 1, members);
  // With one required, x is the hull of [0, 2] and [1, 3], and y comes from the second member
  // alone.
  EXPECT_EQ(one, make_box({{0, 3}, {1, 2}}));
}

TEST(RelaxedIntersectBoxes, NoMembersEmptiesEveryComponent) {
  for (int n : {3, 7}) {
    box X(n);
    for (int i = 1; i <= n; ++i) X[i] = interval(-1, 1);
    // Even with nothing required, the absence of members means empty, as in the interval version.
    relaxed_intersect(X, 0, std::vector<box>{});
    for (int i = 1; i <= n; ++i) EXPECT_TRUE(X[i].empty) << n << " " << i;
  }
}

TEST(RelaxedIntersectBoxes, EmptyWindowComponentStaysEmpty) {
  box X = make_box({{0, 10}, empty_interval, {0, 10}});
  const std::vector<box> members = {make_box({{1, 2}, {1, 2}, {3, 4}})};
  relaxed_intersect(X, 1, members);
  // The empty middle component must not stop the ones on either side from being narrowed.
  EXPECT_EQ(X[1], interval(1, 2));
  EXPECT_TRUE(X[2].empty);
  EXPECT_EQ(X[3], interval(3, 4));
}

TEST(RelaxedIntersectBoxes, EachComponentIsTheIntervalVersion) {
  // Windows of dimension 1 to 7 (inline and heap boxes), members with as
  // many or more components, in list order.
  std::mt19937_64 rng(4321);
  for (int i = 0; i < 3000; ++i) {
    const int n = 1 + static_cast<int>(rng() % 7);
    std::uniform_real_distribution<double> end(-10, 10);
    box X(n);
    for (int k = 1; k <= n; ++k) X[k] = interval(end(rng), end(rng));
    const std::size_t count = rng() % 15;
    std::vector<box> members;
    for (std::size_t j = 0; j < count; ++j) {
      // Half the members have one component more than the window; it is filled like the rest and
      // must have no effect on the result.
      box M(n + static_cast<int>(rng() % 2));
      for (int k = 1; k <= dim(M); ++k) M[k] = random_member(rng, -15, 15);
      members.push_back(M);
    }
    const int required = random_required(rng, count);
    // X keeps the original windows, which covered_hull needs below.
    box result = X;
    relaxed_intersect(result, required, members);
    ASSERT_EQ(dim(result), n);
    for (int k = 1; k <= n; ++k) {
      // Gathers component k of each member, turning the box problem into an interval one that
      // covered_hull can answer.
      std::vector<interval> column;
      for (const box& M : members) column.push_back(M[k]);
      ASSERT_EQ(result[k], covered_hull(X[k], required, column))
          << "case " << i << ", component " << k;
    }
  }
}

}  // namespace
}  // namespace psse
